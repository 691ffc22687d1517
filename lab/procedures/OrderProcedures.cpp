// Order serials, registration, removal, cancellation and the look-ups made on one order.
#include "procedures/ProcSupport.h"
#include "procedures/ProcedureSets.h"

#include <cmath>
#include <cstdio>

namespace lab::procs {

namespace {

// The CategoryB value of a size line; specUidOfLine looks such lines up by spec name rather than
// by spec code.
const char *const kSizeKind = "사이즈";
// Serials are four digits, so 9999 is the last one a customer can use on one day.
constexpr int kMaxSerial = 9999;

std::string serialText(int64_t n)
{
    char buf[8];
    // Pads to four digits, so 7 becomes "0007"; callers keep n at or below kMaxSerial so the text
    // fits the buffer.
    std::snprintf(buf, sizeof buf, "%04d", static_cast<int>(n));
    return buf;
}

// The next serial of a customer's orders on one day.
int64_t nextSerial(ProcedureContext &ctx, const std::string &adscode, const std::string &day)
{
    // Serials are stored as text and cast for max; a customer with no orders that day gets 0 + 1 =
    // 1.
    return ctx.scalar("SELECT coalesce(max(CAST(Aserial AS INTEGER)), 0) + 1 FROM Acpt WHERE AcptID = ? AND AcptDate = ?",
                      {text(adscode), text(day)})
               .toInt();
}

void requireOrder(ProcedureContext &ctx, int64_t auid)
{
    // Callers run this before writing child rows, so no row is written for an order that does not
    // exist; it raises an error instead.
    if (ctx.scalar("SELECT 1 FROM Acpt WHERE AUID = ?", {integer(auid)}).isNull())
        ctx.raise("주문번호 " + std::to_string(auid) + " 의 주문이 없습니다.");
}

void maxSeqno(ProcedureContext &ctx)
{
    // Nothing is reserved: registration takes the next free serial when this one was used meanwhile.
    const int64_t next = nextSerial(ctx, ctx.arg(0).toText(), ctx.today());
    // Past 9999 the procedure raises an error rather than return a five-digit serial.
    if (next > kMaxSerial)
        ctx.raise("오늘 주문 가능한 일련번호를 모두 사용했습니다.");
    ctx.setOutput(2, text(serialText(next)));
}

// AcptUpdate_TMP: 0 UID, 1 AdsCode, 12 AcptDate, 13 AcptID, 24 ID out, 25 ReturnSerial out;
// the others are header columns.
constexpr size_t kIdOut = 24, kSerialOut = 25;

// A positive UID updates that order's header and reports its stored serial; otherwise a new order
// is inserted for the customer named by AcptID, with the serial chosen below.
void acptUpdate(ProcedureContext &ctx)
{
    // Old_UID .. curStatus, DeliveryMethod .. OrderDC, SetAlbumUID, Delivery
    std::vector<Value> header = inputs(ctx, 2, 11);
    // The three ranges give the 22 header values in the order of the SET list and of the INSERT
    // columns after AcptDate, so a new header parameter has to go into both at the same place.
    append(header, inputs(ctx, 14, 23));
    append(header, inputs(ctx, 26, 27));

    const int64_t uid = ctx.arg(0).toInt();
    if (uid > 0) {  // correction of a registered order's header
        requireOrder(ctx, uid);
        std::vector<Value> binds = header;
        // The AUID goes last to match the WHERE placeholder.
        binds.push_back(integer(uid));
        ctx.exec("UPDATE Acpt SET Old_UID = ?, Doc = ?, SendDate = ?, EndDate = ?, FileCount = ?, PkgCount = ?,"
                 " TotalByte = ?, AcptType = ?, OrderType = ?, curStatus = ?, DeliveryMethod = ?, OrderName = ?,"
                 " OrderZip = ?, OrderAddr1 = ?, OrderAddr2 = ?, OrderTel = ?, UserMemo = ?, NeedTime = ?, CFolder = ?,"
                 " OrderDC = ?, SetAlbumUID = ?, Delivery = ? WHERE AUID = ?",
                 binds);
        ctx.setOutput(kIdOut, integer(uid));
        // A header correction keeps the order's serial; only a new order has one chosen.
        ctx.setOutput(kSerialOut, ctx.scalar("SELECT Aserial FROM Acpt WHERE AUID = ?", {integer(uid)}));
        return;
    }

    const std::string acptId = ctx.arg(13).toText();
    const Db db(ctx.db());
    const auto customer = customerByCode(db, acptId);
    // An unknown AcptID raises an error before any serial is chosen or row written.
    if (!customer)
        ctx.raise("등록되지 않은 거래처코드 입니다.(" + acptId + ")");
    std::string day = ctx.arg(12).toText();
    // An empty AcptDate falls back to today, and that same day is used for the serial search.
    if (day.empty())
        day = ctx.today();

    // The serial read before the upload is kept unless another order took it meanwhile.
    const std::string adsCode = ctx.arg(1).toText();
    // The serial is the last four characters of AdsCode, so a code ending in 0042 gives "0042"; a
    // code under four characters gives an empty serial.
    std::string serial = adsCode.size() >= 4 ? adsCode.substr(adsCode.size() - 4) : std::string();
    // A non-numeric serial, or one this customer already used on this day, is replaced by the next
    // free one.
    const bool taken = !isInteger(serial)
        || !ctx.scalar("SELECT 1 FROM Acpt WHERE AcptID = ? AND AcptDate = ? AND Aserial = ?",
                       {text(acptId), text(day), text(serial)})
                .isNull();
    if (taken) {
        const int64_t next = nextSerial(ctx, acptId, day);
        if (next > kMaxSerial)
            ctx.raise("오늘 주문 가능한 일련번호를 모두 사용했습니다.");
        serial = serialText(next);
    }

    // Four leading binds and the 22 header values fill the 26 placeholders; the literals start the
    // order uncancelled, unshipped and unprinted with DC 0 and sflg 0, which the money model reads
    // as a Normal order with no discount.
    std::vector<Value> binds{integer(customer->uid), text(acptId), text(serial), text(day)};
    append(binds, header);
    ctx.exec("INSERT INTO Acpt (CustomerUID, AcptID, Aserial, AcptDate, Old_UID, Doc, SendDate, EndDate, FileCount,"
             " PkgCount, TotalByte, AcptType, OrderType, curStatus, DeliveryMethod, OrderName, OrderZip, OrderAddr1,"
             " OrderAddr2, OrderTel, UserMemo, NeedTime, CFolder, OrderDC, SetAlbumUID, Delivery,"
             " EstimateDate, OutDate, bPrint, bPrint1, CancelData, ManualCancel, DC, sflg)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
             " NULL, NULL, 0, 0, 0, 0, 0, 0)",
             binds);
    ctx.setOutput(kIdOut, integer(ctx.lastInsertId()));
    ctx.setOutput(kSerialOut, text(serial));
}

void acptSubInsert(ProcedureContext &ctx)
{
    const int64_t auid = ctx.arg(0).toInt();
    requireOrder(ctx, auid);
    // OrderType and Item go in as text and Amount as an integer, whatever type the caller sent.
    ctx.exec("INSERT INTO AcptSub (AUID, OrderType, Item, Amount) VALUES (?, ?, ?, ?)",
             {integer(auid), text(ctx.arg(1).toText()), text(ctx.arg(2).toText()), integer(ctx.arg(3).toInt())});
}

void acptFileInsert(ProcedureContext &ctx)
{
    const int64_t auid = ctx.arg(0).toInt();
    requireOrder(ctx, auid);
    // The 20 inputs bind in order to the 20 columns, so the parameter list and the column list
    // have to stay aligned.
    ctx.exec("INSERT INTO AcptFile (AUID, OrgfileName, FileName, FileByte, SpecCode, Qty, ImageFull, Grossy, Border,"
             " Cotting, Edit, Reprint, ReprintCode, Doc, noneSpecSizeH, noneSpecSizeV, noneSpecSizeInchCm, FullPath,"
             " DPI, Paper) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             inputs(ctx, 0, 19));
}

// The size line names its spec by name; other lines by code. A spec with a per-page item
// is preferred, since the partner forms read the page size from it.
Value specUidOfLine(ProcedureContext &ctx, const std::string &group, const std::string &kind,
                    const std::string &value, const std::string &code)
{
    // For a size line, the group's specs with that name are ranked with those having a per-page
    // item (PrintQty = -1) first, then by lowest UID.
    if (kind == kSizeKind)
        return ctx.scalar(
            "SELECT s.UID FROM CategorySpec s WHERE s.CategoryA = ? AND s.SpecName = ?"
            " ORDER BY EXISTS (SELECT 1 FROM CategorySpecItem i WHERE i.CategorySpecUID = s.UID AND i.PrintQty = -1) DESC,"
            " s.UID LIMIT 1",
            {text(group), text(value)});
    // (CategoryA <> ?) is 0 for specs in the line's own group, so those sort before a spec with
    // the same code in another group.
    if (!code.empty())
        return ctx.scalar("SELECT UID FROM CategorySpec WHERE SpecCode = ? ORDER BY (CategoryA <> ?), UID LIMIT 1",
                          {text(code), text(group)});
    // A line with neither the size kind nor a code gets a null SpecUID.
    return Value::null();
}

void acptDetailInsert(ProcedureContext &ctx)
{
    const int64_t auid = ctx.arg(0).toInt();
    requireOrder(ctx, auid);
    const std::string group = ctx.arg(1).toText(), kind = ctx.arg(2).toText(), value = ctx.arg(3).toText();
    const std::string code = ctx.arg(4).toText();
    std::vector<Value> binds = inputs(ctx, 0, 4);
    // The looked-up SpecUID sits between Speccode (arg 4) and args 5 to 18, matching the sixth
    // column.
    binds.push_back(specUidOfLine(ctx, group, kind, value, code));
    append(binds, inputs(ctx, 5, 18));
    ctx.exec("INSERT INTO AcptDetail (AUID, CategoryA, CategoryB, CategoryC, Speccode, SpecUID, noneSpecSizeInchCm,"
             " noneSpecSizeH, noneSpecSizeV, Amount, Qty, Unitpr, UnitprB, CotKind, CotQty, CotUnitpr, CotUnitprB,"
             " EditKind, EditUnitpr, EditUnitprB) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             binds);
}

void createProcessNo(ProcedureContext &ctx)
{
    const int64_t auid = ctx.arg(0).toInt();
    requireOrder(ctx, auid);
    // A second call for the same order writes nothing, so repeated calls leave one set of steps.
    if (!ctx.scalar("SELECT 1 FROM AcptProcess WHERE AUID = ?", {integer(auid)}).isNull())
        return;  // numbered already
    // One row is written per Process step; only the step first by seq then UID gets the date (the
    // first ten characters of now) and the time, and the rest stay null.
    const std::string now = ctx.now();
    // The first step (reception) is done at registration.
    ctx.exec("INSERT INTO AcptProcess (AUID, ProcessUID, seq, ProcessDate, ProcessTime)"
             " SELECT ?, p.UID, p.seq,"
             "  CASE WHEN p.UID = (SELECT UID FROM Process ORDER BY seq, UID LIMIT 1) THEN ? END,"
             "  CASE WHEN p.UID = (SELECT UID FROM Process ORDER BY seq, UID LIMIT 1) THEN ? END"
             " FROM Process p ORDER BY p.seq, p.UID",
             {integer(auid), text(now.substr(0, 10)), text(timeOfDay(now))});
}

void acptDelete(ProcedureContext &ctx)
{
    const int64_t auid = ctx.arg(0).toInt();
    const std::vector<Value> id{integer(auid)};
    // Points the order earned go and points spent on it come back unlinked; a cancelled
    // order has settled its points already, so its rows only lose the link.
    const bool cancelled =
        ctx.scalar("SELECT CancelData + ManualCancel FROM Acpt WHERE AUID = ?", id).toInt() != 0;
    // Skipped for a cancelled order so the restore row cancelOrder added, which has AddPoint > 0
    // and this AUID, survives and is only unlinked below.
    if (!cancelled)
        ctx.exec("DELETE FROM CustomerPointTBL WHERE AUID = ? AND AddPoint > 0", id);
    // The Acpt row is deleted last, after every table that refers to it by AUID.
    for (const char *sql : {"UPDATE CustomerPointTBL SET AUID = NULL WHERE AUID = ?",
                            // online payments stay as prepaid credit
                            "UPDATE acptSettleINFO SET auid = -1 WHERE auid = ?",
                            "DELETE FROM AcptFile WHERE AUID = ?", "DELETE FROM AcptDetail WHERE AUID = ?",
                            "DELETE FROM AcptSub WHERE AUID = ?", "DELETE FROM AcptProcess WHERE AUID = ?",
                            "DELETE FROM AcptPayment WHERE AUID = ?", "DELETE FROM FavoriteTBL WHERE AUID = ?",
                            "DELETE FROM WebPostData WHERE AUID = ?", "DELETE FROM Acpt WHERE AUID = ?"})
        ctx.exec(sql, id);
    const std::string entry = std::to_string(auid) + ",";
    // SetAlbum.AUID holds a comma-ended list: for "12,15," and AUID 15, ',' || AUID is ",12,15,",
    // replacing ",15," with "," gives ",12,", and substr from 2 leaves "12,". The leading comma
    // keeps 15 from matching inside 115.
    ctx.exec("UPDATE SetAlbum SET AUID = substr(replace(',' || AUID, ',' || ?, ','), 2)"
             " WHERE instr(',' || AUID, ',' || ?) > 0",
             {text(entry), text(entry)});
}

// The client stores names encoded and cleaned for folder names.
std::string storedName(const std::string &name)
{
    std::string out;
    // If encodeFreeText leaves "a*b/c?" as it is, the result is "axb_c": * becomes x, / becomes _
    // and the other characters barred from folder names are dropped.
    for (char c : encodeFreeText(name)) {
        switch (c) {
        case '*': out += 'x'; break;
        case '/': out += '_'; break;
        case '>': case '<': case '?': case '\\': case '"': case ':': case '|': break;
        default: out += c;
        }
    }
    return out;
}

void chkDuplUsername(ProcedureContext &ctx)
{
    constexpr int kLookBackDays = 30;
    const std::string name = ctx.arg(1).toText();
    const std::string today = ctx.today();
    // The memo is matched in raw, encoded and folder-name form against the customer's uncancelled
    // orders from 30 days before today through today; the latest such date is returned.
    const Value found = ctx.scalar(
        "SELECT max(trim(AcptDate)) FROM Acpt WHERE CustomerUID = ? AND CancelData = 0 AND ManualCancel = 0"
        " AND (UserMemo = ? OR UserMemo = ? OR UserMemo = ?) AND AcptDate >= ? AND AcptDate <= ?",
        {integer(ctx.arg(0).toInt()), text(name), text(encodeFreeText(name)), text(storedName(name)),
         text(addDays(today, -kLookBackDays)), text(today)});
    ctx.setOutput(2, text(found.toText()));
}

void cancelOrder(ProcedureContext &ctx)
{
    const int64_t auid = ctx.arg(0).toInt();
    const bool byCustomer = ctx.arg(1).toInt() == 1;
    const ResultSet rs = ctx.query(
        "SELECT CustomerUID, bPrint, OutDate, CancelData + ManualCancel FROM Acpt WHERE AUID = ?", {integer(auid)});
    // The checks run in order: missing order, already cancelled, shipped (non-empty OutDate), then
    // in production (bPrint set); each raises an error.
    if (rs.rows.empty())
        ctx.raise("주문번호 " + std::to_string(auid) + " 의 주문이 없습니다.");
    const auto &order = rs.rows[0];
    if (order[3].toInt() != 0)
        ctx.raise("이미 취소된 주문입니다.");
    if (!order[2].isNull() && !order[2].toText().empty())
        ctx.raise("출고된 주문은 취소할 수 없습니다.");
    if (order[1].toInt() != 0)
        ctx.raise("생산작업 중인 주문은 취소할 수 없습니다.");

    int64_t restored = 0;
    const std::string now = ctx.now();
    // Points spent on the order come back as a new AddPoint row linked to it and dated now, while
    // the RemovePoint rows stay, so 3000 spent nets to zero in pointBalance.
    restored = ctx.scalar("SELECT coalesce(sum(RemovePoint), 0) FROM CustomerPointTBL WHERE AUID = ? AND RemovePoint > 0",
                          {integer(auid)})
                   .toInt();
    // Earned points are removed before the restore row is added, so that row, which also has
    // AddPoint > 0, is not deleted with them.
    ctx.exec("DELETE FROM CustomerPointTBL WHERE AUID = ? AND AddPoint > 0", {integer(auid)});
    if (restored > 0)
        ctx.exec("INSERT INTO CustomerPointTBL (CustomerUID, cDate, cTime, AddPoint, RemovePoint, AUID, Doc)"
                 " VALUES (?, ?, ?, ?, 0, ?, ?)",
                 {order[0], text(now.substr(0, 10)), text(timeOfDay(now)), integer(restored), integer(auid),
                  text("주문취소 포인트복원(주문번호:" + std::to_string(auid) + ")")});
    // UserType 1 sets CancelData and any other value sets ManualCancel; either flag drops the
    // order from ordersInPeriod.
    ctx.exec(byCustomer ? "UPDATE Acpt SET CancelData = 1, CancelDate = ? WHERE AUID = ?"
                        : "UPDATE Acpt SET ManualCancel = 1, CancelDate = ? WHERE AUID = ?",
             {text(now), integer(auid)});
    // Reports the points given back, 0 when none were spent.
    ctx.setOutput(2, integer(restored));
}

void getRealOrderSize(ProcedureContext &ctx)
{
    const int64_t auid = ctx.arg(0).toInt();
    const std::string paper = ctx.arg(1).toText();
    // When the order has a page size, every file reports it as width and height; otherwise each
    // file's own none-spec size is used.
    const auto page = orderPageSize(Db(ctx.db()), auid);
    // An empty Paper selects every file of the order.
    const ResultSet files = ctx.query(
        "SELECT uid, AUID, FullPath, FileByte, noneSpecSizeH, noneSpecSizeV, noneSpecSizeInchCm FROM AcptFile"
        " WHERE AUID = ? AND (? = '' OR Paper = ?) ORDER BY uid",
        {integer(auid), text(paper), text(paper)});
    ResultBuilder rb;
    rb.column("uid", intType())
        .column("AUID", intType())
        .column("Wsize", floatType())
        .column("HSize", floatType())
        .column("FullPath", varcharType(1000))
        .column("FileByte", intType())
        .column("NoneSpecSizeH", floatType())
        .column("NoneSpecSizeV", floatType());
    for (const auto &f : files.rows) {
        const bool cm = f[6].toInt() != 0;
        // A nonzero noneSpecSizeInchCm flag marks centimetre sizes, converted to inches for Wsize
        // and HSize; the raw values go out unchanged in the last two columns.
        const double h = cm ? cmToInch(f[4].toDouble()) : f[4].toDouble();
        const double v = cm ? cmToInch(f[5].toDouble()) : f[5].toDouble();
        rb.row({f[0], f[1], real(page ? page->width : h), real(page ? page->height : v), f[2], f[3], f[4], f[5]});
    }
    ctx.addResultSet(rb.take());
}

}  // namespace

void addOrderProcedures(std::vector<ProcedureDef> &defs)
{
    // Parameter position gives the arg and output index, so @maxseqno is output 2.
    defs.push_back({"maxSeqno",
                    {inParam("@UserID", varcharType(20)), inParam("@Update", intType()),
                     outParam("@maxseqno", charType(4))},
                    maxSeqno});
    // @ID and @ReturnSerial sit at positions 24 and 25 among the inputs, which is why acptUpdate
    // reads its header from three ranges and uses kIdOut and kSerialOut.
    defs.push_back({"AcptUpdate_TMP",
                    {inParam("@UID", intType()), inParam("@AdsCode", varcharType(20)), inParam("@Old_UID", intType()),
                     inParam("@Doc", varcharType(4000)), inParam("@SendDate", varcharType(50)),
                     inParam("@EndDate", varcharType(50)), inParam("@FileCount", intType()),
                     inParam("@PkgCount", intType()), inParam("@TotalByte", bigintType()),
                     inParam("@AcptType", intType()), inParam("@OrderType", varcharType(50)),
                     inParam("@curStatus", intType()), inParam("@AcptDate", varcharType(50)),
                     inParam("@AcptID", varcharType(50)), inParam("@DeliveryMethod", intType()),
                     inParam("@OrderName", varcharType(50)), inParam("@OrderZip", charType(7)),
                     inParam("@OrderAddr1", varcharType(150)), inParam("@OrderAddr2", varcharType(150)),
                     inParam("@OrderTel", varcharType(20)), inParam("@UserMemo", varcharType(4000)),
                     inParam("@NeedTime", varcharType(10)), inParam("@CFolder", varcharType(1000)),
                     inParam("@OrderDC", intType()), outParam("@ID", intType()), outParam("@ReturnSerial", charType(4)),
                     inParam("@SetAlbumUID", intType()), inParam("@Delivery", intType())},
                    acptUpdate});
    defs.push_back({"AcptSubInsert_tmp",
                    {inParam("@AUID", intType()), inParam("@OrderType", varcharType(50)),
                     inParam("@Item", varcharType(250)), inParam("@Amount", intType())},
                    acptSubInsert});
    defs.push_back({"AcptFileInsert_20170110",
                    {inParam("@AUID", intType()), inParam("@OrgfileName", varcharType(150)),
                     inParam("@FileName", varcharType(150)), inParam("@FileByte", intType()),
                     inParam("@SpecCode", varcharType(20)), inParam("@Qty", intType()), inParam("@ImageFull", intType()),
                     inParam("@Grossy", intType()), inParam("@Border", intType()), inParam("@Cotting", varcharType(50)),
                     inParam("@Edit", varcharType(50)), inParam("@Reprint", intType()),
                     inParam("@ReprintCode", varcharType(20)), inParam("@Doc", varcharType(255)),
                     inParam("@noneSpecSizeH", floatType()), inParam("@noneSpecSizeV", floatType()),
                     inParam("@noneSpecSizeInchCm", intType()), inParam("@FullPath", varcharType(1000)),
                     inParam("@DPI", intType()), inParam("@Paper", varcharType(50))},
                    acptFileInsert});
    // SpecUID is not a parameter; acptDetailInsert derives it from the category and spec-code
    // inputs.
    defs.push_back({"AcptDetailInsert_new2",
                    {inParam("@AUID", intType()), inParam("@CategoryA", varcharType(50)),
                     inParam("@CategoryB", varcharType(50)), inParam("@CategoryC", varcharType(50)),
                     inParam("@Speccode", varcharType(50)), inParam("@noneSpecSizeInchCm", intType()),
                     inParam("@noneSpecSizeH", floatType()), inParam("@noneSpecSizeV", floatType()),
                     inParam("@Amount", intType()), inParam("@Qty", intType()), inParam("@Unitpr", intType()),
                     inParam("@UnitprB", intType()), inParam("@CotKind", varcharType(50)), inParam("@CotQty", intType()),
                     inParam("@CotUnitpr", intType()), inParam("@CotUnitprB", intType()),
                     inParam("@EditKind", varcharType(50)), inParam("@EditUnitpr", intType()),
                     inParam("@EditUnitprB", intType())},
                    acptDetailInsert});
    defs.push_back({"CreateProcessNo", {inParam("@AUID", intType())}, createProcessNo});
    defs.push_back({"AcptDelete_SP", {inParam("@AUID", intType())}, acptDelete});
    defs.push_back({"chkDuplUsername",
                    {inParam("@CustomerUID", intType()), inParam("@UserMemo", varcharType(250)),
                     outParam("@RetDate", varcharType(10))},
                    chkDuplUsername});
    // A @UserType of 1 marks a cancellation by the customer.
    defs.push_back({"CancelOrder",
                    {inParam("@AUID", intType()), inParam("@UserType", tinyintType()), outParam("@RetPoint", intType())},
                    cancelOrder});
    defs.push_back({"GetRealOrderSize", {inParam("@AUID", intType()), inParam("@Paper", varcharType(50))},
                    getRealOrderSize});
}

}  // namespace lab::procs
