#include "ui/FocusColours.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

void setBackground(QLineEdit *field, const QColor &colour)
{
    QPalette palette = field->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, colour);
    field->setPalette(palette);
}

} // namespace

FocusColours *FocusColours::install(QWidget *dialog)
{
    if (!dialog)
        return nullptr;
    auto *filter = new FocusColours(dialog);
    const QList<QLineEdit *> fields = dialog->findChildren<QLineEdit *>();
    for (QLineEdit *field : fields) {
        // the line edits inside spin boxes and combo boxes are not fields of their own
        QWidget *owner = field->parentWidget();
        if (qobject_cast<QAbstractSpinBox *>(owner) || qobject_cast<QComboBox *>(owner))
            continue;
        filter->watch(field);
    }
    return filter;
}

FocusColours::FocusColours(QObject *parent)
    : QObject(parent)
{
}

void FocusColours::watch(QLineEdit *field)
{
    if (field)
        field->installEventFilter(this);
}

bool FocusColours::eventFilter(QObject *object, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(object);
    if (!field)
        return false;
    if (event->type() == QEvent::FocusIn) {
        setBackground(field, QColor(210, 225, 242));
        field->selectAll();
        // a mouse click that gave the focus would place the cursor after this; select again
        QTimer::singleShot(0, field, [field] {
            if (field->hasFocus())
                field->selectAll();
        });
    } else if (event->type() == QEvent::FocusOut && field->isEnabled()) {
        setBackground(field, Qt::white);
    }
    return false;
}
