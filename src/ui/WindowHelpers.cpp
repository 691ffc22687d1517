/*
 * Contains free functions for placing windows and setting the state of controls. Centring measures
 * the window's frame and a target area: the main window's frame for mode 1, otherwise the screen.
 * Staying on top is toggled by changing a window flag and then restoring the window's geometry and
 * visibility. Enabling a text-like control also repaints its base colour from the application
 * palette. acceptButtonRow builds a right-aligned OK button row for a dialog.
 */
#include "ui/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

namespace {

// The main window is chosen in this order: the given one, then the top-level window of the
// window's parent, then the first QMainWindow among the top-level widgets other than the window
// itself. Returns null if none is found.
const QWidget *findMainWindow(const QWidget *window, const QWidget *mainWindow)
{
    if (mainWindow)
        return mainWindow->window();
    if (window->parentWidget())
        return window->parentWidget()->window();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != window && qobject_cast<QMainWindow *>(w))
            return w;
    }
    return nullptr;
}

bool isTextLike(const QWidget *control)
{
    // Tested first because QDateTimeEdit is a QAbstractSpinBox and would otherwise pass the
    // spin-box test below.
    if (qobject_cast<const QDateTimeEdit *>(control))
        return false;
    return qobject_cast<const QLineEdit *>(control) || qobject_cast<const QTextEdit *>(control)
        || qobject_cast<const QPlainTextEdit *>(control) || qobject_cast<const QComboBox *>(control)
        || qobject_cast<const QAbstractSpinBox *>(control);
}

} // namespace

void centreWindow(QWidget *window, int mode, const QWidget *mainWindow)
{
    if (!window)
        return;
    // The frame geometry includes the title bar and borders, so the whole window is centred, not
    // just its client area.
    const QSize size = window->frameGeometry().size();
    const QWidget *main = mode == 1 ? findMainWindow(window, mainWindow) : nullptr;
    QRect area;
    if (main) {
        area = main->frameGeometry();
    } else if (QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        area = screen->geometry();
    } else {
        return;
    }
    // For example, a 800 x 600 window on a 1920 x 1080 area at the origin is moved to (560, 240).
    window->move(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2);
}

void setTopMost(QWidget *window, bool topMost)
{
    if (!window)
        return;
    // Returning early when nothing changes avoids recreating the native window.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topMost)
        return;
    // changing the flag re-creates the native window and hides it; show it again in place
    const bool visible = window->isVisible();
    const QRect geometry = window->geometry();
    const bool noActivate = window->testAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    // Put back after the flag change, so the window keeps its position and size.
    window->setGeometry(geometry);
    if (visible) {
        // Shown without taking focus, after which the caller's own attribute value is restored.
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, noActivate);
    }
}

void setControlEnabled(QWidget *control, bool enabled)
{
    if (!control)
        return;
    control->setEnabled(enabled);
    if (!isTextLike(control))
        return;
    // Colours come from the application palette for the control's class rather than the control's
    // current palette. This way repeated calls do not build on an earlier override.
    const QPalette app = QApplication::palette(control);
    const QColor background = enabled ? app.color(QPalette::Active, QPalette::Base)
                                      : app.color(QPalette::Active, QPalette::Button);
    QPalette palette = control->palette();
    // All three colour groups are set so that the chosen colour also shows while the control is
    // disabled or its window is inactive.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, background);
    control->setPalette(palette);
}

QHBoxLayout *acceptButtonRow(QDialog *dialog, const QString &text)
{
    auto *ok = new QPushButton(text, dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // The row has no parent. It belongs to the dialog only once the caller adds it to one of the
    // dialog's layouts.
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    return row;
}
