// The lab's dbo. scalar functions.
#include "procedures/MoneyModel.h"
#include "procedures/ProcSupport.h"
#include "procedures/ProcedureSets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lab::procs {

namespace {

using Args = std::vector<Value>;

constexpr double kSizeSlack = 1e-9;  // keeps inclusive tolerance bounds inclusive in binary floating point

double tolerance(const Db &db)
{
    // The tolerance is read from the first Companyinfo row and compared against sizes in inches.
    return db.scalar("SELECT Tolerance FROM Companyinfo ORDER BY rowid LIMIT 1").toDouble();
}

// Thin wrappers: each passes its arguments as text to the shared money and point model. The
// trailing string parameter goes unused.
Value curAmount(sqlite3 *db, const Args &a, const std::string &)
{
    return integer(balanceThrough(Db(db), a[0].toText(), a[1].toText()));
}

Value overdueAmount(sqlite3 *db, const Args &a, const std::string &)
{
    return integer(unpaidOlderThan(Db(db), a[0].toText(), a[1].toText(), a[2].toText()));
}

Value carriedAmount(sqlite3 *db, const Args &a, const std::string &)
{
    return integer(balanceBefore(Db(db), a[0].toText(), a[1].toText()));
}

Value curPoint(sqlite3 *db, const Args &a, const std::string &)
{
    const std::string uid = a[0].toText();  // the customer UID, sent as text
    // A customer UID that is not an integer yields 0 points.
    return integer(isInteger(uid) ? pointBalance(Db(db), a[0].toInt()) : 0);
}

Value carriedPoint(sqlite3 *db, const Args &a, const std::string &)
{
    const Db runner(db);
    const auto customer = customerByCode(runner, a[0].toText());
    // Point balance as of the date in arg 1; an unknown customer code yields 0.
    return integer(customer ? pointBalance(runner, customer->uid, a[1].toText()) : 0);
}

// Working days after the start date (Saturdays and Sundays skipped); an order placed at
// 14:00 or later counts from the next working day.
Value estimateTime(sqlite3 *, const Args &a, const std::string &)
{
    constexpr int kCutOffHour = 14;
    const std::string start = a[0].toText();
    const auto day = dayNumber(start);
    // A start text that is not a date yields SQL NULL.
    if (!day)
        return Value::null();
    int64_t remaining = std::max<int64_t>(0, a[1].toInt());
    // The hour is read from characters 11 and 12 of "yyyy-mm-dd hh:...". Example: Friday 15:00
    // with 1 day gives remaining 2; Saturday and Sunday are skipped and Monday and Tuesday count,
    // so the answer is Tuesday. With 0 days before 14:00 the start date itself is returned.
    if (start.size() >= 13 && std::atoi(start.substr(11, 2).c_str()) >= kCutOffHour)
        ++remaining;
    int64_t d = *day;
    while (remaining > 0) {
        ++d;
        const int wd = weekday(d);
        if (wd != 0 && wd != 6)
            --remaining;
    }
    return text(dateText(d));
}

// "code|width|height" of the group's regular size that a photo fits within the tolerance,
// upright or turned, with the size turned to the photo's orientation; "|w|h" of the photo
// itself when none fits.
Value findSize(sqlite3 *db, const Args &a, const std::string &)
{
    const Db runner(db);
    const std::string group = a[0].toText();
    const bool inCm = a[1].toInt() != 0;
    const double dpi = a[4].toDouble();
    // A non-positive DPI would divide by zero below, so it answers with a zero size at once.
    if (dpi <= 0)
        return text("|0|0");
    // Pixels over DPI give inches; for example 1800x1200 at 300 DPI is 6x4.
    const double w = a[2].toDouble() / dpi, h = a[3].toDouble() / dpi;
    const double t = tolerance(runner) + kSizeSlack;
    // In cm mode a cm spec shows its stored centimetres, not a converted-back value, while an inch
    // spec is multiplied by 2.54.
    const auto shown = [&](double inch, double nativeCm, bool specInCm) {
        if (!inCm)
            return numberText(inch, 2);
        return numberText(specInCm ? nativeCm : inch * 2.54, 2);
    };

    const ResultSet specs = runner.query(
        "SELECT SpecCode, Wsize, HSize, SizeUnit FROM CategorySpec WHERE CategoryA = ? AND used = 1 AND NonespecSize = 0"
        " ORDER BY seq, UID",
        {text(group)});
    // Specs are tried in seq, UID order, and the first one that fits either way wins.
    for (const auto &s : specs.rows) {
        const bool specInCm = s[3].toInt() != 0;
        const double nativeW = s[1].toDouble(), nativeH = s[2].toDouble();
        const double sw = specInCm ? cmToInch(nativeW) : nativeW;
        const double sh = specInCm ? cmToInch(nativeH) : nativeH;
        if (std::fabs(w - sw) <= t && std::fabs(h - sh) <= t)
            return text(s[0].toText() + "|" + shown(sw, nativeW, specInCm) + "|" + shown(sh, nativeH, specInCm));
        // A turned match swaps the spec's width and height so the answer follows the photo's
        // orientation.
        if (std::fabs(w - sh) <= t && std::fabs(h - sw) <= t)
            return text(s[0].toText() + "|" + shown(sh, nativeH, specInCm) + "|" + shown(sw, nativeW, specInCm));
    }
    return text("|" + numberText(inCm ? w * 2.54 : w, 2) + "|" + numberText(inCm ? h * 2.54 : h, 2));
}

// "2" when a file of the order is a double-width spread of its page size, else "1".
Value indigoUp(sqlite3 *db, const Args &a, const std::string &)
{
    const Db runner(db);
    const int64_t auid = a[0].toInt();
    const auto page = orderPageSize(runner, auid);
    // An order with no page size is never counted as a spread.
    if (!page)
        return text("1");
    const double t = tolerance(runner) + kSizeSlack;
    const ResultSet files = runner.query(
        "SELECT noneSpecSizeH, noneSpecSizeInchCm FROM AcptFile WHERE AUID = ? ORDER BY uid", {integer(auid)});
    for (const auto &f : files.rows) {
        // The file's width is converted to inches when its unit flag is set, then compared with
        // twice the page width within the tolerance.
        const double width = f[1].toInt() != 0 ? cmToInch(f[0].toDouble()) : f[0].toDouble();
        if (std::fabs(width - 2 * page->width) <= t)
            return text("2");
    }
    return text("1");
}

// A size as folder names show it: "8x10", or for centimetres "3.94x5.91(10x15)".
Value noneSizeToString(sqlite3 *, const Args &a, const std::string &)
{
    // A missing width or height yields SQL NULL.
    if (a[1].isNull() || a[2].isNull())
        return Value::null();
    const double w = a[1].toDouble(), h = a[2].toDouble();
    const std::string plain = numberText(w, 6) + "x" + numberText(h, 6);
    // Unit flag 0 means inches, and the plain form is returned.
    if (a[0].toInt() == 0)
        return text(plain);
    return text(numberText(cmToInch(w), 2) + "x" + numberText(cmToInch(h), 2) + "(" + plain + ")");
}

Value concatenateUpfiles(sqlite3 *db, const Args &a, const std::string &)
{
    // The file names of one upload, joined with commas in UID order; no rows give an empty string.
    const ResultSet rs =
        Db(db).query("SELECT fname FROM uploadTBLSub WHERE PUID = ? ORDER BY UID", {integer(a[0].toInt())});
    std::string joined;
    for (const auto &row : rs.rows) {
        if (!joined.empty())
            joined += ",";
        joined += row[0].toText();
    }
    return text(joined);
}

}  // namespace

// Each entry gives the dbo. name, the argument count, the return type and the handler. The
// handlers index their arguments up to that count.
void addLabFunctions(std::vector<FunctionDef> &defs)
{
    defs.push_back({"fncurAmountForClient", 2, intType(), curAmount});
    defs.push_back({"FNRamountChk", 3, intType(), overdueAmount});
    defs.push_back({"FNPreAmount", 2, intType(), carriedAmount});
    defs.push_back({"fncurPointForClient", 1, intType(), curPoint});
    defs.push_back({"FNPrepoint", 2, intType(), carriedPoint});
    defs.push_back({"FNEstimateTime", 2, charType(10), estimateTime});
    defs.push_back({"FNFindSize_Category_new", 5, varcharType(100), findSize});
    defs.push_back({"FNGetIndigoUP", 1, varcharType(10), indigoUp});
    defs.push_back({"Fnnonesizetostring", 3, varcharType(50), noneSizeToString});
    defs.push_back({"ConcatenateColsUpfile", 1, varcharType(4000), concatenateUpfiles});
}

}  // namespace lab::procs
