#pragma once

#include "account/LoginService.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
struct AppContext;

// "System Login": asks for the user id and password and runs the login rules.
// Accepted after a successful login; closeMe() tells whether the user gave up instead.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    LoginDialog(AppContext &context, QWidget *parent = nullptr);

    // Credentials from the command line, set before the dialog opens.
    void setFromAdmin(const QString &user, const QString &password);
    bool closeMe() const { return m_closeMe; }

    int exec() override;
    // "Cancel", Escape and the window's close box: the user gives up.
    void reject() override;

private:
    void load();
    void logIn();

    AppContext &m_context;
    LoginService m_service;
    LoginForm m_form;
    QString m_uFromAdmin;
    QString m_pFromAdmin;
    bool m_closeMe = false;

    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QCheckBox *m_rememberId = nullptr;
    QCheckBox *m_rememberPassword = nullptr;
    QLabel *m_secretNote = nullptr;
};
