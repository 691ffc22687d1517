// The order status list, an order's details and its work sheet.
#include "procedures/ProcSupport.h"
#include "procedures/ProcedureSets.h"

namespace lab::procs {

namespace {

// An @Ordertype argument equal to this marker is cleared to empty, and the query reads an empty
// kind as no kind filter.
const char *const kAllKinds = "<전체>";
// selectProcessing shows this text as OutDate for any order whose OutDate is null or blank.
const char *const kNotShipped = "미출고";
// orderStatus gives Kind 1 to detail lines whose CategoryA equals this group name. Other lines get
// 0, and so does an order with no lines, because the null CategoryA fails the comparison.
const char *const kPrintGroup = "출력";

// An empty name lists every Process row, and any other name lists only the rows with exactly that
// name. The name is bound twice because each ? placeholder takes its own argument.
void processSelect(ProcedureContext &ctx)
{
    const std::string name = ctx.arg(0).toText();
    ctx.addResultSet(ctx.query("SELECT UID, Process, seq FROM Process WHERE (? = '' OR Process = ?) ORDER BY seq, UID",
                               {text(name), text(name)}));
}

// These are the @Status values as selectProcessing's query reads them. 0 applies no shipping
// filter, 1 keeps orders whose OutDate is blank, and 2 keeps orders whose OutDate is set. Any
// other value matches no order.
enum StatusFilter { AllOrders = 0, InProgress = 1, Shipped = 2 };

void selectProcessing(ProcedureContext &ctx)
{
    // The arguments arrive by position in the order registered below. The date bounds are compared
    // with AcptDate as text, both ends inclusive.
    const std::string from = ctx.arg(0).toText(), to = ctx.arg(1).toText();
    // Only 1 asks for cancelled orders, meaning CancelData plus ManualCancel is non-zero. Any
    // other value asks for orders that are not cancelled.
    const bool cancelled = ctx.arg(2).toInt() == 1;
    const int64_t status = ctx.arg(3).toInt();
    const std::string adscode = ctx.arg(4).toText();
    const std::string search = ctx.arg(5).toText();
    std::string kind = ctx.arg(6).toText();
    if (kind == kAllKinds)
        kind.clear();

    // When no customer has this code, -1 is bound as the customer UID.
    const auto customer = customerByCode(Db(ctx.db()), adscode);
    // One row per partner post of an order (one when there is none), newest order first.
    ctx.addResultSet(ctx.query(
        "SELECT a.AUID AS AUID, coalesce(nullif(trim(a.OutDate), ''), ?) AS OutDate, a.SendDate AS senddate,"
        " a.UserMemo AS UserMemo,"
        " coalesce((SELECT s.Item FROM AcptSub s WHERE s.AUID = a.AUID ORDER BY s.uid LIMIT 1), '') AS item,"
        " coalesce(nullif(trim(a.EstimateDate), ''), a.NeedTime) AS estimatedate, a.OrderType AS ordertype,"
        " a.Doc AS doc, a.AcptDate AS acptdate, a.Delivery AS Delivery, a.OrderName AS OrderName,"
        " a.OrderTel AS OrderTel, a.OrderAddr1 AS OrderAddr1, a.OrderAddr2 AS OrderAddr2,"
        " coalesce((SELECT p.ProcessDate FROM AcptProcess p WHERE p.AUID = a.AUID AND trim(coalesce(p.ProcessDate, '')) <> ''"
        "  ORDER BY p.ProcessDate DESC, p.ProcessTime DESC, p.seq DESC LIMIT 1), '') AS Processdate,"
        " coalesce((SELECT p.ProcessTime FROM AcptProcess p WHERE p.AUID = a.AUID AND trim(coalesce(p.ProcessDate, '')) <> ''"
        "  ORDER BY p.ProcessDate DESC, p.ProcessTime DESC, p.seq DESC LIMIT 1), '') AS Processtime,"
        " coalesce(pc.customername, '') AS Productcompnayname, a.bPrint AS bprint, a.bPrint1 AS bprint1,"
        " a.AcptType AS acpttypecode, coalesce(w.ProductAUID, 0) AS ProductAUID, a.DeliveryNO AS deliveryno,"
        " a.EndDate AS enddate"
        " FROM Acpt a"
        " LEFT JOIN WebPostData w ON w.AUID = a.AUID"
        " LEFT JOIN customer pc ON pc.UID = w.ProductCompanyUID"
        " WHERE a.CustomerUID = ? AND a.AcptDate >= ? AND a.AcptDate <= ?"
        " AND (CASE WHEN a.CancelData + a.ManualCancel <> 0 THEN 1 ELSE 0 END) = ?"
        " AND (? = 0 OR (? = 1 AND trim(coalesce(a.OutDate, '')) = '') OR (? = 2 AND trim(coalesce(a.OutDate, '')) <> ''))"
        " AND (? = '' OR instr(a.UserMemo, ?) > 0 OR instr(a.UserMemo, ?) > 0)"
        " AND (? = '' OR a.OrderType = ?)"
        " ORDER BY a.AUID DESC, w.UID",
        {text(kNotShipped), integer(customer ? customer->uid : -1), text(from), text(to), integer(cancelled ? 1 : 0),
         integer(status), integer(status), integer(status), text(search), text(search), text(encodeFreeText(search)),
         text(kind), text(kind)}));
}

// @Kind 1 returns only the order's uploaded files, in uid order, and stops there. Any other value
// returns the detail lines ordered by UID.
void acptSelectOneSub(ProcedureContext &ctx)
{
    const int64_t auid = ctx.arg(0).toInt();
    if (ctx.arg(1).toInt() == 1) {
        ctx.addResultSet(ctx.query(
            "SELECT OrgfileName AS Orgfilename, FileName AS filename FROM AcptFile WHERE AUID = ? ORDER BY uid",
            {integer(auid)}));
        return;
    }
    ctx.addResultSet(ctx.query(
        "SELECT d.CategoryB AS CategoryB, d.CategoryC AS CategoryC,"
        + std::string(kLineSpecNameSql) + " AS Specname,"
        " d.Qty AS Qty, d.Unitpr AS Unitpr, d.CotQty AS CotQty, d.CotUnitpr AS CotUnitpr, d.Amount AS Amount"
        " FROM AcptDetail d WHERE d.AUID = ? ORDER BY d.UID",
        {integer(auid)}));
}

void orderStatus(ProcedureContext &ctx)
{
    // Cotting and Paper come from the order's lowest-uid file. CategoryA falls back to the order's
    // OrderType when there is no detail line.
    const int64_t auid = ctx.arg(0).toInt();
    // The header repeats on every detail line; an order without lines still gives one row.
    ctx.addResultSet(ctx.query(
        "SELECT coalesce(f.Cotting, '') AS Cotting, coalesce(f.Paper, '') AS Paper,"
        " CASE WHEN d.CategoryA = ? THEN 1 ELSE 0 END AS Kind, coalesce(d.CategoryA, a.OrderType) AS CategoryA,"
        " a.CancelData AS CancelData, a.ManualCancel AS ManualCancel, coalesce(c.customername, '') AS Customername,"
        " a.AcptID AS Adscode, a.Aserial AS Aserial, a.SendDate AS Senddate, a.UserMemo AS Usermemo,"
        " coalesce(c.Tel, '') AS tel, coalesce(a.EstimateDate, '') AS EstimateDate, a.NeedTime AS NeedTime,"
        " a.Doc AS Doc, a.workmemo AS workmemo,"
        + std::string(kLineSpecNameSql) + " AS Specname,"
        " coalesce(d.Qty, 0) AS Qty, coalesce(d.CotKind, '') AS CotKind, coalesce(d.CategoryB, '') AS CategoryB,"
        " coalesce(d.CategoryC, '') AS CategoryC"
        " FROM Acpt a"
        " LEFT JOIN customer c ON c.UID = a.CustomerUID"
        " LEFT JOIN AcptFile f ON f.uid = (SELECT min(uid) FROM AcptFile WHERE AUID = a.AUID)"
        " LEFT JOIN AcptDetail d ON d.AUID = a.AUID"
        " WHERE a.AUID = ? ORDER BY d.UID",
        {text(kPrintGroup), integer(auid)}));
}

// Both AUID and AcptID must match. A pair that does not match updates no row and raises nothing.
// The print date is the context's current time.
void printingStatus(ProcedureContext &ctx)
{
    // Only the owner's sheet is marked; cancellability is left alone.
    ctx.exec("UPDATE Acpt SET WorksheetPrinted = 1, WorksheetPrintDate = ? WHERE AUID = ? AND AcptID = ?",
             {text(ctx.now()), integer(ctx.arg(0).toInt()), text(ctx.arg(1).toText())});
}

}  // namespace

// Each handler reads its arguments by position, so the parameter lists here must stay in the order
// the handlers use.
void addStatusProcedures(std::vector<ProcedureDef> &defs)
{
    defs.push_back({"ProcessSelect", {inParam("@Process", varcharType(50))}, processSelect});
    defs.push_back({"selectProcessingForClient_20180723",
                    {inParam("@sDate", varcharType(10)), inParam("@eDate", varcharType(10)),
                     inParam("@bCancel", intType()), inParam("@Status", intType()), inParam("@Adscode", charType(7)),
                     inParam("@sText", varcharType(50)), inParam("@Ordertype", varcharType(50))},
                    selectProcessing});
    defs.push_back({"AcptSelectOneSub", {inParam("@AUID", intType()), inParam("@Kind", intType())}, acptSelectOneSub});
    defs.push_back({"orderStatus", {inParam("@AUID", intType())}, orderStatus});
    defs.push_back({"printing_status", {inParam("@AUID", intType()), inParam("@Adscode", varcharType(10))},
                    printingStatus});
}

}  // namespace lab::procs
