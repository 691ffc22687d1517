#pragma once
// Small tools the lab's procedure and function bodies share: a statement runner on a raw
// SQLite handle, parameter and column declarations, number and date texts.

#include "engine/Engine.h"

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace lab::procs {

// Runs SQLite statements with positional "?" binds. Errors throw SqlError.
// Used where no ProcedureContext exists (dbo. functions) and by the shared money model.
class Db {
public:
    explicit Db(sqlite3 *db) : m_db(db) {}
    ResultSet query(const std::string &sql, const std::vector<Value> &binds = {}) const;
    Value scalar(const std::string &sql, const std::vector<Value> &binds = {}) const;
    int64_t exec(const std::string &sql, const std::vector<Value> &binds = {}) const;
    int64_t lastInsertId() const;
    bool hasColumn(const std::string &table, const std::string &column) const;
    bool hasTable(const std::string &table) const;
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db;
};

// Declared types.
ColumnType intType();
ColumnType bigintType();
ColumnType tinyintType();
ColumnType floatType();
ColumnType varcharType(int length);
ColumnType charType(int length);

Param inParam(const std::string &name, ColumnType type);
Param outParam(const std::string &name, ColumnType type);

// Input values [first, last] in declaration order, as the engine converted them to their
// declared types; NULL becomes the type's empty value (0 or '').
std::vector<Value> inputs(ProcedureContext &ctx, size_t first, size_t last);
void append(std::vector<Value> &to, const std::vector<Value> &more);

// Builds a result set with declared columns; values are coerced to the column's kind
// (NULL stays NULL).
class ResultBuilder {
public:
    ResultBuilder &column(const std::string &name, ColumnType type, bool nullable = true);
    ResultBuilder &row(std::vector<Value> values);
    size_t rowCount() const { return m_set.rows.size(); }
    ResultSet take() { return std::move(m_set); }

private:
    ResultSet m_set;
};

// Column access by name (ignoring case) on a ResultSet row.
const Value &field(const ResultSet &rs, size_t row, const std::string &name);

inline Value integer(int64_t v) { return Value::integer(v); }
inline Value text(std::string v) { return Value::text(std::move(v)); }
inline Value real(double v) { return Value::real(v); }

// Numbers
bool isInteger(const std::string &s);
int64_t roundHalfEven(double v);
double roundHalfEvenTo(double v, int decimals);
double truncateTo(double v, int decimals);           // like ROUND(x, d, 1)
std::string numberText(double v, int maxDecimals);   // no trailing zeros: 4, 5.98, 3.94
double cmToInch(double cm);

// Dates: "yyyy-mm-dd" texts
std::optional<int64_t> dayNumber(const std::string &date);   // days since 1970-01-01
std::string dateText(int64_t dayNumber);
int weekday(int64_t dayNumber);                               // 0 Sunday .. 6 Saturday
std::string addDays(const std::string &date, int days);
std::string timeOfDay(const std::string &dateTime);          // "hh:mi:ss" of "yyyy-mm-dd hh:mi:ss"

// Customers
struct CustomerRef {
    int64_t uid = 0;
    std::string areacode;
    std::string customercode;
    std::string adscode() const { return areacode + customercode; }
};
std::optional<CustomerRef> customerByCode(const Db &db, const std::string &adscode);
std::optional<CustomerRef> customerByUid(const Db &db, int64_t uid);

// SQL expression: the spec name of an AcptDetail line `d` by its Speccode ('' for option
// lines), preferring a spec of the line's own group.
extern const char *const kLineSpecNameSql;

// The client stores free text encoded (quotes and line breaks replaced).
std::string encodeFreeText(const std::string &s);
std::vector<int64_t> uidList(const std::string &commaList);

}  // namespace lab::procs

namespace lab::procs {

// Page size (inch, cm truncated to one decimal as the catalog shows it) of an order: the
// per-page print item of the spec on its "사이즈" line.
struct PageSize {
    double width = 0;
    double height = 0;
};
std::optional<PageSize> orderPageSize(const Db &db, int64_t auid);

}  // namespace lab::procs
