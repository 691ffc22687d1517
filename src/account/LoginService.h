#pragma once

#include <QString>

class DbGateway;
class Prompter;
class SecretStore;
class UserSettings;
struct UserContext;

// What the login dialog shows and sends.
struct LoginForm
{
    QString user;
    QString password;
    bool rememberId = false;
    bool rememberPassword = false;
    // false when no secret store answers: the password cannot be remembered then
    bool secretStoreAvailable = false;
};

enum class LoginFocus { None, User, Password };

struct LoginOutcome
{
    bool loggedIn = false;
    LoginFocus focus = LoginFocus::None;  // the field to return to after a refusal
};

// The login rules: the starting values of the dialog, the checks against the lab database in
// their order, filling UserContext and remembering the id and (in the secret store) the password.
class LoginService
{
public:
    static constexpr auto PasswordSecretKey = u"PW";
    static constexpr auto PasswordNotStoredMessage =
        u"비밀번호를 이 컴퓨터에 안전하게 보관하지 못했습니다.\n\n사용자 ID만 저장되었습니다. 다음 로그인 때 비밀번호를 입력하여 주세요.";

    LoginService(DbGateway &db, Prompter &prompter, UserSettings &settings, SecretStore *secrets);

    // Dialog load: the three local settings (stored defaults when empty) go into the context;
    // the credentials come from the command line when it gave a user, else the remembered ones.
    LoginForm prepare(const QString &uFromAdmin, const QString &pFromAdmin, UserContext &user);

    // "Log-in": refusals are shown through the prompter; database failures get the standard
    // error box. The context changes only when the login succeeds, and then entirely.
    LoginOutcome logIn(const LoginForm &form, UserContext &user);

    // After a successful login: the id in the settings, the password in the secret store;
    // the settings' password key is always left empty. A password the secret store could not
    // keep is told once (the store then counts as absent and is not asked again).
    void remember(const LoginForm &form);

private:
    LoginOutcome check(const LoginForm &form, UserContext &next);

    DbGateway &m_db;
    Prompter &m_prompter;
    UserSettings &m_settings;
    SecretStore *m_secrets;
};
