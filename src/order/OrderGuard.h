#pragma once

#include <QString>

class DbGateway;
class Prompter;
struct UserContext;

// The customer's unpaid-balance and order-stop rules, checked before the order entry view opens.
namespace OrderGuard {

// The last day of the month before the one of `serverDate` (yyyy-mm-dd); empty for a bad date.
QString lastDayOfPreviousMonth(const QString &serverDate);

// The balance older than the credit period, and the whole unpaid balance at the server date.
QString overdueAmountSql(const QString &adscode, const QString &lastDayPrevMonth, const QString &serverDate);
QString unpaidAmountSql(const QString &adscode, const QString &serverDate);

// A whole amount with thousands separators: 1234567 -> "1,234,567".
QString amountText(qint64 amount);

} // namespace OrderGuard

// True when the order entry view may open. Refusals and warnings go through the prompter; a
// failing query is reported with the standard error box and refuses, leaving the window usable.
bool orderGuard(DbGateway &db, const UserContext &user, Prompter &prompter);
