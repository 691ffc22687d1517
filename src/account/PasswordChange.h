#pragma once

#include <QString>

class DbGateway;
class Prompter;
struct UserContext;

// The password change of the logged-in customer: the checks in their order and the update.
class PasswordChange
{
public:
    enum class Field { None, Current, New, Confirmation };

    // The lab keeps the password in a column of 50 bytes in the Korean code page: a longer one
    // would be cut there and lock the customer out.
    static constexpr int MaxPasswordBytes = 50;
    static constexpr auto TooLongMessage = u"새 비밀번호는 영문, 숫자 50자(한글 25자)까지 입력할 수 있습니다.";

    struct Outcome
    {
        bool changed = false;
        Field focus = Field::None;  // the field to return to after a refusal
    };

    PasswordChange(DbGateway &db, Prompter &prompter);

    // Refusals and the completion go through the prompter; a database failure gets the
    // standard error box and changes nothing. The remembered login password is not touched.
    Outcome change(const UserContext &user, const QString &current, const QString &newPassword,
                   const QString &confirmation);

    static QString customerSql(qint32 uid);
    static QString updateSql(qint32 uid, const QString &newPassword);

private:
    Outcome check(const UserContext &user, const QString &current, const QString &newPassword,
                  const QString &confirmation);

    DbGateway &m_db;
    Prompter &m_prompter;
};
