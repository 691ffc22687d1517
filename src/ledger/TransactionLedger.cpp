/*
 * Builds one customer's transaction ledger for a date range. query opens the main connection,
 * reads the carried-forward amount and points through scalar SQL functions, runs the day-list
 * procedure, sums the period's point movements, and hands everything to build. build turns the
 * entries into grid rows with a running balance, a subtotal at each change of shipping date, and a
 * period total, plus a summary strip. The connection is closed on both success and exception, and
 * the exception is rethrown.
 */
#include "ledger/TransactionLedger.h"

#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"
#include "ledger/BandedReport.h"
#include "ledger/PointLedger.h"

using namespace Qt::StringLiterals;

namespace TransactionLedger {

namespace {

// An entry whose orderType equals this text is treated as a payment; every other entry is treated
// as a sale line.
const QString kPayment = u"결제"_s;

// Returns the first column of the first row, or 0 when there is no row or the value is null; the
// recordset is closed before returning.
qint64 scalar(DbGateway &db, const QString &sql)
{
    DbRecordset rs = db.openQuery(sql, db.mainConnection());
    const qint64 value = rs.eof() || rs.row().isNull(0) ? 0 : rs.row().toInt64(0);
    rs.close();
    return value;
}

QString number(qint64 value)
{
    return report::amountText(value);
}

} // namespace

QStringList captions()
{
    return {u"출고일자"_s, u"주문일자"_s, u"주문번호"_s, u"고객명"_s, u"종류"_s, u"규격"_s, u"구분"_s,
            u"수량"_s,     u"금액"_s,     u"결제"_s,     u"DC"_s,     u"잔액"_s, u"비고"_s};
}

// Drops the slash-separated pieces that contain "없음", so "A/없음/B" becomes "A/B". Text without a
// slash is returned unchanged even if it contains "없음".
QString itemText(const QString &item)
{
    if (!item.contains(u'/'))
        return item;
    QStringList kept;
    for (const QString &piece : item.split(u'/'))
        if (!piece.contains(u"없음"_s))
            kept.append(piece);
    return kept.join(u'/');
}

QString kindName(int kind)
{
    switch (kind) {
    case 0: return u"정상"_s;
    case 1: return u"서비스"_s;
    case 2: return u"재작업"_s;
    case 3: return u"반품"_s;
    case 4: return u"포인트"_s;
    default: return {};
    }
}

// Multiplier for a sale line's effect on sales and balance: kinds 1, 2 and 4 add nothing, kind 3
// subtracts, and kind 0 or any unknown kind adds.
int factor(int kind)
{
    switch (kind) {
    case 1:
    case 2:
    case 4: return 0;
    case 3: return -1;
    default: return 1;
    }
}

Result build(const QList<Entry> &entries, qint64 carried, qint64 carriedPoints, const QString &from,
             const QString &to, qint64 addedPoints, qint64 usedPoints)
{
    Result result;
    // The balance always starts from carried, but the carried-forward row is shown only when
    // carried is nonzero.
    qint64 balance = carried;
    if (carried != 0) {
        GridRow row;
        row.kind = GridRow::CarriedForward;
        row.cells = QStringList(kColumns);
        row.cells[0] = u"전월이월"_s;
        row.cells[11] = number(carried);
        row.balance = carried;
        result.rows.append(row);
    }
    qint64 qtySum = 0, sales = 0, payments = 0, paymentDc = 0, otherDc = 0, appliedDc = 0;
    // q, s, y and g are the current day's quantity, sales, payments and DC; they reset at each
    // date change, while the other sums run over the whole period.
    qint64 q = 0, s = 0, y = 0, g = 0;
    QString key = entries.isEmpty() ? QString() : entries.first().outDate;
    const auto subtotal = [&] {
        GridRow row;
        row.kind = GridRow::Subtotal;
        row.cells = QStringList(kColumns);
        row.cells[0] = key + u" 소계"_s;
        row.cells[7] = number(q);
        row.cells[8] = number(s);
        row.cells[9] = number(y);
        row.cells[10] = number(g);
        row.cells[11] = number(balance);
        row.balance = balance;
        result.rows.append(row);
    };
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        const int f = factor(e.kind);
        GridRow row;
        row.cells = QStringList(kColumns);
        row.cells[0] = e.outDate;
        row.cells[1] = e.acptDate;
        row.cells[2] = e.auid;
        row.cells[3] = DbGateway::decodeText(e.userMemo);
        row.cells[4] = e.orderType;
        row.cells[5] = itemText(e.item);
        row.cells[6] = kindName(e.kind);
        row.cells[10] = number(e.dc);
        row.cells[12] = DbGateway::decodeText(e.doc);
        // A payment lowers the balance by both the settled amount and its DC: with a balance of
        // 10000, settle 3000 and dc 500 give 6500.
        if (e.orderType == kPayment) {
            row.cells[9] = number(e.settleAmount);
            payments += e.settleAmount;
            y += e.settleAmount;
            balance -= e.settleAmount + e.dc;
            paymentDc += e.dc;
            appliedDc += e.dc;
            g += e.dc;
        } else {
            row.cells[7] = number(e.qty);
            row.cells[8] = number(e.amount);
            qtySum += e.qty;
            q += e.qty;
            // A return (kind 3) with amount 2000, delivery 0 and dc 100 lowers the balance by
            // 1900. q and g add the raw quantity and DC whatever the factor.
            sales += f * (e.amount + e.deliveryAmount);
            s += f * (e.amount + e.deliveryAmount);
            balance += f * (e.amount + e.deliveryAmount - e.dc);
            otherDc += e.dc;
            appliedDc += f * e.dc;
            g += e.dc;
        }
        row.cells[11] = number(balance);
        row.balance = balance;
        result.rows.append(row);
        // The subtotal is written before key moves on, so its caption carries the finished day's
        // date and the balance after that day's last row. Equal dates that are not adjacent
        // produce separate subtotals.
        if (i + 1 < entries.size() && entries[i + 1].outDate != key) {
            subtotal();
            key = entries[i + 1].outDate;
            q = s = y = g = 0;
        }
    }
    // Closes the last day; with no entries there is no subtotal, only the total row.
    if (!entries.isEmpty())
        subtotal();

    GridRow total;
    total.kind = GridRow::Total;
    total.cells = QStringList(kColumns);
    total.cells[0] = from + u'~' + to + u" 합계"_s;
    total.cells[7] = number(qtySum);
    total.cells[8] = number(sales);
    total.cells[9] = number(payments);
    // The total's DC cell adds every discount unsigned, while the summary uses appliedDc, which is
    // weighted by each sale's factor.
    total.cells[10] = number(paymentDc + otherDc);
    total.cells[11] = number(balance);
    total.balance = balance;
    result.rows.append(total);

    // the strip adds up to the running balance: the discount shown is the one that lowered it
    Summary &sum = result.summary;
    sum.carried = carried;
    sum.orders = sales;
    sum.payments = payments;
    sum.dc = appliedDc;
    // This equals the final running balance, because every payment subtracts settle plus dc and
    // every sale adds f times (amount plus delivery minus dc).
    sum.balance = carried + sales - payments - appliedDc;
    sum.carriedPoints = carriedPoints;
    sum.addedPoints = addedPoints;
    sum.usedPoints = usedPoints;
    sum.pointBalance = carriedPoints + addedPoints - usedPoints;
    return result;
}

QString carriedAmountSql(const QString &adscode, const QString &from)
{
    return u"select dbo.FNPreAmount("_s + sqlQuote(adscode) + u',' + sqlQuote(from) + u')';
}

QString carriedPointsSql(const QString &adscode, const QString &from)
{
    return u"select dbo.FNPrepoint("_s + sqlQuote(adscode) + u',' + sqlQuote(from) + u')';
}

// Returns false only when the main connection fails to open; result is assigned only after every
// read succeeds.
bool query(DbGateway &db, const UserContext &user, const QString &from, const QString &to, Result &result)
{
    if (!db.openMainConnection())
        return false;
    try {
        const qint64 carried = scalar(db, carriedAmountSql(user.adscode, from));
        const qint64 carriedPoints = scalar(db, carriedPointsSql(user.adscode, from));
        // The start and end customer codes are both the user's code, so the procedure returns only
        // that customer's rows.
        DbCommand command(u"RptDayList_day_20180903"_s);
        command.addInput(u"sDate"_s, DbType::Char, 10, from)
            .addInput(u"eDate"_s, DbType::Char, 10, to)
            .addInput(u"sCusCode"_s, DbType::VarChar, 10, user.adscode)
            .addInput(u"eCusCode"_s, DbType::VarChar, 10, user.adscode);
        QList<Entry> entries;
        {
            DbRecordset rs = db.callProcedure(command, db.mainConnection());
            for (; !rs.eof(); rs.moveNext()) {
                Entry e;
                e.outDate = rs.text(u"OutDate"_s).trimmed();
                e.acptDate = rs.text(u"acptdate"_s).trimmed();
                e.auid = rs.text(u"auid"_s).trimmed();
                e.userMemo = rs.text(u"usermemo"_s);
                e.orderType = rs.text(u"ordertype"_s).trimmed();
                e.item = rs.text(u"Item"_s);
                // A null sflg counts as kind 0, which is a normal sale with factor 1.
                e.kind = rs.isNull(u"sflg"_s) ? 0 : rs.toInt(u"sflg"_s);
                const auto amount = [&rs](const QString &name) { return rs.isNull(name) ? 0 : rs.toInt64(name); };
                e.settleAmount = amount(u"SettleAmount"_s);
                e.qty = amount(u"Qty"_s);
                e.amount = amount(u"Amount"_s);
                e.deliveryAmount = amount(u"DeliveryAmount"_s);
                e.dc = amount(u"DC"_s);
                e.doc = rs.text(u"Doc"_s);
                entries.append(e);
            }
        }
        // the period's point movements come from the point ledger's own procedure
        qint64 added = 0, used = 0;
        // This runs on the same main connection, so it must finish before the connection is closed
        // below.
        for (const PointLedger::Entry &p : PointLedger::pointList(db, db.mainConnection(), user.adscode, from, to)) {
            added += p.added;
            used += p.used;
        }
        result = build(entries, carried, carriedPoints, from, to, added, used);
    } catch (...) {
        db.closeConnection();
        throw;
    }
    db.closeConnection();
    return true;
}

} // namespace TransactionLedger
