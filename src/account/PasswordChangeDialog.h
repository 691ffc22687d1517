#pragma once

#include "account/PasswordChange.h"

#include <QDialog>

class QLineEdit;
struct AppContext;

// "비밀번호 변경": the customer's own password, after the current one.
class PasswordChangeDialog : public QDialog
{
    Q_OBJECT
public:
    PasswordChangeDialog(AppContext &context, QWidget *parent = nullptr);

    int exec() override;

private:
    void confirm();

    AppContext &m_context;
    PasswordChange m_change;
    QLineEdit *m_current = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirmation = nullptr;
};
