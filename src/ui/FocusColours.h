#pragma once

#include <QObject>

class QLineEdit;

// Input-field focus colours of the dialogs: a text or masked field turns light blue with its
// whole text selected when it gets the focus, and white again when it loses it while enabled.
class FocusColours : public QObject
{
    Q_OBJECT
public:
    // Watches every text and masked field of `dialog` present now; the filter belongs to the
    // dialog. Fields added later are given to watch().
    static FocusColours *install(QWidget *dialog);

    explicit FocusColours(QObject *parent = nullptr);
    void watch(QLineEdit *field);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};
