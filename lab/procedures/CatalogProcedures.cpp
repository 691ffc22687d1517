// Product groups, per-group size look-ups, print prices and favourites.
#include "procedures/ProcSupport.h"
#include "procedures/ProcedureSets.h"

#include <cmath>
#include <limits>

namespace lab::procs {

namespace {

// CategoryA value of the print group; the size look-ups and print pricing below read only this
// group's rows.
const char *const kPrintGroup = "출력";
const char *const kCoatingGroup = "코팅";
// Coating value meaning no coating; subUnitpriceSplit prices it at 0, as it does an empty coating.
const char *const kNone = "<없음>";

// Returns top-level group rows, where CategoryB, C and D are empty and the row is visible. The NOT
// EXISTS keeps one row per CategoryA, the one with the lowest UID. The EXISTS keeps only groups
// that the customer in arg 0 has a CustomerViewCategoryDetail row for.
void getCategoryProperty(ProcedureContext &ctx)
{
    // Group rows the customer may see, in tab order.
    ctx.addResultSet(ctx.query(
        "SELECT c.CategoryA AS CategoryA, c.OnlyPrint AS OnlyPrint, c.EditNeedTime AS EditNeedtime,"
        " c.NoneAmountOrder AS NoneAmountOrder, c.noVisibleA AS noVisibleA, c.ImageBoard AS ImageBoard,"
        " c.ImageTrans AS ImageTrans, c.NeedTime AS NeedTime"
        " FROM Category c"
        " WHERE c.CategoryB = '' AND c.CategoryC = '' AND c.CategoryD = '' AND c.noVisibleA = 0"
        " AND NOT EXISTS (SELECT 1 FROM Category e WHERE e.CategoryA = c.CategoryA AND e.CategoryB = ''"
        "  AND e.CategoryC = '' AND e.CategoryD = '' AND e.UID < c.UID)"
        " AND EXISTS (SELECT 1 FROM CustomerViewCategoryDetail v WHERE v.CustomerUID = ? AND v.CategoryA = c.CategoryA)"
        " ORDER BY c.seqa, c.UID",
        {integer(ctx.arg(0).toInt())}));
}

void getCategorySpecItemAll(ProcedureContext &ctx)
{
    const std::string group = ctx.arg(0).toText();
    const std::string value = ctx.arg(1).toText();
    // Only spec rows with both used and tmpused set and a non-empty CategoryB. An empty arg 1
    // makes (? = '') true and matches every CategoryC; any other value matches that CategoryC
    // only. Rows come in seq order, with UID breaking ties.
    const ResultSet specs = ctx.query(
        "SELECT CategoryB, SpecName, Wsize, HSize, SizeUnit FROM CategorySpec"
        " WHERE CategoryA = ? AND CategoryB <> '' AND (? = '' OR CategoryC = ?) AND used = 1 AND tmpused = 1"
        " ORDER BY seq, UID",
        {text(group), text(value), text(value)});
    ResultBuilder rb;
    rb.column("SelectSizeCategory", varcharType(50))
        .column("specname", varcharType(50))
        .column("Wsize", floatType())
        .column("HSize", floatType());
    for (const auto &row : specs.rows) {
        double w = row[2].toDouble(), h = row[3].toDouble();
        // Only the cm rows are converted; rows already in inches pass through unchanged.
        if (row[4].toInt() != 0) {  // cm, shown in inch as the catalog look-ups do
            w = truncateTo(cmToInch(w), 1);
            h = truncateTo(cmToInch(h), 1);
        }
        rb.row({row[0], row[1], real(w), real(h)});
    }
    ctx.addResultSet(rb.take());
}

// Price of one option row of a group for one customer and one size column; nullopt when the
// table, the row, the column or the cell is missing.
std::optional<int64_t> storedPrice(const Db &db, const std::string &group, const std::string &kind,
                                   const std::optional<std::string> &value, int64_t customerUid, int64_t newUid)
{
    // The per-group price table is named after the lowest UID among the group's Category rows.
    // min() over no rows is NULL, so an unknown group gives nullopt here.
    const Value table = db.scalar("SELECT min(UID) FROM Category WHERE CategoryA = ?", {text(group)});
    if (table.isNull())
        return std::nullopt;
    // With a value, the option row must match both the kind (CategoryB) and the value (CategoryC).
    // Without one, as for coating, the kind alone is enough. The lowest UID wins either way.
    const Value row = value
        ? db.scalar("SELECT UID FROM Category WHERE CategoryA = ? AND CategoryB = ? AND CategoryC = ? ORDER BY UID LIMIT 1",
                    {text(group), text(kind), text(*value)})
        : db.scalar("SELECT UID FROM Category WHERE CategoryA = ? AND CategoryB = ? ORDER BY UID LIMIT 1",
                    {text(group), text(kind)});
    if (row.isNull())
        return std::nullopt;
    // Identifiers cannot be bound; both names are built from integers read from the catalog.
    const std::string tableName = "CategoryUnitprice_" + std::to_string(table.toInt());
    const std::string columnName = "P_" + std::to_string(newUid);
    // Checking for the table and the size column first makes a missing one give nullopt instead of
    // a failing SQL statement.
    if (!db.hasTable(tableName) || !db.hasColumn(tableName, columnName))
        return std::nullopt;
    // (Kind <> '') is 0 for an empty Kind, so the customer's row with an empty Kind is preferred,
    // then the earliest inserted row.
    const Value price = db.scalar("SELECT [" + columnName + "] FROM " + tableName +
                                      " WHERE categoryUID = ? AND customerUID = ? ORDER BY (Kind <> ''), rowid LIMIT 1",
                                  {row, integer(customerUid)});
    if (price.isNull())
        return std::nullopt;
    return price.toInt();
}

// A print size in inches. newUid selects the P_<newUid> price column. free marks a NonespecSize
// row, which is priced from the photo's measured size.
struct PrintSize {
    int64_t newUid = 0;
    double widthInch = 0;
    double heightInch = 0;
    bool free = false;
};

std::optional<PrintSize> printSizeOfCode(const Db &db, const std::string &code)
{
    // Takes the first print-group spec with that SpecCode in seq, UID order. A cm row is converted
    // so callers always get inches.
    const ResultSet rs = db.query(
        "SELECT newUID, Wsize, HSize, SizeUnit, NonespecSize FROM CategorySpec WHERE CategoryA = ? AND SpecCode = ?"
        " ORDER BY seq, UID LIMIT 1",
        {text(kPrintGroup), text(code)});
    if (rs.rows.empty())
        return std::nullopt;
    const auto &r = rs.rows[0];
    const bool cm = r[3].toInt() != 0;
    return PrintSize{r[0].toInt(), cm ? cmToInch(r[1].toDouble()) : r[1].toDouble(),
                     cm ? cmToInch(r[2].toDouble()) : r[2].toDouble(), r[4].toInt() != 0};
}

// The smallest regular print size that holds a free size, upright or turned.
std::optional<PrintSize> smallestCoveringSize(const Db &db, double widthInch, double heightInch)
{
    // With this slack, a size that equals the free size only up to floating-point error still
    // counts as holding it.
    constexpr double kSlack = 1e-6;
    const ResultSet rs = db.query(
        "SELECT newUID, Wsize, HSize, SizeUnit FROM CategorySpec WHERE CategoryA = ? AND used = 1 AND NonespecSize = 0"
        " ORDER BY seq, UID",
        {text(kPrintGroup)});
    std::optional<PrintSize> best;
    // best stays nullopt when no regular size holds the free size; subUnitpriceSplit then answers
    // 0_0_0.
    double bestArea = std::numeric_limits<double>::max();
    for (const auto &r : rs.rows) {
        const bool cm = r[3].toInt() != 0;
        const double w = cm ? cmToInch(r[1].toDouble()) : r[1].toDouble();
        const double h = cm ? cmToInch(r[2].toDouble()) : r[2].toDouble();
        const bool upright = w + kSlack >= widthInch && h + kSlack >= heightInch;
        const bool turned = w + kSlack >= heightInch && h + kSlack >= widthInch;
        // Example: with regular rows of 4x6, 5x7 and 8x10 inch and a 5x6.5 free size, 4x6 fails
        // both ways, 5x7 holds it upright with area 35, and 8x10 holds it but with area 80, so 5x7
        // is chosen. The strict < keeps the earlier row in seq order when two areas are equal.
        if ((upright || turned) && w * h < bestArea) {
            bestArea = w * h;
            best = PrintSize{r[0].toInt(), w, h, false};
        }
    }
    return best;
}

// Answers in output parameter 11 with "print_coat_edit" prices for one customer code and print
// size. Arguments 2, 6 and 7 are declared but never read.
void subUnitpriceSplit(ProcedureContext &ctx)
{
    const Db db(ctx.db());
    const std::string adscode = ctx.arg(0).toText();
    const std::string coating = ctx.arg(1).toText();
    const std::string specCode = ctx.arg(3).toText();
    const std::string paperType = ctx.arg(4).toText();
    const std::string paperCode = ctx.arg(5).toText();
    const double freeH = ctx.arg(8).toDouble();
    const double freeV = ctx.arg(9).toDouble();
    const bool freeInCm = ctx.arg(10).toInt() != 0;

    // Each return path goes through answer, so the output parameter is always set, to 0_0_0 when
    // pricing is impossible.
    const auto answer = [&](int64_t print, int64_t coat, int64_t edit) {
        ctx.setOutput(11, text(std::to_string(print) + "_" + std::to_string(coat) + "_" + std::to_string(edit)));
    };

    const auto customer = customerByCode(db, adscode);
    // An empty or unknown spec code leaves size empty, which leads to 0_0_0.
    std::optional<PrintSize> size = specCode.empty() ? std::nullopt : printSizeOfCode(db, specCode);
    // Only the free size is priced by its width and height; a regular size keeps its own
    // price whatever the photo's measured size.
    if (size && size->free && freeH != 0 && freeV != 0)
        size = smallestCoveringSize(db, freeInCm ? cmToInch(freeH) : freeH, freeInCm ? cmToInch(freeV) : freeV);
    if (!customer || !size) {
        answer(0, 0, 0);
        return;
    }

    // A customer without a price of its own pays the area's price.
    const auto areaBase = customerByCode(db, customer->areacode + "0000");
    // The customer's own price comes first, then the area base's price (skipped when the base is
    // this same customer), else 0. Each lookup uses the size's newUid column.
    const auto priceOf = [&](const std::string &group, const std::string &kind,
                             const std::optional<std::string> &value) -> int64_t {
        if (auto p = storedPrice(db, group, kind, value, customer->uid, size->newUid))
            return *p;
        if (areaBase && areaBase->uid != customer->uid)
            if (auto p = storedPrice(db, group, kind, value, areaBase->uid, size->newUid))
                return *p;
        return 0;
    };

    const int64_t print = priceOf(kPrintGroup, paperType, paperCode);
    // A coating price is looked up by kind alone, with no CategoryC value.
    const int64_t coat = (coating.empty() || coating == kNone) ? 0 : priceOf(kCoatingGroup, coating, std::nullopt);
    answer(print, coat, 0);  // the lab offers no editing service
}

void favoriteSize(ProcedureContext &ctx)
{
    const std::string customer = ctx.arg(0).toText();  // the customer UID as text
    // A non-numeric customer text binds -1 instead of the converted value.
    const int64_t uid = isInteger(customer) ? ctx.arg(0).toInt() : -1;
    // Lists the customer's favourites of one order type, newest favourite UID first, each with the
    // order's first AcptSub item, or '' when it has none.
    ctx.addResultSet(ctx.query(
        "SELECT f.Title AS Title, coalesce((SELECT s.Item FROM AcptSub s WHERE s.AUID = f.AUID ORDER BY s.uid LIMIT 1), '')"
        " AS Item, f.UID AS UID, f.AUID AS AUID"
        " FROM FavoriteTBL f INNER JOIN Acpt a ON a.AUID = f.AUID"
        " WHERE f.CustomerUID = ? AND a.OrderType = ? ORDER BY f.UID DESC",
        {integer(uid), text(ctx.arg(1).toText())}));
}

void updateFavorite(ProcedureContext &ctx)
{
    const int64_t auid = ctx.arg(0).toInt();
    // Flag 0 deletes every favourite row for the order. Any other flag adds one, titled with the
    // current time and owned by the order's customer.
    if (ctx.arg(1).toInt() == 0) {
        ctx.exec("DELETE FROM FavoriteTBL WHERE AUID = ?", {integer(auid)});
        return;
    }
    // The NOT EXISTS keeps at most one favourite per order. An AUID with no Acpt row inserts
    // nothing.
    ctx.exec("INSERT INTO FavoriteTBL (CustomerUID, Title, AUID)"
             " SELECT a.CustomerUID, ?, a.AUID FROM Acpt a"
             " WHERE a.AUID = ? AND NOT EXISTS (SELECT 1 FROM FavoriteTBL f WHERE f.AUID = a.AUID)",
             {text(ctx.now()), integer(auid)});
}

}  // namespace

// Handlers read arguments by position in these lists. For example, arg(8) is @NoneSpecsizeH and
// output 11 is @sRetUnitpr, so reordering a list means changing the matching handler.
void addCatalogProcedures(std::vector<ProcedureDef> &defs)
{
    defs.push_back({"getCategoryProperty", {inParam("@CustomerUID", intType())}, getCategoryProperty});
    defs.push_back({"getCategorySpecItemAll",
                    {inParam("@CategoryA", varcharType(50)), inParam("@CategoryC", varcharType(50))},
                    getCategorySpecItemAll});
    defs.push_back({"Sub_Unitprice_Split",
                    {inParam("@Adscode", varcharType(10)), inParam("@Cotting", varcharType(50)),
                     inParam("@Edit", varcharType(50)), inParam("@Speccode", varcharType(50)),
                     inParam("@Papertype", varcharType(50)), inParam("@Papercode", varcharType(50)),
                     inParam("@CategoryB", varcharType(50)), inParam("@CategoryC", varcharType(50)),
                     inParam("@NoneSpecsizeH", floatType()), inParam("@NoneSpecsizeV", floatType()),
                     inParam("@NoneSpecsizeInchCm", tinyintType()), outParam("@sRetUnitpr", varcharType(100))},
                    subUnitpriceSplit});
    defs.push_back({"FavoriteSize_new",
                    {inParam("@Adscodde", varcharType(10)), inParam("@OrderType", varcharType(50))},
                    favoriteSize});
    defs.push_back({"UpdateFavorite", {inParam("@AUID", intType()), inParam("@Flag", intType())}, updateFavorite});
}

}  // namespace lab::procs
