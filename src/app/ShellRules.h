#pragma once

#include <QString>

class Prompter;

// The main window's own rules that ask or tell the user: the launcher's command line, logout
// and closing the program.
namespace ShellRules {

inline constexpr auto StandaloneMessage = u"이 프로그램은 단독으로 실행할 수 없습니다. 관리자에게 문의하세요.";
inline constexpr auto LogoutQuestion = u"로그아웃 하시겠습니까?";
inline constexpr auto ExitQuestion = u"프로그램을 종료 하시겠습니까?";

// The program runs only when a launcher started it: an empty command line is told and refused.
bool mayStart(const QString &commandLine, Prompter &prompter);

// "로그아웃 하시겠습니까?" (a question): true for Yes.
bool mayLogOut(Prompter &prompter);

// Closing the main window: without a question when the user gave up the login, otherwise after
// "프로그램을 종료 하시겠습니까?" with the warning icon; true for Yes.
bool mayClose(bool closeMe, Prompter &prompter);

} // namespace ShellRules
