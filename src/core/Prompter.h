#pragma once

#include <QString>

// Asks the user and shows messages on behalf of code that must not know about widgets.
// The program uses WidgetPrompter; tests record the messages and answer from a queue.
// An empty title means the program's own name, as a plain message box has.
class Prompter
{
public:
    virtual ~Prompter() = default;
    virtual void information(const QString &title, const QString &text) = 0;
    virtual void warning(const QString &title, const QString &text) = 0;
    virtual void error(const QString &title, const QString &text) = 0;
    virtual bool yesNo(const QString &title, const QString &text) = 0;
    virtual bool okCancel(const QString &title, const QString &text) = 0;
    // A plain message: OK and no icon.
    virtual void message(const QString &title, const QString &text) { information(title, text); }
    // A Yes/No question shown with the warning icon.
    virtual bool warningYesNo(const QString &title, const QString &text) { return yesNo(title, text); }
};
