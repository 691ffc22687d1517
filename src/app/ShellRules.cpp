/*
 * Three yes-or-no checks the main window makes before starting, logging out and closing. Every
 * message goes through the Prompter with an empty title.
 */
#include "app/ShellRules.h"

#include "core/Prompter.h"

namespace ShellRules {

bool mayStart(const QString &commandLine, Prompter &prompter)
{
    if (!commandLine.isEmpty())
        return true;
    prompter.information(QString(), QString::fromUtf16(StandaloneMessage));
    return false;
}

bool mayLogOut(Prompter &prompter)
{
    return prompter.yesNo(QString(), QString::fromUtf16(LogoutQuestion));
}

bool mayClose(bool closeMe, Prompter &prompter)
{
    return closeMe || prompter.warningYesNo(QString(), QString::fromUtf16(ExitQuestion));
}

} // namespace ShellRules
