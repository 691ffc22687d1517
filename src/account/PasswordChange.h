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
