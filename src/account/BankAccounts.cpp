/*
 * Reads the lab's bank accounts from its company table and turns them into the dialog's text
 * lines.
 */
#include "account/BankAccounts.h"

#include "db/DbGateway.h"

using namespace Qt::StringLiterals;

// Nothing when the main connection cannot be opened. Only the first companyinfo row is read. The
// connection is closed on both the success and the error path, and a DbError is reported before
// returning nothing.
std::optional<BankAccounts> BankAccounts::load(DbGateway &db)
{
    if (!db.openMainConnection())
        return std::nullopt;
    BankAccounts accounts;
    try {
        DbRecordset rs = db.openQuery(u"select * from companyinfo"_s, db.mainConnection());
        if (!rs.eof()) {
            accounts.found = true;
            accounts.first = {rs.text(u"bankname1"_s), rs.text(u"bankaccount1"_s), rs.text(u"bankdepositor1"_s)};
            accounts.second = {rs.text(u"bankname2"_s), rs.text(u"bankaccount2"_s), rs.text(u"bankdepositor2"_s)};
        }
    } catch (const DbError &error) {
        db.closeConnection();
        db.reportError(error);
        return std::nullopt;
    }
    db.closeConnection();
    return accounts;
}

BankAccounts::Lines BankAccounts::shownLines(const std::optional<BankAccounts> &accounts)
{
    Lines lines;
    // A failed load leaves all six strings empty.
    if (!accounts)
        return lines;
    if (!accounts->found) {
        lines[0][0] = QString::fromUtf16(NoAccountMessage);
        return lines;
    }
    const Account *rows[2] = {&accounts->first, &accounts->second};
    for (size_t line = 0; line < 2; ++line)
        lines[line] = {rows[line]->bankName, rows[line]->account, rows[line]->depositor};
    return lines;
}
