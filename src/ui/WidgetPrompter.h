#pragma once

#include "core/Prompter.h"

// Prompter with message boxes over the active window, titled with the program's name when the
// caller gives no title.
class WidgetPrompter : public Prompter
{
public:
    void information(const QString &title, const QString &text) override;
    void warning(const QString &title, const QString &text) override;
    void error(const QString &title, const QString &text) override;
    bool yesNo(const QString &title, const QString &text) override;
    bool warningYesNo(const QString &title, const QString &text) override;
    bool okCancel(const QString &title, const QString &text) override;
    void message(const QString &title, const QString &text) override;
};
