#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class DbGateway;
struct UserContext;

// The customer's transaction ledger for a period: every order line, payment and special line
// the lab booked, by shipping date with subtotals, a running balance, the period's total and a
// summary of amounts and points.
namespace TransactionLedger {

inline constexpr int kColumns = 13;
QStringList captions();

// One row of the lab's ledger procedure, read by column name.
struct Entry
{
    QString outDate, acptDate, auid, userMemo, orderType, item, doc;
    int kind = 0;            // sflg
    qint64 settleAmount = 0, qty = 0, amount = 0, deliveryAmount = 0, dc = 0;
};

struct GridRow
{
    enum Kind { CarriedForward, Detail, Subtotal, Total };
    Kind kind = Detail;
    QStringList cells;       // kColumns texts; subtotal and total rows put their caption in cell 0
    qint64 balance = 0;
};

struct Summary
{
    qint64 carried = 0;      // 전월이월
    qint64 orders = 0;       // 주문금액
    qint64 payments = 0;     // 결제금액
    qint64 dc = 0;           // D/C
    qint64 balance = 0;      // 잔액
    qint64 carriedPoints = 0;
    qint64 addedPoints = 0;
    qint64 usedPoints = 0;
    qint64 pointBalance = 0;
};

struct Result
{
    QList<GridRow> rows;
    Summary summary;
};

// Item texts without their "없음" pieces: 8x10/없음/유광 gives 8x10/유광.
QString itemText(const QString &item);
QString kindName(int kind);
int factor(int kind);

// The grid and the summary from the period's rows, the carried-forward balance and points, and
// the period's point movements.
Result build(const QList<Entry> &entries, qint64 carried, qint64 carriedPoints, const QString &from,
             const QString &to, qint64 addedPoints = 0, qint64 usedPoints = 0);

QString carriedAmountSql(const QString &adscode, const QString &from);
QString carriedPointsSql(const QString &adscode, const QString &from);

// Reads the period on the main connection (opened and closed here). Throws DbError; false when
// the connection could not be opened (the user has seen why).
bool query(DbGateway &db, const UserContext &user, const QString &from, const QString &to, Result &result);

} // namespace TransactionLedger
