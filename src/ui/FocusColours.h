#pragma once

#include <QColor>
#include <QObject>

class QCoreApplication;
class QLineEdit;

// The input-field convention of every dialog: a text or masked field turns light blue with its
// whole text selected when it gets the focus, and white again when it loses it while enabled.
// One filter on the application holds it for every dialog, fields added later included; the
// line edits inside spin boxes and drop-down lists are not fields of their own.
class FocusColours : public QObject
{
    Q_OBJECT
public:
    static constexpr QColor FocusColour{210, 225, 242};

    // Installs the convention once for the whole application; the filter belongs to `app`.
    static FocusColours *installForDialogs(QCoreApplication *app);

    explicit FocusColours(QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    static bool isDialogField(const QLineEdit *field);
};
