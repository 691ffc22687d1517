/*
 * Decides whether the user may place an order. For a user flagged for refusal or warning, it opens
 * the main connection and asks the database for a balance. When a restraint period is set, that is
 * the overdue balance up to the last day of the previous month. Otherwise it is the current unpaid
 * balance. It then shows a refusal or a warning. A user with OrderStop set is stopped after that.
 * Database errors close the connection, are reported, and return false.
 */
#include "order/OrderGuard.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"

#include <QDate>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace OrderGuard {

QString lastDayOfPreviousMonth(const QString &serverDate)
{
    // Only the first ten characters are parsed, so a trailing time part is ignored. An unparsable
    // date gives an empty string.
    const QDate today = QDate::fromString(serverDate.left(10), u"yyyy-MM-dd"_s);
    if (!today.isValid())
        return {};
    // The first of the month minus one day is the previous month's last day, which also works
    // across a January year change.
    return QDate(today.year(), today.month(), 1).addDays(-1).toString(u"yyyy-MM-dd"_s);
}

QString overdueAmountSql(const QString &adscode, const QString &lastDayPrevMonth, const QString &serverDate)
{
    return u"select dbo.FNRamountChk("_s + sqlQuote(adscode) + u',' + sqlQuote(lastDayPrevMonth) + u','
        + sqlQuote(serverDate) + u')';
}

QString unpaidAmountSql(const QString &adscode, const QString &serverDate)
{
    return u"select dbo.FNcurAmountForClient("_s + sqlQuote(adscode) + u',' + sqlQuote(serverDate) + u')';
}

QString amountText(qint64 amount)
{
    // English grouping turns 1234567 into "1,234,567".
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(amount);
}

} // namespace OrderGuard

namespace {

struct DueAmount
{
    bool due = false;
    QString message;  // the part before the closing advice
};

// The first column of a one-value query on the main connection; a null counts as 0.
qint64 scalar(DbGateway &db, const QString &sql)
{
    DbRecordset rs = db.openQuery(sql, db.mainConnection());
    // No row or a NULL counts as 0, so nothing is due.
    if (rs.eof() || rs.row().isNull(0))
        return 0;
    return rs.row().toInt64(0);
}

// The balance rule shared by the refusal and the warning.
DueAmount dueAmount(DbGateway &db, const UserContext &user)
{
    const QString lastDay = OrderGuard::lastDayOfPreviousMonth(user.serverDate);
    if (user.RestraintOrder != 0) {
        const qint64 amount = scalar(db, OrderGuard::overdueAmountSql(user.adscode, lastDay, user.serverDate));
        const int day = user.serverDate.right(2).toInt();
        // With RestraintOrder 10 and RestraintAdd 5, a positive overdue amount refuses from day 16
        // on, but not on day 15.
        if (day > user.RestraintOrder + user.RestraintAdd && amount > 0)
            return {true, u"여신기간("_s + QString::number(user.RestraintOrder) + u"일)이후  "_s + lastDay.left(7)
                              + u"월 미결제잔액("_s + OrderGuard::amountText(amount) + u"원)이 있습니다."_s};
        return {};
    }
    const qint64 amount = scalar(db, OrderGuard::unpaidAmountSql(user.adscode, user.serverDate));
    if (amount > 0)
        return {true, u"미결제잔액("_s + OrderGuard::amountText(amount) + u"원)이 있습니다."_s};
    return {};
}

} // namespace

bool orderGuard(DbGateway &db, const UserContext &user, Prompter &prompter)
{
    // The database is opened only when one of the two flags is set.
    if (user.disableOrder == 1 || user.disableOrderAlert == 1) {
        if (!db.openMainConnection())
            return false;
        DueAmount refusal;
        DueAmount warning;
        try {
            if (user.disableOrder == 1)
                refusal = dueAmount(db, user);
            // a refusal ends the check before the warning is looked at
            if (!refusal.due && user.disableOrderAlert == 1)
                warning = dueAmount(db, user);
        } catch (const DbError &error) {
            db.closeConnection();
            db.reportError(error);
            return false;
        }
        // The connection is closed before any dialog is shown.
        db.closeConnection();
        if (refusal.due) {
            prompter.information(QString(),
                                 refusal.message + u"\n\n미결제 잔액을 먼저 결제하신 후 주문 하실 수 있습니다."_s);
            return false;
        }
        if (warning.due)
            prompter.information(QString(), warning.message
                                                 + u"\n\n미결제금액을 결제하지 않으실 경우 앨범제작이 제한 됩니다."
                                                   u"\n\n담당사원에게 문의 바랍니다."_s);
    }
    // Checked even after a warning was shown, with the message the user context carries.
    if (user.OrderStop) {
        prompter.warning(QString(), user.OrderStopMsg);
        return false;
    }
    return true;
}
