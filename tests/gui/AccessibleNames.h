#pragma once
// What assistive technology (AT-SPI on Linux) is told about a window's controls: every control a
// user can reach must have a name, from its caption (QLabel::setBuddy), its own text or
// setAccessibleName.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTextEdit>
#include <QWebEngineView>
#include <QWidget>

namespace guitest {

// Parts a control is made of (the line edit of a drop-down list, a browser's drawing surface, a
// table's headers and corner button, a scroll area's viewport) speak for their control and are not
// asked themselves.
inline bool isPartOfAControl(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p)
            || qobject_cast<const QWebEngineView *>(p) || qobject_cast<const QAbstractItemView *>(p))
            return true;
        if (p->isWindow())
            break;
    }
    return w->objectName().startsWith(u"qt_");
}

inline bool isInteractive(const QWidget *w)
{
    if (qobject_cast<const QScrollBar *>(w))
        return false;  // scroll bars are named by their role and orientation
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractItemView *>(w)
        || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QWebEngineView *>(w)
        || w->focusPolicy() != Qt::NoFocus;
}

// "ClassName objectName" of each control of `root` (shown or not) without an accessible name.
inline QStringList unnamedControls(QWidget *root)
{
    QStringList unnamed;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *w : std::as_const(widgets)) {
        if (w->window() != root->window())
            continue;  // a window of its own is checked on its own
        if (!isInteractive(w) || isPartOfAControl(w))
            continue;
        QAccessibleInterface *ai = QAccessible::queryAccessibleInterface(w);
        if (!ai) {
            unnamed << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
            continue;
        }
        // on Linux a drop-down list's name is its current choice; its caption comes through the
        // "labelled by" relation (QLabel::setBuddy), or elsewhere from a name of its own
        const QString name = qobject_cast<const QComboBox *>(w)
            ? (ai->relations(QAccessible::Label).isEmpty() ? w->accessibleName().trimmed() : QStringLiteral("labelled"))
            : ai->text(QAccessible::Name).trimmed();
        if (name.isEmpty())
            unnamed << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    }
    return unnamed;
}

} // namespace guitest
