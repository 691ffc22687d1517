// Settlements, income, prepayment bookings and points.
#include "procedures/MoneyModel.h"
#include "procedures/ProcSupport.h"
#include "procedures/ProcedureSets.h"

namespace lab::procs {

namespace {

// CategoryB value of the order detail lines that acptPrePayment leaves out of the goods sum it
// computes the prepayment discount on.
const char *const kDeliveryLine = "배송비";

// Binds parameters 0 to 11 in declaration order, with NULL turned into 0 or '' by inputs, then the
// current time as InputDate, so the 13 values line up with the 13 columns; reordering either list
// shifts every value after it. Output 12 receives the rowid of the new settlement row.
void settleInfoInsert(ProcedureContext &ctx)
{
    std::vector<Value> binds = inputs(ctx, 0, 11);  // AUID .. PaymentErrorUID
    binds.push_back(text(ctx.now()));
    ctx.exec("INSERT INTO acptSettleINFO (auid, Amount, DC, SettleAmount, PayMethod, ReturnID, ReturnInfo1, ReturnInfo2,"
             " ReturnInfo3, ReturnInfo4, ReturnInfo5, PaymentErrorUID, InputDate)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             binds);
    ctx.setOutput(12, integer(ctx.lastInsertId()));
}

// IncomeUpdate_20150124: 0 UID, 1 IDate, 2 areacode, 3 CustomerCode, 4 Income, 5 DC,
// 6..9 the old values (not kept), 10 IncomeType .. 16 curStatus.
void incomeUpdate(ProcedureContext &ctx)
{
    // An empty IDate books the income on today's date, for a correction as well as for a new row.
    std::string day = ctx.arg(1).toText();
    if (day.empty())
        day = ctx.today();
    // Bind order is IDate, areacode, CustomerCode, Income, DC, then parameters 10 to 16, which
    // matches both the UPDATE's SET list and the INSERT's column list; parameters 6 to 9 are never
    // bound.
    std::vector<Value> binds{text(day)};
    append(binds, inputs(ctx, 2, 3));
    // Rounded half to even, so 1234.5 is stored as 1234 and 1235.5 as 1236.
    binds.push_back(integer(roundHalfEven(ctx.arg(4).toDouble())));  // money is whole won
    binds.push_back(integer(roundHalfEven(ctx.arg(5).toDouble())));
    append(binds, inputs(ctx, 10, 16));

    // A UID of 0 or below books a new row; a positive UID must match an existing row, since exec
    // reports how many rows it changed and zero raises.
    const int64_t uid = ctx.arg(0).toInt();
    if (uid > 0) {  // a correction of a booked income row
        binds.push_back(integer(uid));
        if (ctx.exec("UPDATE Income SET IDate = ?, areacode = ?, CustomerCode = ?, Income = ?, DC = ?, IncomeType = ?,"
                     " DataFlag = ?, SettlementUID = ?, Doc = ?, PaymentErrorUID = ?, UserID = ?, curStatus = ?"
                     " WHERE UID = ?",
                     binds)
            == 0)
            ctx.raise("수정할 입금내역이 없습니다.(" + std::to_string(uid) + ")");
        return;
    }
    // Only a new row gets InputDate; a correction keeps the one it was booked with.
    binds.push_back(text(ctx.now()));
    ctx.exec("INSERT INTO Income (IDate, areacode, CustomerCode, Income, DC, IncomeType, DataFlag, SettlementUID, Doc,"
             " PaymentErrorUID, UserID, curStatus, InputDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             binds);
}

// Looks up the order first and raises before anything is written when the AUID is unknown. Each
// call that finds the order inserts a payment row with the given Amount and Flag; only Flag 0
// recomputes the order's DC, and it replaces the stored DC rather than adding to it.
void acptPrePayment(ProcedureContext &ctx)
{
    const int64_t auid = ctx.arg(0).toInt();
    const int64_t flag = ctx.arg(2).toInt();
    // The LEFT JOIN still yields a row for an order whose customer row is missing; the subquery
    // sums the goods lines, leaving out kDeliveryLine lines, and gives 0 when there are none.
    const ResultSet order = ctx.query(
        "SELECT c.PrePaymentDCRate,"
        " (SELECT coalesce(sum(d.Amount), 0) FROM AcptDetail d WHERE d.AUID = a.AUID AND d.CategoryB <> ?)"
        " FROM Acpt a LEFT JOIN customer c ON c.UID = a.CustomerUID WHERE a.AUID = ?",
        {text(kDeliveryLine), integer(auid)});
    if (order.rows.empty())
        ctx.raise("주문번호 " + std::to_string(auid) + " 의 주문이 없습니다.");
    ctx.exec("INSERT INTO AcptPayment (AUID, Amount, Flag, PayDate) VALUES (?, ?, ?, ?)",
             {integer(auid), integer(ctx.arg(1).toInt()), integer(flag), text(ctx.now())});
    if (flag == 0) {
        // Paying from the prepaid balance earns the customer's prepayment discount on the goods.
        const double rate = order.rows[0][0].toDouble();
        const int64_t lineSum = order.rows[0][1].toInt();
        // Example: goods lines summing to 10100 at a rate of 2.5 give 252.5, which rounds half to
        // even to a DC of 252.
        ctx.exec("UPDATE Acpt SET DC = ? WHERE AUID = ?",
                 {integer(roundHalfEven(static_cast<double>(lineSum) * rate / 100.0)), integer(auid)});
    }
}

// Malformed items in the comma list are dropped by uidList and each uid is deleted on its own, so
// a uid that matches no open point use is passed over without error.
void cancelOrderAtError(ProcedureContext &ctx)
{
    // Point uses not yet taken by an order are undone; settlements keep auid -1 and their
    // income, so the money paid stays as prepaid credit.
    const auto points = uidList(ctx.arg(0).toText());
    for (int64_t uid : points)
        ctx.exec("DELETE FROM CustomerPointTBL WHERE uid = ? AND AUID IS NULL AND RemovePoint > 0", {integer(uid)});
}

// Picks a label by precedence: an explicit settle method wins (CARD and VCARD share one label,
// DIRECTBANK has its own, any other method is returned as stored), then a prepaid amount, then
// points, and the last label only when none apply. An order paid partly by prepayment and partly
// by points is labelled as prepaid.
std::string settleMethodName(const OrderPayment &p)
{
    if (p.settleMethod == "CARD" || p.settleMethod == "VCARD")
        return "카드결제";
    if (p.settleMethod == "DIRECTBANK")
        return "실시간계좌이체";
    if (!p.settleMethod.empty())
        return p.settleMethod;
    if (p.prepaid > 0)
        return "선입금";
    if (p.points > 0)
        return "적립금";
    return "미결제";
}

// Reports the goods sum, the booked discount plus the settlement discount, and the total received
// from settlements, prepayment and points, all taken from orderPayment.
void orderSettlementInfo(ProcedureContext &ctx)
{
    const OrderPayment p = orderPayment(Db(ctx.db()), ctx.arg(0).toInt());
    ctx.setOutput(1, integer(p.lineSum));
    ctx.setOutput(2, integer(p.bookedDiscount + p.settlementDc));
    ctx.setOutput(3, integer(p.settled + p.prepaid + p.points));
    ctx.setOutput(4, text(settleMethodName(p)));
}

// Checks run in order: the adscode must match a customer, the amount must not be negative, and the
// point balance must cover it; zero is accepted and writes a use of 0 points. The row keeps a NULL
// AUID, which CancelOrderAtError requires before it deletes a use.
void customerPointInsert(ProcedureContext &ctx)
{
    const Db db(ctx.db());
    const std::string adscode = ctx.arg(0).toText();
    const int64_t points = ctx.arg(1).toInt();
    const auto customer = customerByCode(db, adscode);
    if (!customer)
        ctx.raise("등록되지 않은 거래처코드 입니다.(" + adscode + ")");
    if (points < 0)
        ctx.raise("사용할 적립금이 올바르지 않습니다.");
    const int64_t balance = pointBalance(db, customer->uid);
    if (balance < points)
        ctx.raise("적립금 잔액(" + std::to_string(balance) + ")이 부족합니다.");
    const std::string now = ctx.now();
    ctx.exec("INSERT INTO CustomerPointTBL (CustomerUID, cDate, cTime, AddPoint, RemovePoint, AUID, Doc)"
             " VALUES (?, ?, ?, 0, ?, NULL, ?)",
             {integer(customer->uid), text(now.substr(0, 10)), text(timeOfDay(now)), integer(points), text("포인트결제")});
    ctx.setOutput(2, integer(ctx.lastInsertId()));
}

// Stores the prepayment and then a point credit of AddPoint for the same customer and day, even
// when AddPoint is zero. An empty cDate falls back to the date part of now.
void prePaymentInsert(ProcedureContext &ctx)
{
    const int64_t customerUid = ctx.arg(0).toInt();
    if (!customerByUid(Db(ctx.db()), customerUid))
        ctx.raise("등록되지 않은 거래처 입니다.(" + std::to_string(customerUid) + ")");
    const std::string now = ctx.now();
    std::string day = ctx.arg(10).toText();
    if (day.empty())
        day = now.substr(0, 10);
    const int64_t addPoint = ctx.arg(2).toInt();

    // Bind order is parameters 0 to 9, the resolved day in place of parameter 10, parameter 11,
    // then InputDate, matching the 13 columns of the INSERT.
    std::vector<Value> binds = inputs(ctx, 0, 9);  // CustomerUID .. PointFlag
    binds.push_back(text(day));
    append(binds, inputs(ctx, 11, 11));
    binds.push_back(text(now));
    // Money that buys points is no income: the balance of orders does not change.
    ctx.exec("INSERT INTO PrePayment (CustomerUID, Amount, AddPoint, ReturnID, ReturnInfo1, ReturnInfo2, ReturnInfo3,"
             " ReturnInfo4, ReturnInfo5, PointFlag, cDate, Flag, InputDate)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             binds);
    ctx.exec("INSERT INTO CustomerPointTBL (CustomerUID, cDate, cTime, AddPoint, RemovePoint, AUID, Doc)"
             " VALUES (?, ?, ?, ?, 0, NULL, ?)",
             {integer(customerUid), text(day), text(timeOfDay(now)), integer(addPoint), text("포인트충전")});
}

}  // namespace

// Appends to defs. Each parameter's position in these lists is the index that ctx.arg, inputs and
// setOutput use in the bodies above, so inserting or reordering a parameter shifts every index
// after it.
void addPaymentProcedures(std::vector<ProcedureDef> &defs)
{
    defs.push_back({"acptSettleInfoInsert_20150124",
                    {inParam("@AUID", intType()), inParam("@Amount", intType()), inParam("@DC", intType()),
                     inParam("@SettleAmount", intType()), inParam("@PayMethod", varcharType(50)),
                     inParam("@ReturnID", varcharType(50)), inParam("@ReturnInfo1", varcharType(100)),
                     inParam("@ReturnInfo2", varcharType(100)), inParam("@ReturnInfo3", varcharType(100)),
                     inParam("@ReturnInfo4", varcharType(100)), inParam("@ReturnInfo5", varcharType(100)),
                     inParam("@PaymentErrorUID", intType()), outParam("@ReturnUID", intType())},
                    settleInfoInsert});
    defs.push_back({"IncomeUpdate_20150124",
                    {inParam("@UID", intType()), inParam("@IDate", varcharType(10)), inParam("@areacode", varcharType(3)),
                     inParam("@CustomerCode", varcharType(4)), inParam("@Income", floatType()),
                     inParam("@DC", floatType()), inParam("@oldIDate", varcharType(10)),
                     inParam("@oldareacode", varcharType(3)), inParam("@oldCustomerCode", varcharType(4)),
                     inParam("@oldIncome", floatType()), inParam("@IncomeType", intType()),
                     inParam("@DataFlag", intType()), inParam("@SettlementUID", intType()),
                     inParam("@Doc", varcharType(4000)), inParam("@PaymentErrorUID", intType()),
                     inParam("@UserID", varcharType(250)), inParam("@curStatus", intType())},
                    incomeUpdate});
    defs.push_back({"AcptPrePayment_new",
                    {inParam("@AUID", intType()), inParam("@Amount", intType()), inParam("@Flag", intType())},
                    acptPrePayment});
    defs.push_back({"CancelOrderAtError",
                    {inParam("@PointUID", varcharType(1000)), inParam("@SettlementUID", varcharType(1000))},
                    cancelOrderAtError});
    defs.push_back({"OrderSettlementINFO",
                    {inParam("@OrderNO", intType()), outParam("@Amount", intType()), outParam("@DC", intType()),
                     outParam("@SettleAmount", intType()), outParam("@SettleMethod", varcharType(20))},
                    orderSettlementInfo});
    defs.push_back({"CustomerPointInsert",
                    {inParam("@adscode", varcharType(20)), inParam("@RemovePoint", intType()),
                     outParam("@ReturnUID", intType())},
                    customerPointInsert});
    defs.push_back({"PrePaymentInsert",
                    {inParam("@CustomerUID", intType()), inParam("@Amount", intType()), inParam("@AddPoint", intType()),
                     inParam("@ReturnID", varcharType(50)), inParam("@ReturnInfo1", varcharType(100)),
                     inParam("@ReturnInfo2", varcharType(100)), inParam("@ReturnInfo3", varcharType(100)),
                     inParam("@ReturnInfo4", varcharType(100)), inParam("@ReturnInfo5", varcharType(100)),
                     inParam("@PointFlag", intType()), inParam("@cDate", varcharType(10)), inParam("@Flag", intType())},
                    prePaymentInsert});
}

}  // namespace lab::procs
