/*
 * Implements the engine on top of SQLite. An Engine opens or seeds a database file in the lab
 * folder and holds the procedure and function catalogs and a translation cache shared by its
 * sessions. Each Session owns one connection, and its SessionState holds the statement cache,
 * variables and transaction counters. Statements are checked out of the cache, bound and stepped,
 * and StatementUse's destructor returns them. SQLite failures are recast by SessionState::error as
 * numbered errors, and procedures run inside an AtomicScope that rolls back unless committed,
 * reaching the database through ProcedureContext.
 */
#include "engine/EngineInternal.h"
#include "procedures/LabCatalog.h"
#include "procedures/PartnerCatalog.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace lab {

namespace {

constexpr int kBusyTimeoutMs = 5000;

// Removes all brackets, keeps the part after the last dot and lower-cases it, so "[Dbo].[GetX]"
// and "db.dbo.getx" share the key "getx". Names that differ only in schema therefore collide in
// one map.
std::string procedureKey(std::string name)
{
    // "[dbo].[Name]", "dbo.Name" and "quillaro.dbo.Name" all name "Name".
    std::string plain;
    for (char c : name)
        if (c != '[' && c != ']')
            plain += c;
    if (size_t dot = plain.rfind('.'); dot != std::string::npos)
        plain = plain.substr(dot + 1);
    return asciiLower(plain);
}

std::string withAt(const std::string &name)
{
    return (!name.empty() && name[0] == '@') ? name : "@" + name;
}

std::string withoutAt(const std::string &name)
{
    return (!name.empty() && name[0] == '@') ? name.substr(1) : name;
}

SqlError makeError(int number, std::string message)
{
    SqlError e;
    e.number = number;
    e.message = std::move(message);
    return e;
}

// Precondition: msg starts with prefix; every caller checks this with startsWith first.
std::string afterPrefix(const std::string &msg, const char *prefix)
{
    return msg.substr(std::strlen(prefix));
}

bool startsWith(const std::string &s, const char *prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// "main.customer.UID" -> table "customer", column "UID"
void splitConstraintTarget(const std::string &target, std::string &table, std::string &column)
{
    // Only the target before the first comma is used, so a multi-column key reports its first
    // column. The table keeps only its last dotted segment. Example: "main.orders.a,
    // main.orders.b" gives table "orders" and column "a".
    std::string first = target.substr(0, target.find(','));
    size_t dot = first.rfind('.');
    column = dot == std::string::npos ? first : first.substr(dot + 1);
    table = dot == std::string::npos ? std::string() : first.substr(0, dot);
    if (size_t d = table.rfind('.'); d != std::string::npos)
        table = table.substr(d + 1);
}

}  // namespace

// Counts characters by skipping UTF-8 continuation bytes of the form 10xxxxxx, so the two-byte "é"
// counts as 1.
size_t utf8Length(const std::string &s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// ---------------------------------------------------------------- values and rows

Value columnValue(sqlite3_stmt *stmt, int index)
{
    // Integers, floats and NULL keep their SQLite kinds. Text and blobs both come back as text of
    // the stored byte length, so embedded zero bytes are kept.
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_column_int64(stmt, index));
    case SQLITE_FLOAT: return Value::real(sqlite3_column_double(stmt, index));
    case SQLITE_NULL: return Value::null();
    default: {
        const unsigned char *t = sqlite3_column_text(stmt, index);
        int n = sqlite3_column_bytes(stmt, index);
        return Value::text(std::string(reinterpret_cast<const char *>(t), static_cast<size_t>(n)));
    }
    }
}

void bindValue(sqlite3_stmt *stmt, int index, const Value &value)
{
    switch (value.kind) {
    case Value::Kind::Null: sqlite3_bind_null(stmt, index); break;
    case Value::Kind::Int: sqlite3_bind_int64(stmt, index, value.i); break;
    case Value::Kind::Real: sqlite3_bind_double(stmt, index, value.r); break;
    case Value::Kind::Text:
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Value may be destroyed before the
        // statement steps.
        sqlite3_bind_text(stmt, index, value.s.data(), static_cast<int>(value.s.size()), SQLITE_TRANSIENT);
        break;
    }
}

// Any text, or nothing but NULLs, gives a VarChar as wide as the longest printed value, and at
// least 1. Otherwise any real gives Float, and otherwise Int, widening to BigInt when a value
// falls outside 32-bit range. Examples: 5 and 3000000000 give BigInt, and 5 with 'x' gives
// VarChar(1).
ColumnType inferColumnType(const ResultSet &rs, size_t column)
{
    bool anyText = false, anyReal = false, anyInt = false, wide = false;
    size_t maxLen = 1;
    for (const auto &row : rs.rows) {
        const Value &v = row[column];
        switch (v.kind) {
        case Value::Kind::Null: break;
        case Value::Kind::Text: anyText = true; break;
        case Value::Kind::Real: anyReal = true; break;
        case Value::Kind::Int:
            anyInt = true;
            if (v.i > INT32_MAX || v.i < INT32_MIN)
                wide = true;
            break;
        }
        if (!v.isNull())
            maxLen = std::max(maxLen, utf8Length(v.toText()));
    }
    ColumnType t;
    if (anyText || (!anyReal && !anyInt)) {
        t.type = SqlType::VarChar;
        t.length = static_cast<int>(maxLen);
    } else if (anyReal) {
        t.type = SqlType::Float;
    } else {
        t.type = wide ? SqlType::BigInt : SqlType::Int;
    }
    return t;
}

namespace {

bool isIntegerType(SqlType t)
{
    return t == SqlType::Int || t == SqlType::BigInt || t == SqlType::SmallInt || t == SqlType::TinyInt
           || t == SqlType::Bit;
}

bool isRealType(SqlType t)
{
    return t == SqlType::Float || t == SqlType::Real || t == SqlType::Numeric;
}

// Brings a value to the kind its column type promises; false when it cannot be done.
bool coerce(Value &v, const ColumnType &type)
{
    if (v.isNull())
        return true;
    if (isIntegerType(type.type)) {
        if (v.kind == Value::Kind::Int)
            return true;
        if (v.kind == Value::Kind::Real) {
            // Truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2.
            v = Value::integer(static_cast<int64_t>(std::trunc(v.r)));
            return true;
        }
        // The text must parse completely as a base-10 integer. "12abc" or empty text fails, which
        // sends the whole column to inference.
        char *end = nullptr;
        long long n = std::strtoll(v.s.c_str(), &end, 10);
        if (v.s.empty() || *end != '\0')
            return false;
        v = Value::integer(n);
        return true;
    }
    if (isRealType(type.type)) {
        if (v.kind == Value::Kind::Real)
            return true;
        if (v.kind == Value::Kind::Int) {
            v = Value::real(static_cast<double>(v.i));
            return true;
        }
        char *end = nullptr;
        double d = std::strtod(v.s.c_str(), &end);
        if (v.s.empty() || *end != '\0')
            return false;
        v = Value::real(d);
        return true;
    }
    // Every other declared type keeps the value as its text form.
    if (v.kind != Value::Kind::Text)
        v = Value::text(v.toText());
    return true;
}

}  // namespace

// For a column with a known type, every row is coerced to that type. If any value refuses, the
// type is replaced by the inferred one and all rows are coerced again. Columns with no known type
// are always inferred.
void normalizeResultSet(ResultSet &rs, const std::vector<bool> &typeKnown)
{
    for (size_t c = 0; c < rs.columns.size(); ++c) {
        bool known = c < typeKnown.size() && typeKnown[c];
        if (known) {
            bool ok = true;
            for (auto &row : rs.rows)
                if (!coerce(row[c], rs.columns[c].type)) {
                    ok = false;
                    break;
                }
            if (ok)
                continue;
        }
        rs.columns[c].type = inferColumnType(rs, c);
        for (auto &row : rs.rows)
            coerce(row[c], rs.columns[c].type);
    }
}

// Column names come from the override list when an entry is set, even to empty, and otherwise from
// SQLite. Types come from forced entries or else from a declared column type, and only those
// columns count as known. All rows are read into memory before normalizing.
ResultSet collectRows(SessionState &state, sqlite3_stmt *stmt, const std::vector<std::optional<ColumnType>> &forced,
                      const std::vector<std::optional<std::string>> &names)
{
    ResultSet rs;
    int n = sqlite3_column_count(stmt);
    std::vector<bool> known(static_cast<size_t>(n), false);
    for (int i = 0; i < n; ++i) {
        Column col;
        size_t ui = static_cast<size_t>(i);
        if (ui < names.size() && names[ui])
            col.name = *names[ui];
        else if (const char *name = sqlite3_column_name(stmt, i))
            col.name = name;
        if (ui < forced.size() && forced[ui]) {
            col.type = *forced[ui];
            known[ui] = true;
        } else if (const char *decl = sqlite3_column_decltype(stmt, i)) {
            col.type = ColumnType::fromDeclaration(decl);
            known[ui] = true;
        }
        rs.columns.push_back(std::move(col));
    }
    for (;;) {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            std::vector<Value> row;
            row.reserve(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                row.push_back(columnValue(stmt, i));
            rs.rows.push_back(std::move(row));
        } else if (rc == SQLITE_DONE) {
            break;
        } else {
            state.fail(rc);
        }
    }
    normalizeResultSet(rs, known);
    return rs;
}

// ---------------------------------------------------------------- conversions

namespace {

std::string trimBlanks(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
        --e;
    return s.substr(b, e - b);
}

// Cuts after n characters, counted by UTF-8 lead bytes, without splitting a multi-byte character.
// Shorter strings come back whole. Example: n = 2 on "aéb" gives "aé".
std::string truncateChars(const std::string &s, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (count == n)
                return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

}  // namespace

// Accepts yyyymmdd, or yyyy-mm-dd with '-', '/' or '.' used as both separators. An optional space
// or T may follow with hh:mi, then :ss, then a fraction of 1 to 7 digits. The fraction is scaled
// to milliseconds by dropping or padding digits, so ".5" gives 500 and ".1234567" gives 123. The
// output always takes the form "yyyy-mm-dd hh:mi:ss.mmm".
bool parseDateTime(const std::string &text, std::string &out)
{
    std::string s = trimBlanks(text);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    auto digits = [&](size_t pos, size_t len, int &v) {
        if (pos + len > s.size())
            return false;
        v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (s[i] < '0' || s[i] > '9')
                return false;
            v = v * 10 + (s[i] - '0');
        }
        return true;
    };
    size_t pos = 0;
    // Eight leading digits are read as one number and split: year = all / 10000, month = all / 100
    // % 100, and day = all % 100.
    if (s.size() >= 8 && digits(0, 8, y) && (s.size() == 8 || s[8] == ' ')) {
        int all = y;
        y = all / 10000;
        mo = all / 100 % 100;
        d = all % 100;
        pos = 8;
    } else if (digits(0, 4, y) && s.size() >= 10 && (s[4] == '-' || s[4] == '/' || s[4] == '.')
               && digits(5, 2, mo) && s[7] == s[4] && digits(8, 2, d)) {
        pos = 10;
    } else {
        return false;
    }
    if (pos < s.size()) {
        if (s[pos] != ' ' && s[pos] != 'T')
            return false;
        ++pos;
        if (!digits(pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' || !digits(pos + 3, 2, mi))
            return false;
        pos += 5;
        if (pos < s.size()) {
            if (s[pos] != ':' || !digits(pos + 1, 2, sec))
                return false;
            pos += 3;
            if (pos < s.size()) {
                if (s[pos] != '.')
                    return false;
                size_t len = s.size() - pos - 1;
                if (len == 0 || len > 7 || !digits(pos + 1, len, ms))
                    return false;
                while (len > 3) {
                    ms /= 10;
                    --len;
                }
                while (len < 3) {
                    ms *= 10;
                    ++len;
                }
            }
        }
    }
    // February allows 29 here, and the leap-year test below rejects it in other years. Years
    // before 1753 are rejected.
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1753 || mo < 1 || mo > 12 || d < 1 || d > days[mo - 1] || h > 23 || mi > 59 || sec > 59)
        return false;
    if (mo == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return false;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, sec, ms);
    out = buf;
    return true;
}

// Raises 245, 241, 8114 or 8115 on failure. Integers truncate reals and parse trimmed text, with
// blank text read as 0. Reals parse trimmed text, where blank text is an error only for numeric,
// and numeric rounds to its scale. Datetime accepts only text that parseDateTime reads. Other
// types become text cut to their length, and forParameter skips the space padding of char and
// nchar.
Value convertToType(const Value &v, const ColumnType &type, bool forParameter)
{
    if (v.isNull())
        return v;
    auto conversionFailed = [&]() -> SqlError {
        if (isIntegerType(type.type))
            return makeError(245, "Conversion failed when converting the varchar value '" + v.s
                                      + "' to data type " + conversionTypeName(type.type) + ".");
        if (type.type == SqlType::DateTime)
            return makeError(241, "Conversion failed when converting date and/or time from character string.");
        return makeError(8114, std::string("Error converting data type varchar to ") + conversionTypeName(type.type) + ".");
    };
    if (isIntegerType(type.type)) {
        int64_t n = 0;
        if (v.kind == Value::Kind::Int) {
            n = v.i;
        } else if (v.kind == Value::Kind::Real) {
            n = static_cast<int64_t>(std::trunc(v.r));
        } else {
            std::string t = trimBlanks(v.s);
            if (t.empty()) {
                n = 0;
            } else {
                char *end = nullptr;
                errno = 0;
                long long parsed = std::strtoll(t.c_str(), &end, 10);
                if (*end != '\0' || errno == ERANGE)
                    throw conversionFailed();
                n = parsed;
            }
        }
        // Bit maps any non-zero value to 1 before any range check, so 5 gives 1. Tinyint from 300,
        // or from -1, raises 8115.
        if (type.type == SqlType::Bit)
            return Value::integer(n != 0 ? 1 : 0);
        int64_t lo = INT32_MIN, hi = INT32_MAX;
        if (type.type == SqlType::BigInt) {
            lo = INT64_MIN;
            hi = INT64_MAX;
        } else if (type.type == SqlType::SmallInt) {
            lo = -32768;
            hi = 32767;
        } else if (type.type == SqlType::TinyInt) {
            lo = 0;
            hi = 255;
        }
        if (n < lo || n > hi)
            throw makeError(8115, std::string("Arithmetic overflow error converting expression to data type ")
                                      + conversionTypeName(type.type) + ".");
        return Value::integer(n);
    }
    if (isRealType(type.type)) {
        double d = 0;
        if (v.kind == Value::Kind::Text) {
            std::string t = trimBlanks(v.s);
            if (t.empty()) {
                if (type.type == SqlType::Numeric)
                    throw conversionFailed();
                d = 0;
            } else {
                char *end = nullptr;
                d = std::strtod(t.c_str(), &end);
                if (*end != '\0' || std::isnan(d) || std::isinf(d))
                    throw conversionFailed();
            }
        } else {
            d = v.toDouble();
        }
        if (type.type == SqlType::Numeric) {
            // Rounds through scaling: 1.25 at scale 1 is round(12.5) / 10 = 1.3, and -1.25 gives
            // -1.3.
            double scale = std::pow(10.0, type.scale);
            d = std::round(d * scale) / scale;   // half away from zero, as SQL Server rounds
        } else if (type.type == SqlType::Real) {
            // Real narrows through float, so the stored double keeps only single precision.
            d = static_cast<float>(d);
        }
        return Value::real(d);
    }
    if (type.type == SqlType::DateTime) {
        std::string out;
        if (v.kind != Value::Kind::Text || !parseDateTime(v.s, out))
            throw conversionFailed();
        return Value::text(out);
    }
    std::string s = v.toText();
    if (type.length > 0) {
        s = truncateChars(s, static_cast<size_t>(type.length));
        // After truncation, char and nchar pad with spaces to the full length, so 'ab' as char(4)
        // becomes "ab  ". Varchar values and parameter conversions are only truncated.
        if (!forParameter && (type.type == SqlType::Char || type.type == SqlType::NChar)) {
            size_t len = utf8Length(s);
            if (len < static_cast<size_t>(type.length))
                s.append(static_cast<size_t>(type.length) - len, ' ');
        }
    }
    return Value::text(s);
}

// ---------------------------------------------------------------- statement cache

StatementCache::~StatementCache()
{
    clear();
}

// Finalizes every cached statement and empties all three indexes. Session's destructor calls it
// before closing the connection.
void StatementCache::clear()
{
    for (auto &entry : m_map)
        sqlite3_finalize(entry.second.stmt);
    m_map.clear();
    m_order.clear();
    m_sqlOf.clear();
}

namespace {

// A prepare failure goes through state.fail. Text holding no statement prepares to a null handle,
// which is reported as syntax error 102.
sqlite3_stmt *prepareText(sqlite3 *db, const std::string &sql, SessionState &state, unsigned flags)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), flags, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        state.fail(rc);
    }
    if (!stmt)
        throw makeError(102, "Incorrect syntax near ''.");
    return stmt;
}

}  // namespace

// A cache of prepared statements keyed by SQL text and ordered by recent use. A hit on a statement
// that is already checked out gets a one-off statement, finalized on release instead of cached. A
// miss prepares with SQLITE_PREPARE_PERSISTENT and then evicts from the back while over capacity.
// Eviction skips statements in use and never reaches the entry just added, so the cache can stay
// above capacity.
StatementUse StatementCache::checkOut(sqlite3 *db, const std::string &sql, SessionState &state)
{
    auto it = m_map.find(sql);
    if (it != m_map.end()) {
        if (it->second.inUse)   // running further up (a function reading while a select steps)
            return StatementUse(prepareText(db, sql, state, 0), nullptr);
        m_order.splice(m_order.begin(), m_order, it->second.position);
        it->second.inUse = true;
        return StatementUse(it->second.stmt, this);
    }
    sqlite3_stmt *stmt = prepareText(db, sql, state, SQLITE_PREPARE_PERSISTENT);
    m_order.push_front(sql);
    Entry entry;
    entry.stmt = stmt;
    entry.inUse = true;
    entry.position = m_order.begin();
    m_map.emplace(sql, entry);
    m_sqlOf.emplace(stmt, sql);
    // drop the least recently used statements that nobody holds
    for (auto victim = std::prev(m_order.end()); m_map.size() > m_capacity && victim != m_order.begin();) {
        auto v = m_map.find(*victim);
        auto prev = std::prev(victim);
        if (v != m_map.end() && !v->second.inUse) {
            sqlite3_finalize(v->second.stmt);
            m_sqlOf.erase(v->second.stmt);
            m_map.erase(v);
            m_order.erase(victim);
        }
        victim = prev;
    }
    return StatementUse(stmt, this);
}

// Marks the statement free again. A one-off statement is not found in the cache and is ignored.
void StatementCache::checkIn(sqlite3_stmt *stmt)
{
    auto it = m_sqlOf.find(stmt);
    if (it == m_sqlOf.end())
        return;
    auto entry = m_map.find(it->second);
    if (entry != m_map.end())
        entry->second.inUse = false;
}

// A one-off statement is finalized. A cached one is reset and its bindings cleared so the next
// checkout starts clean, then it is marked free.
StatementUse::~StatementUse()
{
    if (!m_stmt)
        return;
    if (!m_cache) {
        sqlite3_finalize(m_stmt);
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_cache->checkIn(m_stmt);
}

// ---------------------------------------------------------------- session state

sqlite3 *SessionState::db() const
{
    return session->m_db;
}

Engine &SessionState::engine() const
{
    return session->m_engine;
}

// Binds by position starting at 1. Values beyond the statement's parameter count are dropped, and
// parameters with no value stay NULL.
StatementUse SessionState::prepare(const std::string &sql, const std::vector<Value> &binds)
{
    StatementUse use = cache.checkOut(db(), sql, *this);
    sqlite3_stmt *stmt = use.get();
    int count = sqlite3_bind_parameter_count(stmt);
    for (size_t i = 0; i < binds.size() && static_cast<int>(i) < count; ++i)
        bindValue(stmt, static_cast<int>(i) + 1, binds[i]);
    return use;
}

// An error stored by a lab function wins over SQLite's text and is consumed when taken, so the
// function's own message surfaces. Otherwise SQLite's message is matched by prefix or substring
// and mapped to a numbered error. Busy and locked both become lock time-out 1222, and anything
// unmatched becomes 50000 with SQLite's text.
SqlError SessionState::error(int rc)
{
    if (pendingError) {
        SqlError e = *pendingError;
        pendingError.reset();
        return e;
    }
    std::string msg = sqlite3_errmsg(db());
    int ext = sqlite3_extended_errcode(db());
    // Checks both the code passed in and the connection's extended code, each masked down to its
    // primary code.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED || (ext & 0xff) == SQLITE_BUSY)
        return makeError(1222, "Lock request time out period exceeded.");
    if (startsWith(msg, "no such table: ")) {
        std::string name = afterPrefix(msg, "no such table: ");
        if (startsWith(name, "main."))
            name = name.substr(5);
        return makeError(208, "Invalid object name '" + name + "'.");
    }
    if (startsWith(msg, "no such column: ")) {
        std::string name = afterPrefix(msg, "no such column: ");
        if (size_t dot = name.rfind('.'); dot != std::string::npos) {
            return makeError(207, "Invalid column name '" + name.substr(dot + 1) + "'.");
        }
        return makeError(207, "Invalid column name '" + name + "'.");
    }
    if (startsWith(msg, "ambiguous column name: "))
        return makeError(209, "Ambiguous column name '" + afterPrefix(msg, "ambiguous column name: ") + "'.");
    // Every unique or primary-key failure is reported as primary-key violation 2627, named after
    // the table. Example: "UNIQUE constraint failed: main.orders.id" gives PK_orders.
    if (startsWith(msg, "UNIQUE constraint failed: ") || ext == SQLITE_CONSTRAINT_PRIMARYKEY
        || ext == SQLITE_CONSTRAINT_UNIQUE) {
        std::string table, column;
        size_t colon = msg.find(": ");
        splitConstraintTarget(colon == std::string::npos ? std::string() : msg.substr(colon + 2), table, column);
        return makeError(2627, "Violation of PRIMARY KEY constraint 'PK_" + table
                                   + "'. Cannot insert duplicate key in object 'dbo." + table + "'.");
    }
    if (startsWith(msg, "NOT NULL constraint failed: ")) {
        std::string table, column;
        splitConstraintTarget(afterPrefix(msg, "NOT NULL constraint failed: "), table, column);
        return makeError(515, "Cannot insert the value NULL into column '" + column + "', table 'quillaro.dbo."
                                  + table + "'; column does not allow nulls. INSERT fails.");
    }
    if (startsWith(msg, "no such function: ")) {
        std::string name = afterPrefix(msg, "no such function: ");
        // Lab functions are registered as "dbo_" plus their key, so a missing "dbo_x" is reported
        // under the two-part name dbo.x.
        if (startsWith(asciiLower(name), "dbo_"))
            return makeError(4121, "Cannot find either column \"dbo\" or the user-defined function or aggregate \"dbo."
                                       + name.substr(4) + "\", or the name is ambiguous.");
        return makeError(195, "'" + name + "' is not a recognized built-in function name.");
    }
    if (msg.find("has no column named ") != std::string::npos) {
        size_t p = msg.find("has no column named ");
        // 20 is the length of "has no column named ", so the column name is the rest of the
        // message.
        return makeError(207, "Invalid column name '" + msg.substr(p + 20) + "'.");
    }
    if (msg.find("values were supplied") != std::string::npos || msg.find("values for") != std::string::npos)
        return makeError(213, "Column name or number of supplied values does not match table definition.");
    if (startsWith(msg, "near \"")) {
        // Without a closing quote, end is npos and the rest of the message is used.
        size_t end = msg.find('"', 6);
        return makeError(102, "Incorrect syntax near '" + msg.substr(6, end - 6) + "'.");
    }
    if (msg.find("sub-select returns") != std::string::npos || msg.find("row value misused") != std::string::npos)
        return makeError(116, "Only one expression can be specified in the select list when the subquery is not "
                              "introduced with EXISTS.");
    if (msg == "no tables specified")
        return makeError(263, "Must specify table to select from.");
    if (msg.find("integer overflow") != std::string::npos)
        return makeError(8115, "Arithmetic overflow error converting expression to data type int.");
    if (startsWith(msg, "CHECK constraint failed") || startsWith(msg, "FOREIGN KEY constraint failed"))
        return makeError(547, "The statement conflicted with a constraint.");
    if (msg.find("misuse of aggregate") != std::string::npos)
        return makeError(147, "An aggregate may not appear in the WHERE clause unless it is in a subquery contained "
                              "in a HAVING clause or a select list, and the column being aggregated is an outer "
                              "reference.");
    return makeError(50000, msg);
}

// Runs SQL that returns no rows. SQLite's message buffer is freed here, and fail reads the error
// from the connection instead.
void SessionState::execSimple(const std::string &sql)
{
    char *err = nullptr;
    int rc = sqlite3_exec(db(), sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(rc);
}

// Nullopt until this session has recorded an insert, so :sys_identity binds no identity before
// then.
std::optional<int64_t> SessionState::lastIdentity() const
{
    if (!identityKnown)
        return std::nullopt;
    return session->m_lastIdentity;
}

std::string SessionState::nowWithMillis() const
{
    return session->m_engine.nowWithMillis();
}

// inBatchScope marks an insert made directly by a batch statement, which also sets the batch and
// scope identities. Inserts from procedure code update only the session's last identity.
void SessionState::noteInsert(bool inBatchScope)
{
    int64_t id = sqlite3_last_insert_rowid(db());
    session->m_lastIdentity = id;
    identityKnown = true;
    if (inBatchScope) {
        batchIdentity = id;
        session->m_scopeIdentity = id;
    }
}

// Counters are only ever reset here, never raised. A transaction that SQLite still holds open is
// left as recorded.
void SessionState::syncTransactionState()
{
    if (session->m_tranCount > 0 && sqlite3_get_autocommit(db())) {
        // SQLite rolled the whole transaction back (e.g. on a lock time-out)
        session->m_tranCount = 0;
        session->m_inTransaction = false;
        savepointDepth = 0;
    }
}

// ---------------------------------------------------------------- atomic scope

AtomicScope::AtomicScope(SessionState &state, bool immediate) : m_state(state)
{
    // Inside an open transaction the scope becomes a numbered savepoint (lab_sp1, lab_sp2, …),
    // which can be undone without ending the outer transaction. Otherwise it begins its own
    // transaction, using IMMEDIATE when the caller wants the write lock at once.
    if (!sqlite3_get_autocommit(state.db())) {
        m_savepoint = "lab_sp" + std::to_string(++state.savepointDepth);
        state.execSimple("SAVEPOINT " + m_savepoint);
    } else {
        state.execSimple(immediate ? "BEGIN IMMEDIATE" : "BEGIN");
    }
    m_open = true;
}

// When destroyed without commit, it rolls back its transaction, or rolls back to and releases its
// savepoint, but only if SQLite still has a transaction open. The savepoint depth is decremented
// in the savepoint case either way.
AtomicScope::~AtomicScope()
{
    if (!m_open)
        return;
    sqlite3 *db = m_state.db();
    if (m_savepoint.empty()) {
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        if (!sqlite3_get_autocommit(db)) {
            sqlite3_exec(db, ("ROLLBACK TO " + m_savepoint).c_str(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, ("RELEASE " + m_savepoint).c_str(), nullptr, nullptr, nullptr);
        }
        --m_state.savepointDepth;
        m_state.syncTransactionState();
    }
}

// A failing COMMIT or RELEASE throws before m_open is cleared, so the destructor then rolls back
// and restores the depth.
void AtomicScope::commit()
{
    if (m_savepoint.empty()) {
        m_state.execSimple("COMMIT");
    } else {
        m_state.execSimple("RELEASE " + m_savepoint);
        --m_state.savepointDepth;
    }
    m_open = false;
}

// ---------------------------------------------------------------- translation cache

std::shared_ptr<const TranslatedBatch> EngineCache::find(const std::string &text)
{
    // Locked because all sessions of one engine share this cache. A hit moves the text to the
    // front of the recency order.
    std::lock_guard lock(mutex);
    auto it = map.find(text);
    if (it == map.end())
        return nullptr;
    order.splice(order.begin(), order, it->second.second);
    return it->second.first;
}

// A text already stored keeps its first translation. Eviction drops the oldest entries past
// capacity; a batch still being run survives through its shared pointer.
void EngineCache::store(const std::string &text, std::shared_ptr<const TranslatedBatch> batch)
{
    std::lock_guard lock(mutex);
    if (map.count(text))
        return;
    order.push_front(text);
    map.emplace(text, std::make_pair(std::move(batch), order.begin()));
    while (map.size() > capacity) {
        map.erase(order.back());
        order.pop_back();
    }
}

// ---------------------------------------------------------------- engine

Engine::~Engine() = default;

// Creates the folder, checks that a fixed clock parses, and picks the lab or a partner database by
// name, which decides the file and catalog. A setup session then switches the file to WAL. With
// seedWhenEmpty, a database with no tables gets its schema and rows, dated by the engine's clock.
std::unique_ptr<Engine> Engine::open(const Options &options, std::string *error)
{
    auto fail = [&](const std::string &message) -> std::unique_ptr<Engine> {
        if (error)
            *error = message;
        return nullptr;
    };
    if (options.root.empty())
        return fail("no lab folder given");
    std::error_code ec;
    std::filesystem::create_directories(options.root, ec);
    if (ec)
        return fail("cannot create " + options.root + ": " + ec.message());

    if (!options.fixedNow.empty()) {
        std::string normalized;
        if (!parseDateTime(options.fixedNow, normalized))
            return fail("the clock must read 'yyyy-mm-dd hh:mi:ss', not '" + options.fixedNow + "'");
    }
    const std::string partner = partnerDatabaseName(options.database);
    // procedureKey strips brackets and qualifiers, so bracketed or dotted forms of the lab
    // database's name are accepted.
    if (partner.empty() && procedureKey(options.database) != "quillaro")
        return fail("no database named '" + options.database + "'");
    std::unique_ptr<Engine> engine(new Engine());
    engine->m_database = partner.empty() ? std::string("quillaro") : partner;
    engine->m_path = (std::filesystem::path(options.root) / (partner.empty() ? "lab.db" : partner + ".db")).string();
    engine->m_fixedNow = options.fixedNow;
    engine->m_cache = std::make_unique<EngineCache>();
    // emplace keeps the first of two definitions that share a key.
    for (auto &proc : partner.empty() ? labProcedures() : partnerProcedures()) {
        std::string key = procedureKey(proc.name);
        engine->m_procedures.emplace(key, std::move(proc));
    }
    if (partner.empty()) {
        for (auto &fn : labFunctions()) {
            std::string key = procedureKey(fn.name);
            engine->m_functions.emplace(key, std::move(fn));
        }
    }

    // The setup session is also the one that seeds under the write lock. It is closed when open
    // returns.
    std::unique_ptr<Session> setup = engine->newSession();
    if (!setup)
        return fail("cannot open " + engine->m_path);
    sqlite3 *db = setup->db();
    char *err = nullptr;
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, &err) != SQLITE_OK) {
        std::string message = err ? err : "journal mode";
        sqlite3_free(err);
        return fail("cannot open " + engine->m_path + ": " + message);
    }
    if (!options.seedWhenEmpty)
        return engine;

    try {
        // the check runs under the write lock: two programs opening one new lab seed it once
        AtomicScope scope(*setup->m_state, true);
        sqlite3_stmt *stmt = nullptr;
        int tables = 0;
        // Counts tables to decide whether seeding is needed. If the prepare or the step fails, the
        // count stays 0.
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE type='table'", -1, &stmt, nullptr)
                == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            tables = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        if (tables == 0 && partner.empty()) {
            createSchema(db);
            // Seeding receives only the date part of now(), its first 10 characters.
            seedDemoLab(db, engine->now().substr(0, 10));
        } else if (tables == 0) {
            createPartnerSchema(db);
            seedPartnerDatabase(db, partner, engine->now().substr(0, 10));
        }
        scope.commit();
    } catch (const SqlError &e) {
        return fail("cannot create the lab database: " + e.message);
    } catch (const std::exception &e) {
        return fail(std::string("cannot create the lab database: ") + e.what());
    }
    return engine;
}

// Returns null when the constructor could not open the connection and left m_db null.
std::unique_ptr<Session> Engine::newSession()
{
    std::unique_ptr<Session> session(new Session(*this));
    if (!session->m_db)
        return nullptr;
    return session;
}

// Replaces any definition with the same key, unlike the emplace used by open.
void Engine::addProcedure(ProcedureDef def)
{
    std::string key = procedureKey(def.name);
    m_procedures[key] = std::move(def);
}

void Engine::addFunction(FunctionDef def)
{
    std::string key = procedureKey(def.name);
    m_functions[key] = std::move(def);
}

const ProcedureDef *Engine::findProcedure(const std::string &name) const
{
    auto it = m_procedures.find(procedureKey(name));
    return it == m_procedures.end() ? nullptr : &it->second;
}

const FunctionDef *Engine::findFunction(const std::string &name) const
{
    auto it = m_functions.find(procedureKey(name));
    return it == m_functions.end() ? nullptr : &it->second;
}

// Drops the milliseconds, keeping "yyyy-mm-dd hh:mi:ss".
std::string Engine::now() const
{
    return nowWithMillis().substr(0, 19);
}

// A fixed clock holding only a date gets " 00:00:00" appended, and one without milliseconds gets
// ".000". Otherwise the value is local time with milliseconds from the system clock.
std::string Engine::nowWithMillis() const
{
    if (!m_fixedNow.empty()) {
        std::string fixed = m_fixedNow;
        if (fixed.size() == 10)
            fixed += " 00:00:00";
        if (fixed.size() == 19)
            fixed += ".000";
        return fixed;
    }
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The milliseconds come from the same clock reading as the seconds, so the two stay
    // consistent.
    int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

// ---------------------------------------------------------------- session

namespace {

// Converts the arguments to Values, runs the body with the connection and the engine's now(), and
// hands the result back to SQLite. A thrown error is also stored as the session's pendingError, so
// SessionState::error reports it in place of SQLite's generic function error.
void callLabFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *binding = static_cast<FunctionBinding *>(sqlite3_user_data(ctx));
    std::vector<Value> args;
    args.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        args.push_back(fromSqlite(argv[i]));
    try {
        toSqlite(ctx, binding->def->body(sqlite3_context_db_handle(ctx), args, binding->engine->now()));
    } catch (const SqlError &e) {
        binding->state->pendingError = e;
        sqlite3_result_error(ctx, e.message.c_str(), -1);
    } catch (const std::exception &e) {
        binding->state->pendingError = makeError(50000, e.what());
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

}  // namespace

// Opens one connection per session with SQLITE_OPEN_NOMUTEX, so a session must be used by one
// thread at a time. On failure m_db is left null for newSession to detect. Each engine function is
// registered as dbo_ plus its key, with a binding that points at this session's state; the state
// keeps the bindings alive.
Session::Session(Engine &engine) : m_engine(engine), m_state(std::make_unique<SessionState>())
{
    m_state->session = this;
    int rc = sqlite3_open_v2(engine.m_path.c_str(), &m_db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // Waits up to 5 seconds for a lock before returning busy, which error() maps to 1222.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    // WAL keeps committed work safe from a crash of the program with NORMAL; FULL only
    // adds a sync per commit against power loss, which a test lab does not need.
    sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    // Extended codes let error() recognise primary-key and unique failures by their code.
    sqlite3_extended_result_codes(m_db, 1);
    // A double-quoted name must never silently turn into a text literal.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    registerBuiltins(m_db, m_state.get());
    for (auto &entry : engine.m_functions) {
        auto binding = std::make_unique<FunctionBinding>();
        binding->state = m_state.get();
        binding->def = &entry.second;
        binding->engine = &engine;
        std::string sqlName = "dbo_" + entry.first;
        sqlite3_create_function_v2(m_db, sqlName.c_str(), entry.second.argCount, SQLITE_UTF8, binding.get(),
                                   callLabFunction, nullptr, nullptr, nullptr);
        m_state->functions.push_back(std::move(binding));
    }
}

// Cached statements are finalized before closing, and an open transaction is rolled back.
// sqlite3_close_v2 defers the close while anything still holds the connection.
Session::~Session()
{
    if (m_state)
        m_state->cache.clear();
    if (m_db) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }
}

// A nested BEGIN only raises the counter; only the outermost one opens a SQLite transaction.
void Session::beginTransaction()
{
    if (m_tranCount == 0) {
        // IMMEDIATE: take the write lock now rather than fail half-way when another
        // connection wrote since our first read.
        m_state->execSimple("BEGIN IMMEDIATE");
    }
    ++m_tranCount;
    m_inTransaction = true;
}

// Only the commit that takes the count from 1 to 0 commits in SQLite. Example: after two BEGINs, a
// COMMIT leaves the count at 1 with nothing written, and a second COMMIT writes. A failed outer
// COMMIT keeps the count unless SQLite rolled back by itself.
bool Session::commit(SqlError *error)
{
    m_state->syncTransactionState();
    if (m_tranCount == 0) {
        if (error)
            *error = makeError(3902, "The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.");
        return false;
    }
    if (m_tranCount == 1) {
        try {
            m_state->execSimple("COMMIT");
        } catch (const SqlError &e) {
            if (error)
                *error = e;
            m_state->syncTransactionState();
            return false;
        }
    }
    --m_tranCount;
    m_inTransaction = m_tranCount > 0;
    return true;
}

// Undoes every nesting level at once and resets the savepoint depth.
void Session::rollback()
{
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_tranCount = 0;
    m_inTransaction = false;
    m_state->savepointDepth = 0;
}

// Calls a procedure outside any batch. The batch identity is cleared first, and an SqlError is
// returned in the outcome rather than thrown.
BatchOutcome Session::callProcedure(const std::string &name, std::vector<Param> params)
{
    BatchOutcome outcome;
    StatementOutcome st;
    m_state->batchIdentity.reset();
    try {
        runProcedure(*this, *m_state, name, std::move(params), st);
        outcome.statements.push_back(std::move(st));
    } catch (const SqlError &e) {
        outcome.error = e;
    }
    return outcome;
}

// ---------------------------------------------------------------- procedures

void runProcedure(Session &session, SessionState &state, const std::string &name, std::vector<Param> args,
                  StatementOutcome &out, const std::vector<bool> *useDefault, std::vector<size_t> *slots,
                  std::vector<Param> *finalParams)
{
    // Matches each argument to a parameter by name, ignoring case and a leading @. An unnamed or
    // unknown argument binds by its position, where a position past the last parameter raises 8144
    // and a slot filled twice raises 8143. DEFAULT arguments are recorded in slots but leave the
    // parameter unsupplied. An unsupplied input parameter with a NULL value and no default raises
    // 201.
    const ProcedureDef *def = session.engine().findProcedure(name);
    if (!def)
        throw makeError(2812, "Could not find stored procedure '" + name + "'.");

    std::vector<Param> actual = def->params;
    std::vector<bool> supplied(actual.size(), false), wantsOutput(actual.size(), false);
    for (size_t i = 0; i < args.size(); ++i) {
        size_t slot = actual.size();
        std::string given = asciiLower(withoutAt(args[i].name));
        if (!given.empty()) {
            for (size_t p = 0; p < actual.size(); ++p)
                if (asciiLower(withoutAt(actual[p].name)) == given) {
                    slot = p;
                    break;
                }
        }
        if (slot == actual.size()) {
            // unnamed, or a name the lab declares differently: bind by position
            if (i >= actual.size())
                throw makeError(8144, "Procedure or function " + def->name + " has too many arguments specified.");
            slot = i;
        }
        if (supplied[slot])
            throw makeError(8143, "Parameter '" + withAt(actual[slot].name) + "' was supplied multiple times.");
        if (slots)
            slots->push_back(slot);
        if (useDefault && i < useDefault->size() && (*useDefault)[i])
            continue;   // DEFAULT: left as not supplied
        supplied[slot] = true;
        if (args[i].output && !actual[slot].output)
            throw makeError(8162, "The formal parameter \"" + withAt(actual[slot].name)
                                      + "\" was not declared as an OUTPUT parameter, but the actual parameter passed "
                                        "in requested output.");
        wantsOutput[slot] = args[i].output;
        actual[slot].value = convertToType(args[i].value, actual[slot].type, true);
    }
    // An unsupplied OUTPUT parameter may stay NULL. Other unsupplied parameters keep their
    // declared value, converted to their type.
    for (size_t p = 0; p < actual.size(); ++p) {
        if (supplied[p])
            continue;
        if (actual[p].output) {
            actual[p].value = convertToType(actual[p].value, actual[p].type, true);
            continue;
        }
        if (actual[p].value.isNull() && !actual[p].hasDefault)
            throw makeError(201, "Procedure or function '" + def->name + "' expects parameter '"
                                     + withAt(actual[p].name) + "', which was not supplied.");
        actual[p].value = convertToType(actual[p].value, actual[p].type, true);
    }

    StatementOutcome result;
    result.isProcedure = true;
    // Each attempt works on a fresh copy of the parameters with cleared result sets, so a retry
    // does not see the first run's outputs. The parameters are written back only after the scope
    // commits.
    auto attempt = [&](bool immediate) {
        result.resultSets.clear();
        result.returnStatus = 0;
        std::vector<Param> params = actual;
        AtomicScope scope(state, immediate);
        ProcedureContext ctx(session, params, result);
        try {
            def->body(ctx);
        } catch (SqlError &e) {
            if (e.procedure.empty())
                e.procedure = def->name;
            throw;
        } catch (const std::exception &e) {
            SqlError err = makeError(50000, e.what());
            err.procedure = def->name;
            throw err;
        }
        scope.commit();
        actual = std::move(params);
    };
    // A retry happens only when no transaction was open beforehand, because then the scope's
    // rollback has undone the whole attempt.
    bool ownTransaction = sqlite3_get_autocommit(state.db()) != 0;
    try {
        attempt(false);
    } catch (const SqlError &e) {
        // A read that turned into a write can lose the race for the write lock; the
        // procedure left nothing behind, so run it again holding the lock from the start.
        if (!ownTransaction || e.number != 1222)
            throw;
        attempt(true);
    }
    // Only parameters that are both declared OUTPUT and passed as OUTPUT are reported back, named
    // with a leading @.
    for (size_t p = 0; p < actual.size(); ++p)
        if (actual[p].output && wantsOutput[p]) {
            Param o = actual[p];
            o.name = withAt(o.name);
            result.outputs.push_back(std::move(o));
        }
    if (finalParams)
        *finalParams = actual;
    out = std::move(result);
}

// ---------------------------------------------------------------- procedure context

ProcedureContext::ProcedureContext(Session &session, std::vector<Param> &params, StatementOutcome &out)
    : m_session(session), m_params(params), m_out(out)
{
}

sqlite3 *ProcedureContext::db()
{
    return m_session.m_db;
}

// An out-of-range index returns a shared static NULL instead of throwing.
const Value &ProcedureContext::arg(size_t index) const
{
    static const Value null;
    return index < m_params.size() ? m_params[index].value : null;
}

// Out-of-range indexes are ignored. The value is converted with parameter rules, so char values
// are not padded.
void ProcedureContext::setOutput(size_t index, Value v)
{
    if (index < m_params.size())
        m_params[index].value = convertToType(v, m_params[index].type, true);
}

// Clearing pendingError first means only a function failing during this query can supply the
// error.
ResultSet ProcedureContext::query(const std::string &sql, const std::vector<Value> &binds)
{
    SessionState &state = *m_session.m_state;
    state.pendingError.reset();
    StatementUse use = state.prepare(sql, binds);
    return collectRows(state, use.get());
}

// Only statements that start with "insert", in any case after leading whitespace, and change rows
// update the last identity, and only at session scope.
int64_t ProcedureContext::exec(const std::string &sql, const std::vector<Value> &binds)
{
    SessionState &state = *m_session.m_state;
    state.pendingError.reset();
    StatementUse use = state.prepare(sql, binds);
    for (;;) {
        int rc = sqlite3_step(use.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            state.fail(rc);
    }
    int64_t changes = sqlite3_changes64(db());
    const char *p = sql.c_str();
    while (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')
        ++p;
    if (changes > 0 && sqlite3_strnicmp(p, "insert", 6) == 0)
        state.noteInsert(false);
    return changes;
}

Value ProcedureContext::scalar(const std::string &sql, const std::vector<Value> &binds)
{
    SessionState &state = *m_session.m_state;
    state.pendingError.reset();
    StatementUse use = state.prepare(sql, binds);
    int rc = sqlite3_step(use.get());
    if (rc == SQLITE_ROW)
        return columnValue(use.get(), 0);
    if (rc != SQLITE_DONE)
        state.fail(rc);
    return Value::null();
}

int64_t ProcedureContext::lastInsertId()
{
    return sqlite3_last_insert_rowid(db());
}

void ProcedureContext::addResultSet(ResultSet rs)
{
    m_out.resultSets.push_back(std::move(rs));
}

void ProcedureContext::setReturnStatus(int status)
{
    m_out.returnStatus = status;
}

// Always throws. runProcedure adds the procedure's name when the error has none.
void ProcedureContext::raise(const std::string &message, int number)
{
    throw makeError(number, message);
}

std::string ProcedureContext::now() const
{
    return m_session.engine().now();
}

std::string ProcedureContext::today() const
{
    return m_session.engine().now().substr(0, 10);
}

}  // namespace lab
