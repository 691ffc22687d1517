/*
 * Implements the shared helpers declared in ProcSupport.h on a raw SQLite handle. Db prepares each
 * statement, binds Values by position, steps it to completion and turns any SQLite failure into a
 * SqlError carrying the failing SQL; query also reports column types guessed from their
 * declarations. The other helpers hold no state: parameter and column declarations, result
 * building with kind coercion, rounding and number texts, civil-date arithmetic on day numbers
 * counted from 1970-01-01, customer lookups, and parsing of comma lists and free text.
 */
#include "procedures/ProcSupport.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace lab::procs {

namespace {

// Joins SQLite's current error text for the handle with the SQL that failed, so the statement
// shows in the raised error.
SqlError sqliteError(sqlite3 *db, const std::string &sql)
{
    SqlError e;
    e.number = 50000;
    e.message = std::string(sqlite3_errmsg(db)) + " [" + sql + "]";
    return e;
}

// Owns one prepared statement; the destructor finalizes it even when prepare, bind or step throws,
// and finalizing a null statement does nothing.
struct Statement {
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Binds are positional and 1-based: binds[0] fills the first '?'. More values than placeholders
// makes a bind call fail and throw; placeholders left unbound stay NULL.
void prepare(sqlite3 *db, const std::string &sql, const std::vector<Value> &binds, Statement &st)
{
    if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st.stmt, nullptr) != SQLITE_OK)
        throw sqliteError(db, sql);
    for (size_t i = 0; i < binds.size(); ++i) {
        const Value &v = binds[i];
        const int index = static_cast<int>(i + 1);
        int rc = SQLITE_OK;
        switch (v.kind) {
        case Value::Kind::Null: rc = sqlite3_bind_null(st.stmt, index); break;
        case Value::Kind::Int: rc = sqlite3_bind_int64(st.stmt, index, v.i); break;
        case Value::Kind::Real: rc = sqlite3_bind_double(st.stmt, index, v.r); break;
        case Value::Kind::Text:
            // SQLITE_TRANSIENT makes SQLite copy the text, so the Value need not outlive the
            // statement; passing the size keeps any embedded NUL bytes.
            rc = sqlite3_bind_text(st.stmt, index, v.s.c_str(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
            break;
        }
        if (rc != SQLITE_OK)
            throw sqliteError(db, sql);
    }
}

// Maps the storage class of the current row's column to a Value; a BLOB falls to the default
// branch and comes back as text of its bytes, and a null text pointer becomes an empty string.
Value columnValue(sqlite3_stmt *stmt, int col)
{
    switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_column_int64(stmt, col));
    case SQLITE_FLOAT: return Value::real(sqlite3_column_double(stmt, col));
    case SQLITE_NULL: return Value::null();
    default: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
        return Value::text(p ? std::string(p, sqlite3_column_bytes(stmt, col)) : std::string());
    }
    }
}

// bigint is tested first, as a prefix, because it also contains int: BIGINT gives bigint, while
// INTEGER, TINYINT or SMALLINT give int. DECIMAL and expression columns without a declaration fall
// through to varchar(0).
ColumnType columnTypeOf(sqlite3_stmt *stmt, int col)
{
    const char *decl = sqlite3_column_decltype(stmt, col);
    if (!decl)
        return varcharType(0);
    std::string d(decl);
    std::transform(d.begin(), d.end(), d.begin(), [](unsigned char c) { return std::tolower(c); });
    if (d.rfind("bigint", 0) == 0) return bigintType();
    if (d.find("int") != std::string::npos) return intType();
    if (d.find("float") != std::string::npos || d.find("real") != std::string::npos
        || d.find("numeric") != std::string::npos || d.find("double") != std::string::npos)
        return floatType();
    return varcharType(0);
}

// Compares bytes after tolower, which changes only ASCII letters in the C locale; the size check
// runs first so std::equal never reads past b.
bool equalsIgnoreCase(const std::string &a, const std::string &b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

}  // namespace

// Every column is reported nullable. If the step loop ends with anything other than SQLITE_DONE,
// the rows read so far are discarded and SqlError is thrown.
ResultSet Db::query(const std::string &sql, const std::vector<Value> &binds) const
{
    Statement st;
    prepare(m_db, sql, binds, st);
    ResultSet rs;
    const int n = sqlite3_column_count(st.stmt);
    for (int c = 0; c < n; ++c)
        rs.columns.push_back(Column{sqlite3_column_name(st.stmt, c), columnTypeOf(st.stmt, c), true});
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
        std::vector<Value> row;
        row.reserve(n);
        for (int c = 0; c < n; ++c)
            row.push_back(columnValue(st.stmt, c));
        rs.rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE)
        throw sqliteError(m_db, sql);
    return rs;
}

Value Db::scalar(const std::string &sql, const std::vector<Value> &binds) const
{
    ResultSet rs = query(sql, binds);
    if (rs.rows.empty() || rs.rows[0].empty())
        return Value::null();
    return rs.rows[0][0];
}

// Steps through and discards any rows the statement returns, then reports sqlite3_changes, the
// count for the most recent INSERT, UPDATE or DELETE on the handle.
int64_t Db::exec(const std::string &sql, const std::vector<Value> &binds) const
{
    Statement st;
    prepare(m_db, sql, binds, st);
    int rc;
    while ((rc = sqlite3_step(st.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        throw sqliteError(m_db, sql);
    return sqlite3_changes(m_db);
}

int64_t Db::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

// A table that does not exist yields no rows and so false.
bool Db::hasColumn(const std::string &table, const std::string &column) const
{
    // pragma_table_info takes the table name as a bound value
    const ResultSet rs = query("SELECT name FROM pragma_table_info(?)", {Value::text(table)});
    for (const auto &row : rs.rows)
        if (equalsIgnoreCase(row[0].toText(), column))
            return true;
    return false;
}

bool Db::hasTable(const std::string &table) const
{
    return !scalar("SELECT name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE",
                   {Value::text(table)})
                .isNull();
}

ColumnType intType() { return ColumnType{SqlType::Int}; }
ColumnType bigintType() { return ColumnType{SqlType::BigInt}; }
ColumnType tinyintType() { return ColumnType{SqlType::TinyInt}; }
ColumnType floatType() { return ColumnType{SqlType::Float}; }
ColumnType varcharType(int length) { return ColumnType{SqlType::VarChar, length}; }
ColumnType charType(int length) { return ColumnType{SqlType::Char, length}; }

Param inParam(const std::string &name, ColumnType type)
{
    return Param{name, type, false, Value::null()};
}

Param outParam(const std::string &name, ColumnType type)
{
    return Param{name, type, true, Value::null()};
}

// Reads parameters first to last inclusive but stops at the end of the declared list, so a range
// past it yields fewer values. A NULL becomes '' for text types, 0.0 for Float, Real and Numeric,
// and integer 0 for any other type.
std::vector<Value> inputs(ProcedureContext &ctx, size_t first, size_t last)
{
    std::vector<Value> values;
    for (size_t i = first; i <= last && i < ctx.params().size(); ++i) {
        const Param &p = ctx.params()[i];
        if (!p.value.isNull())
            values.push_back(p.value);
        else if (p.type.isText())
            values.push_back(Value::text(""));
        else if (p.type.type == SqlType::Float || p.type.type == SqlType::Real || p.type.type == SqlType::Numeric)
            values.push_back(Value::real(0));
        else
            values.push_back(Value::integer(0));
    }
    return values;
}

void append(std::vector<Value> &to, const std::vector<Value> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

ResultBuilder &ResultBuilder::column(const std::string &name, ColumnType type, bool nullable)
{
    m_set.columns.push_back(Column{name, type, nullable});
    return *this;
}

// Values beyond the declared columns are dropped and missing ones are filled with
// default-constructed Values before coercion. Integer-family columns round a real with llround,
// halves away from zero (2.5 becomes 3), unlike roundHalfEven.
ResultBuilder &ResultBuilder::row(std::vector<Value> values)
{
    values.resize(m_set.columns.size());
    for (size_t c = 0; c < values.size(); ++c) {
        Value &v = values[c];
        if (v.isNull())
            continue;
        switch (m_set.columns[c].type.type) {
        case SqlType::Int:
        case SqlType::BigInt:
        case SqlType::TinyInt:
        case SqlType::SmallInt:
        case SqlType::Bit:
            if (v.kind != Value::Kind::Int)
                v = Value::integer(v.kind == Value::Kind::Real ? static_cast<int64_t>(std::llround(v.r)) : v.toInt());
            break;
        case SqlType::Float:
        case SqlType::Real:
        case SqlType::Numeric:
            if (v.kind != Value::Kind::Real)
                v = Value::real(v.toDouble());
            break;
        default:
            if (v.kind != Value::Kind::Text)
                v = Value::text(v.toText());
            break;
        }
    }
    m_set.rows.push_back(std::move(values));
    return *this;
}

// The first column whose name matches wins; an unknown name or a row index out of range throws
// std::out_of_range.
const Value &field(const ResultSet &rs, size_t row, const std::string &name)
{
    for (size_t c = 0; c < rs.columns.size(); ++c)
        if (equalsIgnoreCase(rs.columns[c].name, name))
            return rs.rows.at(row).at(c);
    throw std::out_of_range("no column " + name);
}

// Accepts optional spaces, one sign, at least one digit, then optional spaces: " -12 " passes,
// while "", "-", "1 2" and "1.0" fail.
bool isInteger(const std::string &s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        ++i;
    const size_t digits = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    const size_t end = i;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return end > digits && i == s.size();
}

int64_t roundHalfEven(double v)
{
    return static_cast<int64_t>(std::nearbyint(v));  // default rounding mode: halves to even
}

// Example with 3.935 and 2 decimals: 393.4999… times 1e6 rounds to 393500000, back to 393.5, which
// nearbyint takes to the even 394, giving 3.94.
double roundHalfEvenTo(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // the scaled value is first cleaned of binary noise (3.935 is 393.49999… otherwise)
    const double scaled = std::round(v * scale * 1e6) / 1e6;
    return std::nearbyint(scaled) / scale;
}

double truncateTo(double v, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The 1e-9 nudge away from zero keeps a product such as 82.99999… from truncating a whole step
    // down. Example: 21 cm is 8.2677 inches, and 82.677 truncates to 82, giving 8.2.
    return std::trunc(v * scale + (v >= 0 ? 1e-9 : -1e-9)) / scale;
}

// Formats maxDecimals places after half-even rounding, then strips trailing zeros and a bare point
// only when a point is present: 4.00 becomes 4, 5.980 becomes 5.98. A value that rounds to
// negative zero prints as -0 and is turned into 0.
std::string numberText(double v, int maxDecimals)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", maxDecimals, roundHalfEvenTo(v, maxDecimals));
    std::string s(buf);
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

double cmToInch(double cm)
{
    return cm / 2.54;
}

namespace {

// Howard Hinnant's civil-calendar conversions.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years start in March here, so January and February count in the year before. Example:
    // 1970-01-01 gives year 1969, era 4, year of era 369, day of year 306 and day of era 135080,
    // and 4 × 146097 + 135080 − 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

// Needs at least ten characters and three numbers read as yyyy-mm-dd, with month 1 to 12 and day 1
// to 31; anything else gives no value.
std::optional<int64_t> dayNumber(const std::string &date)
{
    int y = 0, m = 0, d = 0;
    if (date.size() < 10 || std::sscanf(date.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3)
        return std::nullopt;
    if (m < 1 || m > 12 || d < 1 || d > 31)
        return std::nullopt;
    return daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

// Inverse of daysFromCivil: day 0 yields 1970-01-01, and the year is printed with at least four
// digits.
std::string dateText(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    return buf;
}

int weekday(int64_t z)
{
    // Day 0 gives 4, Thursday in the 0 Sunday numbering; adding 7 before the second modulo keeps
    // days before 1970 in range, so day -1 gives 3.
    return static_cast<int>(((z + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
}

std::string addDays(const std::string &date, int days)
{
    const auto n = dayNumber(date);
    return n ? dateText(*n + days) : date;
}

std::string timeOfDay(const std::string &dateTime)
{
    // Takes the eight characters after the date and its separator; a text shorter than 19
    // characters gives an empty string.
    return dateTime.size() >= 19 ? dateTime.substr(11, 8) : std::string();
}

namespace {

// Reads UID, areacode and customercode from columns 0 to 2 of the first row only.
std::optional<CustomerRef> customerFrom(const ResultSet &rs)
{
    if (rs.rows.empty())
        return std::nullopt;
    CustomerRef c;
    c.uid = rs.rows[0][0].toInt();
    c.areacode = rs.rows[0][1].toText();
    c.customercode = rs.rows[0][2].toText();
    return c;
}

}  // namespace

// Matches the adscode against the trimmed area code and customer code joined together under the
// TSQL collation; when several rows match, the lowest UID is returned.
std::optional<CustomerRef> customerByCode(const Db &db, const std::string &adscode)
{
    return customerFrom(db.query(
        "SELECT UID, trim(areacode), trim(customercode) FROM customer"
        " WHERE (trim(areacode) || trim(customercode)) COLLATE TSQL = ? ORDER BY UID LIMIT 1",
        {Value::text(adscode)}));
}

std::optional<CustomerRef> customerByUid(const Db &db, int64_t uid)
{
    return customerFrom(db.query(
        "SELECT UID, trim(areacode), trim(customercode) FROM customer WHERE UID = ?", {Value::integer(uid)}));
}

// A spec with the line's Speccode in the same CategoryA is tried first, then any spec with that
// code, each taking the lowest UID; an empty Speccode or no match gives ''.
const char *const kLineSpecNameSql =
    "coalesce((SELECT s.SpecName FROM CategorySpec s WHERE s.SpecCode = d.Speccode AND s.CategoryA = d.CategoryA"
    " AND d.Speccode <> '' ORDER BY s.UID LIMIT 1),"
    " (SELECT s.SpecName FROM CategorySpec s WHERE s.SpecCode = d.Speccode AND d.Speccode <> '' ORDER BY s.UID LIMIT 1),"
    " '')";

// Only a CR LF pair becomes _$_; a lone CR or LF is copied as is. Example: it's becomes it_~_s.
std::string encodeFreeText(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"')
            out += "_|_";
        else if (s[i] == '\'')
            out += "_~_";
        else if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += "_$_";
            ++i;
        } else
            out += s[i];
    }
    return out;
}

// Splits on commas, counting an empty item after a trailing comma, and keeps only items isInteger
// accepts: "3, x,,5" yields 3 and 5, and an empty text yields none.
std::vector<int64_t> uidList(const std::string &commaList)
{
    std::vector<int64_t> uids;
    size_t start = 0;
    while (start <= commaList.size()) {
        size_t comma = commaList.find(',', start);
        if (comma == std::string::npos)
            comma = commaList.size();
        const std::string item = commaList.substr(start, comma - start);
        if (isInteger(item))
            uids.push_back(std::strtoll(item.c_str(), nullptr, 10));
        start = comma + 1;
    }
    return uids;
}

}  // namespace lab::procs

namespace lab::procs {

// Uses the first line whose CategoryB is '사이즈', ordered by detail UID then item uid, whose spec
// has a print item with PrintQty -1. SizeUnit 0 returns the stored values unchanged; any other
// unit is taken as centimetres and converted, so 21 by 29.7 becomes 8.2 by 11.6.
std::optional<PageSize> orderPageSize(const Db &db, int64_t auid)
{
    const ResultSet rs = db.query(
        "SELECT c.Wsize, c.HSize, c.SizeUnit FROM AcptDetail d"
        " INNER JOIN CategorySpecItem i ON i.CategorySpecUID = d.SpecUID AND i.PrintQty = -1"
        " INNER JOIN CategorySpec c ON c.UID = i.PrintspecUID"
        " WHERE d.AUID = ? AND d.CategoryB = '사이즈' ORDER BY d.UID, i.uid LIMIT 1",
        {Value::integer(auid)});
    if (rs.rows.empty())
        return std::nullopt;
    const auto &r = rs.rows[0];
    if (r[2].toInt() == 0)
        return PageSize{r[0].toDouble(), r[1].toDouble()};
    return PageSize{truncateTo(cmToInch(r[0].toDouble()), 1), truncateTo(cmToInch(r[1].toDouble()), 1)};
}

}  // namespace lab::procs
