/*
 * Changes the logged-in customer's password in the customer table. change() runs check() inside a
 * DbError handler and closes the connection on every exit after that, so check() may return at any
 * step without cleaning up; the completion message comes only after the connection is closed.
 * check() refuses empty fields and an over-long new password before any database work. It then
 * compares the current password with the stored one, then the new one with its confirmation, and
 * only then runs the update that updateSql builds.
 */
#include "account/PasswordChange.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "core/Utilities.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"

using namespace Qt::StringLiterals;

PasswordChange::PasswordChange(DbGateway &db, Prompter &prompter)
    : m_db(db), m_prompter(prompter)
{
}

QString PasswordChange::customerSql(qint32 uid)
{
    return u"select * from customer where UID="_s + sqlQuote(QString::number(uid));
}

QString PasswordChange::updateSql(qint32 uid, const QString &newPassword)
{
    return u"update customer set passwd="_s + sqlQuote(newPassword) + u" where uid="_s
        + sqlQuote(QString::number(uid));
}

PasswordChange::Outcome PasswordChange::change(const UserContext &user, const QString &current,
                                               const QString &newPassword, const QString &confirmation)
{
    Outcome outcome;
    try {
        outcome = check(user, current, newPassword, confirmation);
    } catch (const DbError &error) {
        // A failure anywhere in check(), the update included, ends in a default Outcome: changed
        // is false and no field is named for the focus.
        m_db.closeConnection();
        m_db.reportError(error);
        return {};
    }
    m_db.closeConnection();
    if (outcome.changed)
        m_prompter.information(QString(), u"비밀번호 변경이 완료 되었습니다."_s);
    return outcome;
}

PasswordChange::Outcome PasswordChange::check(const UserContext &user, const QString &current,
                                              const QString &newPassword, const QString &confirmation)
{
    if (current.isEmpty()) {
        m_prompter.information(QString(), u"현재 비밀번호를 입력 하세요."_s);
        return {false, Field::Current};
    }
    if (newPassword.isEmpty()) {
        m_prompter.information(QString(), u"새 비밀번호를 입력 하세요."_s);
        return {false, Field::New};
    }
    if (confirmation.isEmpty()) {
        m_prompter.information(QString(), u"비밀번호확인을 입력 하세요."_s);
        return {false, Field::Confirmation};
    }
    // Counted in bytes of the code page, not in characters: 50 Latin letters pass, while 26 Hangul
    // syllables (52 bytes) are refused, as the message allows 25.
    if (Utilities::ansiByteLength(newPassword) > MaxPasswordBytes) {
        m_prompter.information(QString(), QString::fromUtf16(TooLongMessage));
        return {false, Field::New};
    }

    // No message is shown here on a failed open; change() still closes the connection afterwards.
    if (!m_db.openMainConnection())
        return {};
    QString stored;
    {
        DbRecordset rs = m_db.openQuery(customerSql(user.UID), m_db.mainConnection());
        if (rs.eof()) {
            m_prompter.information(QString(), u"해당 사용자가 없습니다."_s);
            return {};
        }
        stored = rs.text(u"Passwd"_s);
    }
    // unlike the login, letter case counts here
    if (current != stored) {
        m_prompter.information(QString(), u"비밀번호가 틀립니다."_s);
        return {false, Field::Current};
    }
    if (newPassword != confirmation) {
        m_prompter.information(QString(), u"새 비밀번호가 틀립니다."_s);
        return {false, Field::New};
    }
    m_db.execute(m_db.mainConnection(), updateSql(user.UID, newPassword));
    return {true, Field::None};
}
