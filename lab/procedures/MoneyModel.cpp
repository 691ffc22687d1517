/*
 * Reads a customer's orders, manual sales lines and income over a date range and folds them into
 * the balance figures the procedures report. The three period readers each append the same four
 * period binds and return rows in date order. movement adds orders by their row-kind factor, adds
 * manual sales and subtracts income. The balance functions look the customer up by code and call
 * movement with an open start, so each is a total from the first record on.
 */
#include "procedures/MoneyModel.h"

#include <algorithm>

namespace lab::procs {

namespace {

// The CategoryB value of an order's delivery line; ordersInPeriod binds it twice to split an
// order's lines into lineSum and fee.
const char *const kDeliveryLine = "배송비";

// The query's own binds, then the four of its "(? = '' OR d >= ?) AND (? = '' OR d <= ?)" period test.
std::vector<Value> withPeriodBinds(std::vector<Value> binds, const Period &p)
{
    // Each bound goes in twice, once for the empty test and once for the comparison; with an empty
    // from, "? = ''" is true and the lower bound drops out.
    binds.insert(binds.end(), {text(p.from), text(p.from), text(p.to), text(p.to)});
    return binds;
}

}  // namespace

int ledgerFactor(int rowKind)
{
    switch (rowKind) {
    case Service:
    case Redo:
    case PointPaid: return 0;
    case Return: return -1;
    // Normal and any kind not listed count in full.
    default: return 1;
    }
}

std::vector<OrderMoney> ordersInPeriod(const Db &db, const CustomerRef &customer, const Period &period)
{
    // Bind order follows the SQL: the delivery name for the lineSum "<>" test, again for the fee
    // "=" test, then the customer, then the period.
    const std::vector<Value> binds =
        withPeriodBinds({text(kDeliveryLine), text(kDeliveryLine), integer(customer.uid)}, period);
    const ResultSet rs = db.query(
        "SELECT AUID, D, lineSum, fee, DC, sflg, pointPaid FROM ("
        " SELECT a.AUID, coalesce(nullif(trim(a.OutDate), ''), trim(a.AcptDate)) AS D, a.DC, a.sflg,"
        "  (SELECT coalesce(sum(d.Amount), 0) FROM AcptDetail d WHERE d.AUID = a.AUID AND d.CategoryB <> ?) AS lineSum,"
        "  (SELECT coalesce(sum(d.Amount), 0) FROM AcptDetail d WHERE d.AUID = a.AUID AND d.CategoryB = ?) AS fee,"
        "  EXISTS (SELECT 1 FROM CustomerPointTBL p WHERE p.AUID = a.AUID AND p.RemovePoint > 0) AS pointPaid"
        " FROM Acpt a WHERE a.CustomerUID = ? AND a.CancelData = 0 AND a.ManualCancel = 0)"
        " WHERE (? = '' OR D >= ?) AND (? = '' OR D <= ?) ORDER BY D, AUID",
        binds);
    std::vector<OrderMoney> orders;
    for (const auto &row : rs.rows) {
        OrderMoney o;
        o.auid = row[0].toInt();
        o.date = row[1].toText();
        o.lineSum = row[2].toInt();
        o.fee = row[3].toInt();
        o.discount = row[4].toInt();
        // A linked point-use row overrides sflg, so an order paid by points nets to zero whatever
        // its stored kind.
        o.rowKind = row[6].toInt() ? PointPaid : static_cast<int>(row[5].toInt());
        orders.push_back(o);
    }
    return orders;
}

std::vector<IncomeMoney> incomeInPeriod(const Db &db, const CustomerRef &customer, const Period &period)
{
    // Income is matched by area and customer code, not by customer UID as orders and manual sales
    // are.
    const std::vector<Value> binds = withPeriodBinds({text(customer.areacode), text(customer.customercode)}, period);
    const ResultSet rs = db.query(
        "SELECT UID, trim(IDate), Income, DC, Doc FROM Income WHERE areacode = ? AND CustomerCode = ?"
        " AND (? = '' OR trim(IDate) >= ?) AND (? = '' OR trim(IDate) <= ?) ORDER BY IDate, UID",
        binds);
    std::vector<IncomeMoney> rows;
    for (const auto &row : rs.rows)
        rows.push_back({row[0].toInt(), row[1].toText(), row[2].toInt(), row[3].toInt(), row[4].toText()});
    return rows;
}

std::vector<ManualSale> manualSalesInPeriod(const Db &db, const CustomerRef &customer, const Period &period)
{
    const std::vector<Value> binds = withPeriodBinds({integer(customer.uid)}, period);
    const ResultSet rs = db.query(
        "SELECT uid, AUID, trim(SDate), Item, TmpAmount, DC, Doc FROM TmpSales WHERE CustomerUID = ?"
        " AND (? = '' OR trim(SDate) >= ?) AND (? = '' OR trim(SDate) <= ?) ORDER BY SDate, uid",
        binds);
    std::vector<ManualSale> rows;
    for (const auto &row : rs.rows) {
        ManualSale s;
        s.uid = row[0].toInt();
        // A null AUID leaves auid empty, for lines not tied to an order.
        if (!row[1].isNull())
            s.auid = row[1].toInt();
        s.date = row[2].toText();
        s.item = row[3].toText();
        s.amount = row[4].toInt();
        s.dc = row[5].toInt();
        s.doc = row[6].toText();
        rows.push_back(std::move(s));
    }
    return rows;
}

int64_t movement(const Db &db, const CustomerRef &customer, const Period &period)
{
    // Example: an order netting 12000, a manual sale of 5000 with dc 500 and income of 10000 with
    // dc 200 give 12000 + 4500 - 10200 = 6300.
    int64_t sum = 0;
    for (const auto &o : ordersInPeriod(db, customer, period))
        sum += o.net();
    for (const auto &s : manualSalesInPeriod(db, customer, period))
        sum += s.amount - s.dc;
    for (const auto &i : incomeInPeriod(db, customer, period))
        sum -= i.income + i.dc;
    return sum;
}

int64_t balanceThrough(const Db &db, const std::string &adscode, const std::string &date)
{
    const auto customer = customerByCode(db, adscode);
    // The open start makes this the sum of every movement up to and including date.
    return customer ? movement(db, *customer, Period{{}, date}) : 0;
}

int64_t balanceBefore(const Db &db, const std::string &adscode, const std::string &date)
{
    const auto customer = customerByCode(db, adscode);
    if (!customer)
        return 0;
    const auto day = dayNumber(date);
    if (!day)
        return 0;
    // The inclusive bound ends the day before, so records dated on date itself are left out; an
    // unreadable date gives 0.
    return movement(db, *customer, Period{{}, dateText(*day - 1)});
}

int64_t unpaidOlderThan(const Db &db, const std::string &adscode, const std::string &lastDayPrevMonth,
                        const std::string &today)
{
    const auto customer = customerByCode(db, adscode);
    const auto last = dayNumber(lastDayPrevMonth);
    if (!customer || !last)
        return 0;
    const int64_t owed = movement(db, *customer, Period{{}, lastDayPrevMonth});
    int64_t paidSince = 0;
    for (const auto &i : incomeInPeriod(db, *customer, Period{dateText(*last + 1), today}))
        paidSince += i.income + i.dc;
    // Only income after the month end is subtracted, not later orders: owed 50000 with 30000 paid
    // since gives 20000, and 60000 paid since gives 0 rather than a credit.
    return std::max<int64_t>(0, owed - paidSince);
}

int64_t pointBalance(const Db &db, int64_t customerUid, const std::string &beforeDate)
{
    // The cDate test is strict, so rows dated on beforeDate itself are left out.
    return db
        .scalar("SELECT coalesce(sum(AddPoint), 0) - coalesce(sum(RemovePoint), 0) FROM CustomerPointTBL"
                " WHERE CustomerUID = ? AND (? = '' OR trim(cDate) < ?)",
                {integer(customerUid), text(beforeDate), text(beforeDate)})
        .toInt();
}

OrderPayment orderPayment(const Db &db, int64_t auid)
{
    OrderPayment p;
    const ResultSet rs = db.query(
        "SELECT (SELECT coalesce(sum(Amount), 0) FROM AcptDetail WHERE AUID = a.AUID),"
        " a.DC,"
        " (SELECT coalesce(sum(DC), 0) FROM acptSettleINFO WHERE auid = a.AUID),"
        " (SELECT coalesce(sum(SettleAmount), 0) FROM acptSettleINFO WHERE auid = a.AUID),"
        " (SELECT coalesce(sum(Amount), 0) FROM AcptPayment WHERE AUID = a.AUID AND Flag = 0),"
        " (SELECT coalesce(sum(RemovePoint), 0) FROM CustomerPointTBL WHERE AUID = a.AUID AND RemovePoint > 0),"
        " (SELECT PayMethod FROM acptSettleINFO WHERE auid = a.AUID ORDER BY uid LIMIT 1)"
        " FROM Acpt a WHERE a.AUID = ?",
        {integer(auid)});
    if (rs.rows.empty())
        return p;
    const auto &row = rs.rows[0];
    p.lineSum = row[0].toInt();
    p.bookedDiscount = row[1].toInt();
    p.settlementDc = row[2].toInt();
    p.settled = row[3].toInt();
    const int64_t prepaidAmount = row[4].toInt();
    // The prepaid payment is reduced by the booked discount and floored at 0: 10000 paid with
    // discount 2000 gives 8000, 1500 with 2000 gives 0, and no payment gives 0.
    p.prepaid = prepaidAmount > 0 ? std::max<int64_t>(0, prepaidAmount - p.bookedDiscount) : 0;
    p.points = row[5].toInt();
    p.settleMethod = row[6].toText();
    return p;
}

}  // namespace lab::procs
