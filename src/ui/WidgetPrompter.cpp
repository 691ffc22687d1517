/*
 * Implements the program's prompts as modal message boxes parented to whichever window is active,
 * or to none if no window is active. Every method runs its title through titleOr first, so an
 * empty title shows the program's display name. The yes/no and OK/Cancel methods return true only
 * when the affirmative button was chosen.
 */
#include "ui/WidgetPrompter.h"

#include "core/AppVersion.h"

#include <QApplication>
#include <QMessageBox>

// The program's name as the user knows it, not its settings identifier.
static QString titleOr(const QString &title)
{
    return title.isEmpty() ? QString::fromUtf16(AppVersion::DisplayName) : title;
}

void WidgetPrompter::information(const QString &title, const QString &text)
{
    QMessageBox::information(QApplication::activeWindow(), titleOr(title), text);
}

void WidgetPrompter::warning(const QString &title, const QString &text)
{
    QMessageBox::warning(QApplication::activeWindow(), titleOr(title), text);
}

void WidgetPrompter::error(const QString &title, const QString &text)
{
    QMessageBox::critical(QApplication::activeWindow(), titleOr(title), text);
}

bool WidgetPrompter::yesNo(const QString &title, const QString &text)
{
    // Yes is the default button, so Enter answers yes. Any other way of closing the box returns
    // false.
    return QMessageBox::question(QApplication::activeWindow(), titleOr(title), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool WidgetPrompter::warningYesNo(const QString &title, const QString &text)
{
    // The same yes/no choice as yesNo, but shown with the warning icon.
    return QMessageBox::warning(QApplication::activeWindow(), titleOr(title), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
        == QMessageBox::Yes;
}

bool WidgetPrompter::okCancel(const QString &title, const QString &text)
{
    // True only for OK; Cancel or closing the box returns false.
    return QMessageBox::question(QApplication::activeWindow(), titleOr(title), text,
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

void WidgetPrompter::message(const QString &title, const QString &text)
{
    // A box built by hand because the static helpers always show an icon. exec blocks until it is
    // closed.
    QMessageBox box(QMessageBox::NoIcon, titleOr(title), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
