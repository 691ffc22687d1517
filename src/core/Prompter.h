#pragma once

#include <QString>

// Asks the user and shows messages on behalf of code that must not know about widgets.
// The program uses WidgetPrompter; tests record the messages and answer from a queue.
// An empty title means the program's name as the user knows it (AppVersion::DisplayName).
class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual void information(const QString &title, const QString &text) = 0;
    virtual void warning(const QString &title, const QString &text) = 0;
    virtual void error(const QString &title, const QString &text) = 0;
    virtual bool yesNo(const QString &title, const QString &text) = 0;
    // A yes/no question about something that cannot be undone (ending the program): the
    // warning icon instead of the question mark.
    virtual bool warningYesNo(const QString &title, const QString &text) { return yesNo(title, text); }
    virtual bool okCancel(const QString &title, const QString &text) = 0;
    // A plain message: OK and no icon.
    virtual void message(const QString &title, const QString &text) { information(title, text); }
};
