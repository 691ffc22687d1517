// The transaction ledger, the two summary reports and the point ledger.
#include "procedures/MoneyModel.h"
#include "procedures/ProcSupport.h"
#include "procedures/ProcedureSets.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <tuple>

namespace lab::procs {

namespace {

const char *const kPaymentKind = "결제";
const char *const kPaymentAuid = "zzzz";
const char *const kDeliveryLine = "배송비";
const char *const kManualSale = "임시매출";
const char *const kPrintGroup = "출력";
const char *const kTotalCode = "zzzzzzz";
const char *const kTotalName = "전체";

// One customer in a report range, with its ref and the text columns copied into every ledger row.
struct CustomerRow {
    CustomerRef ref;
    std::string name, tel, addr, owner, regId;
};

std::vector<CustomerRow> customersInRange(ProcedureContext &ctx, const std::string &from, const std::string &to)
{
    // Customers are chosen by the trimmed areacode+customercode under TSQL collation, inclusive at
    // both ends, and sorted by that code.
    const ResultSet rs = ctx.query(
        "SELECT UID, trim(areacode), trim(customercode), customername, coalesce(Tel, ''),"
        " trim(coalesce(Addr1, '') || ' ' || coalesce(Addr2, '')), coalesce(Owner, ''), coalesce(RegID, '')"
        " FROM customer WHERE (trim(areacode) || trim(customercode)) COLLATE TSQL BETWEEN ? AND ?"
        " ORDER BY trim(areacode) || trim(customercode)",
        {text(from), text(to)});
    std::vector<CustomerRow> rows;
    for (const auto &r : rs.rows)
        rows.push_back({CustomerRef{r[0].toInt(), r[1].toText(), r[2].toText()}, r[3].toText(), r[4].toText(),
                        r[5].toText(), r[6].toText(), r[7].toText()});
    return rows;
}

struct OrderText {
    std::string acptDate, orderType, orderName, userMemo, doc, item;
};

// Per-order text keyed by AUID for one customer; item is the order's first AcptSub item, or ''
// when it has none.
std::map<int64_t, OrderText> orderTexts(ProcedureContext &ctx, int64_t customerUid)
{
    const ResultSet rs = ctx.query(
        "SELECT a.AUID, a.AcptDate, a.OrderType, a.OrderName, a.UserMemo, a.Doc,"
        " coalesce((SELECT s.Item FROM AcptSub s WHERE s.AUID = a.AUID ORDER BY s.uid LIMIT 1), '')"
        " FROM Acpt a WHERE a.CustomerUID = ?",
        {integer(customerUid)});
    std::map<int64_t, OrderText> texts;
    for (const auto &r : rs.rows)
        texts[r[0].toInt()] = {r[1].toText(), r[2].toText(), r[3].toText(), r[4].toText(), r[5].toText(), r[6].toText()};
    return texts;
}

// Ledger row columns; 7.3's statement reads them by position.
enum DayCol {
    cAcptDate, cOrderType, cCusCode, cAuid, cCustomerName, cOutDate, cItem, cQty, cSflg, cUnitpr, cTel, cAddr,
    cOrderName, cOwner, cUserMemo, cSettleAmount, cDC, cAddQty, cAddUnitpr, cAddText, cAmount, cDeliveryAmount,
    cTmpAmount, cDoc, cRegID, cColumnCount
};

ResultBuilder dayListColumns()
{
    ResultBuilder rb;
    rb.column("acptdate", varcharType(10))
        .column("ordertype", varcharType(50))
        .column("CusCode", varcharType(7))
        .column("auid", varcharType(10))
        .column("customername", varcharType(50))
        .column("OutDate", varcharType(10))
        .column("Item", varcharType(250))
        .column("Qty", intType())
        .column("sflg", intType())
        .column("Unitpr", intType())
        .column("tel", varcharType(20))
        .column("addr", varcharType(301))
        .column("OrderName", varcharType(50))
        .column("owner", varcharType(30))
        .column("usermemo", varcharType(4000))
        .column("SettleAmount", intType())
        .column("DC", intType())
        .column("AddQty", intType())
        .column("AddUnitpr", intType())
        .column("AddText", varcharType(50))
        .column("Amount", intType())
        .column("DeliveryAmount", intType())
        .column("TmpAmount", intType())
        .column("Doc", varcharType(4000))
        .column("RegID", varcharType(12));
    return rb;
}

// One output row with the keys that place it in the customer's ledger.
struct LedgerRow {
    std::string date;
    int64_t auid;  // sort key inside a day
    int order;     // orders and manual lines before payments
    std::vector<Value> values;
};

// Starts every row with numeric columns at 0, text columns at '', both dates set to the given
// date, and the customer's details filled in.
std::vector<Value> blankRow(const CustomerRow &c, const std::string &date)
{
    std::vector<Value> v(cColumnCount, text(""));
    for (int col : {cQty, cSflg, cUnitpr, cSettleAmount, cDC, cAddQty, cAddUnitpr, cAmount, cDeliveryAmount, cTmpAmount})
        v[col] = integer(0);
    v[cAcptDate] = text(date);
    v[cOutDate] = text(date);
    v[cCusCode] = text(c.ref.adscode());
    v[cCustomerName] = text(c.name);
    v[cTel] = text(c.tel);
    v[cAddr] = text(c.addr);
    v[cOwner] = text(c.owner);
    v[cRegID] = text(c.regId);
    return v;
}

// For each customer in the code range, merges orders, manual sales and payments into one list. The
// list is sorted by date, then by kind (0 orders, 1 manual sales, 2 payments), then by AUID.
void rptDayList(ProcedureContext &ctx)
{
    const Db db(ctx.db());
    const Period period{ctx.arg(0).toText(), ctx.arg(1).toText()};
    ResultBuilder rb = dayListColumns();
    for (const CustomerRow &c : customersInRange(ctx, ctx.arg(2).toText(), ctx.arg(3).toText())) {
        const auto texts = orderTexts(ctx, c.ref.uid);
        std::vector<LedgerRow> rows;
        for (const OrderMoney &o : ordersInPeriod(db, c.ref, period)) {
            // An order with no Acpt row gets empty texts.
            const auto t = texts.count(o.auid) ? texts.at(o.auid) : OrderText{};
            auto v = blankRow(c, o.date);
            // The order's AcptDate replaces the date from blankRow, while OutDate keeps the money
            // date.
            v[cAcptDate] = text(t.acptDate);
            v[cOrderType] = text(t.orderType);
            v[cAuid] = text(std::to_string(o.auid));
            v[cItem] = text(t.item);
            v[cQty] = integer(1);
            v[cSflg] = integer(o.rowKind);
            // Qty is 1, so the unit price and the amount both equal the order's line sum.
            v[cUnitpr] = v[cAmount] = integer(o.lineSum);
            v[cOrderName] = text(t.orderName);
            v[cUserMemo] = text(t.userMemo);
            v[cDC] = integer(o.discount);
            // A non-zero delivery fee appears as one add-on line with the fee as both unit price
            // and delivery amount.
            if (o.fee != 0) {
                v[cAddQty] = integer(1);
                v[cAddUnitpr] = v[cDeliveryAmount] = integer(o.fee);
                v[cAddText] = text(kDeliveryLine);
            }
            v[cDoc] = text(t.doc);
            rows.push_back({o.date, o.auid, 0, std::move(v)});
        }
        for (const ManualSale &s : manualSalesInPeriod(db, c.ref, period)) {
            auto v = blankRow(c, s.date);
            // A manual sale tied to an order borrows that order's type and memo.
            const auto t = s.auid && texts.count(*s.auid) ? texts.at(*s.auid) : OrderText{};
            v[cOrderType] = text(t.orderType.empty() ? std::string(kManualSale) : t.orderType);
            v[cAuid] = text(s.auid ? std::to_string(*s.auid) : std::string());
            // the statement recognises manual lines by this word in the item text
            v[cItem] = text(s.item.find(kManualSale) == std::string::npos ? std::string(kManualSale) + " " + s.item : s.item);
            v[cQty] = integer(1);
            v[cUnitpr] = v[cAmount] = v[cTmpAmount] = integer(s.amount);
            v[cDC] = integer(s.dc);
            v[cUserMemo] = text(t.userMemo);
            v[cDoc] = text(s.doc);
            // A manual sale with no order sorts after that day's linked manual sales.
            rows.push_back({s.date, s.auid.value_or(std::numeric_limits<int64_t>::max() - 1), 1, std::move(v)});
        }
        for (const IncomeMoney &i : incomeInPeriod(db, c.ref, period)) {
            auto v = blankRow(c, i.date);
            v[cOrderType] = text(kPaymentKind);
            v[cAuid] = text(kPaymentAuid);
            v[cItem] = text(i.doc.empty() ? std::string("입금") : i.doc);
            v[cQty] = integer(1);
            v[cUnitpr] = v[cSettleAmount] = integer(i.income);
            v[cDC] = integer(i.dc);
            rows.push_back({i.date, std::numeric_limits<int64_t>::max(), 2, std::move(v)});
        }
        // stable_sort keeps insertion order for equal keys, for example two payments on the same
        // date.
        std::stable_sort(rows.begin(), rows.end(), [](const LedgerRow &a, const LedgerRow &b) {
            return std::tie(a.date, a.order, a.auid) < std::tie(b.date, b.order, b.auid);
        });
        for (auto &r : rows)
            rb.row(std::move(r.values));
    }
    ctx.addResultSet(rb.take());
}

// Empty text and the two no-coating markers mean uncoated.
bool coated(const std::string &kind)
{
    return !kind.empty() && kind != "<없음>" && kind != "없음";
}

// Reads the first run of digits and ignores anything before it; for example "x12y3" gives 12, and
// text with no digit gives 0.
int64_t leadingNumber(const std::string &s)
{
    int64_t n = 0;
    bool any = false;
    for (char ch : s) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) {
            if (any)
                break;
            continue;
        }
        any = true;
        n = n * 10 + (ch - '0');
    }
    return n;
}

// Key of one report row. The map's ordering by spec text, then coating, then rowKind sets the
// output order.
struct SpecKey {
    std::string spec;
    int coating = 0;
    int rowKind = 0;
    bool operator<(const SpecKey &o) const
    {
        return std::tie(spec, coating, rowKind) < std::tie(o.spec, o.coating, o.rowKind);
    }
};
struct SpecSum {
    int64_t qty = 0;
    int64_t amount = 0;
};
using SpecTotals = std::map<SpecKey, SpecSum>;

// Prints count per size; other products once per order under their group and size.
void addOrderSpecs(ProcedureContext &ctx, const OrderMoney &o, SpecTotals &totals)
{
    // Delivery lines count once each under the delivery name. Print lines add their Qty and Amount
    // under the spec name, or under CategoryC when that is empty. All other lines merge into one
    // entry per order.
    const ResultSet lines = ctx.query(
        "SELECT d.CategoryA, d.CategoryB, d.CategoryC, d.Qty, d.Amount, d.CotQty, d.CotKind,"
        + std::string(kLineSpecNameSql) +
        " FROM AcptDetail d WHERE d.AUID = ? ORDER BY d.UID",
        {integer(o.auid)});
    std::string group, size;
    int64_t volumes = 0, goods = 0;
    bool anyCoating = false, anyGoods = false;
    for (const auto &l : lines.rows) {
        const std::string a = l[0].toText(), b = l[1].toText(), c = l[2].toText();
        if (b == kDeliveryLine) {
            auto &sum = totals[{kDeliveryLine, 0, o.rowKind}];
            sum.qty += 1;
            sum.amount += l[4].toInt();
            continue;
        }
        // A line counts as coated only with a positive coating quantity and a real coating kind.
        const bool lineCoated = l[5].toInt() > 0 && coated(l[6].toText());
        if (a == kPrintGroup) {
            const std::string spec = l[7].toText().empty() ? c : l[7].toText();
            auto &sum = totals[{spec, lineCoated ? 1 : 0, o.rowKind}];
            sum.qty += l[3].toInt();
            sum.amount += l[4].toInt();
            continue;
        }
        anyGoods = true;
        // For the merged entry, the last group seen and the last size line seen win, and the first
        // non-zero count line sets volumes.
        group = a;
        goods += l[4].toInt();
        anyCoating = anyCoating || lineCoated;
        if (b == "사이즈")
            size = c;
        if ((b == "권수" || b == "수량") && volumes == 0)
            volumes = leadingNumber(c);
    }
    if (!anyGoods)
        return;
    auto &sum = totals[{size.empty() ? group : group + " " + size, anyCoating ? 1 : 0, o.rowKind}];
    // The merged entry counts its volumes, or 1 when no count line gave a number.
    sum.qty += volumes > 0 ? volumes : 1;
    sum.amount += goods;
}

void emitSpecTotals(ResultBuilder &rb, const std::string &code, const std::string &name, const SpecTotals &totals)
{
    for (const auto &[key, sum] : totals) {
        // The unit price is the average amount per item, rounded; for example 1000 over 3 items
        // gives 333. A zero quantity gives 0.
        const int64_t unit = sum.qty != 0 ? roundHalfEven(static_cast<double>(sum.amount) / sum.qty) : 0;
        rb.row({text(code), text(name), text(key.spec), integer(sum.qty), integer(unit), integer(key.rowKind),
                integer(sum.amount), integer(key.coating)});
    }
}

// A customer with no rows in the period is skipped. overall adds up every customer's totals and is
// emitted last under the total code; with no rows at all it emits nothing.
void rptSpecList(ProcedureContext &ctx)
{
    const Db db(ctx.db());
    const Period period{ctx.arg(0).toText(), ctx.arg(1).toText()};
    ResultBuilder rb;
    rb.column("CusCode", varcharType(7))
        .column("customername", varcharType(50))
        .column("spec", varcharType(250))
        .column("Qty", intType())
        .column("Unitpr", intType())
        .column("sflg", intType())
        .column("Amount", intType())
        .column("Cotting", intType());
    SpecTotals overall;
    for (const CustomerRow &c : customersInRange(ctx, ctx.arg(2).toText(), ctx.arg(3).toText())) {
        SpecTotals totals;
        for (const OrderMoney &o : ordersInPeriod(db, c.ref, period))
            addOrderSpecs(ctx, o, totals);
        for (const ManualSale &s : manualSalesInPeriod(db, c.ref, period)) {
            // Manual sales are keyed by their item text, uncoated, with the Normal row kind.
            auto &sum = totals[{s.item.empty() ? std::string(kManualSale) : s.item, 0, Normal}];
            sum.qty += 1;
            sum.amount += s.amount;
        }
        if (totals.empty())
            continue;
        emitSpecTotals(rb, c.ref.adscode(), c.name, totals);
        for (const auto &[key, sum] : totals) {
            overall[key].qty += sum.qty;
            overall[key].amount += sum.amount;
        }
    }
    emitSpecTotals(rb, kTotalCode, kTotalName, overall);
    ctx.addResultSet(rb.take());
}

void pointList(ProcedureContext &ctx)
{
    const auto customer = customerByCode(Db(ctx.db()), ctx.arg(2).toText());
    // Point rows of one customer between the two dates, compared as text and inclusive at both
    // ends, in date, time and uid order. An unknown customer code binds -1.
    ctx.addResultSet(ctx.query(
        "SELECT p.cDate AS cdate, p.AddPoint AS AddPoint, p.RemovePoint AS RemovePoint,"
        " coalesce(CAST(p.AUID AS TEXT), '') AS Auid, coalesce(a.UserMemo, '') AS Usermemo,"
        " coalesce((SELECT s.Item FROM AcptSub s WHERE s.AUID = p.AUID ORDER BY s.uid LIMIT 1), '') AS Item,"
        " p.Doc AS Doc"
        " FROM CustomerPointTBL p LEFT JOIN Acpt a ON a.AUID = p.AUID"
        " WHERE p.CustomerUID = ? AND p.cDate >= ? AND p.cDate <= ?"
        " ORDER BY p.cDate, p.cTime, p.uid",
        {integer(customer ? customer->uid : -1), text(ctx.arg(0).toText()), text(ctx.arg(1).toText())}));
}

}  // namespace

void addLedgerProcedures(std::vector<ProcedureDef> &defs)
{
    // Both reports take the same four parameters, so their handlers read the same argument
    // positions.
    const std::vector<Param> reportParams{inParam("@sDate", charType(10)), inParam("@eDate", charType(10)),
                                          inParam("@sCusCode", varcharType(10)), inParam("@eCusCode", varcharType(10))};
    defs.push_back({"RptDayList_day_20180903", reportParams, rptDayList});
    defs.push_back({"RptSpecList_customer", reportParams, rptSpecList});
    defs.push_back({"PointList",
                    {inParam("@sDate", charType(10)), inParam("@eDate", charType(10)),
                     inParam("@Adscode", varcharType(10))},
                    pointList});
}

}  // namespace lab::procs
