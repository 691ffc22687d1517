/*
 * One application-wide event filter recolours line edits that sit in dialog windows whenever their
 * focus changes. FocusIn paints the base colour FocusColour and selects the whole text, and
 * FocusOut paints white again, but only for an enabled field. installForDialogs reuses a filter
 * already parented directly to the application rather than adding a second one. The filter always
 * returns false, so every focus event still reaches the field.
 */
#include "ui/FocusColours.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

void setBackground(QLineEdit *field, const QColor &colour)
{
    QPalette palette = field->palette();
    // All three colour groups get the colour, so it holds while the window is inactive or the
    // field is disabled.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    field->setPalette(palette);
}

} // namespace

FocusColours *FocusColours::installForDialogs(QCoreApplication *app)
{
    if (!app)
        return nullptr;
    if (auto *installed = app->findChild<FocusColours *>(QString(), Qt::FindDirectChildrenOnly))
        return installed;
    auto *filter = new FocusColours(app);
    app->installEventFilter(filter);
    return filter;
}

FocusColours::FocusColours(QObject *parent)
    : QObject(parent)
{
}

bool FocusColours::isDialogField(const QLineEdit *field)
{
    const QWidget *owner = field->parentWidget();
    // Line edits owned by spin boxes or combo boxes are parts of those widgets and keep their own
    // look.
    if (qobject_cast<const QAbstractSpinBox *>(owner) || qobject_cast<const QComboBox *>(owner))
        return false;
    return qobject_cast<const QDialog *>(field->window()) != nullptr;
}

bool FocusColours::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
        return false;
    auto *field = qobject_cast<QLineEdit *>(object);
    if (!field || !isDialogField(field))
        return false;
    if (event->type() == QEvent::FocusIn) {
        setBackground(field, FocusColour);
        field->selectAll();
        // a mouse click that gave the focus would place the cursor after this; select again
        QTimer::singleShot(0, field, [field] {
            if (field->hasFocus())
                field->selectAll();
        });
    } else if (field->isEnabled()) {
        setBackground(field, Qt::white);
    }
    return false;
}
