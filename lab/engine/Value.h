#pragma once
// Typed values and result sets of the stand-in engine. Text is UTF-8 throughout.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lab {

// Lower-case ASCII copy; identifiers and names are matched this way.
std::string asciiLower(std::string s);

// SQL Server types the lab's tables, procedure parameters and results use.
enum class SqlType { Int, BigInt, TinyInt, SmallInt, Bit, Float, Real, Numeric, VarChar, Char, NVarChar, NChar, DateTime };

struct ColumnType {
    SqlType type = SqlType::VarChar;
    int length = 0;      // characters for text types; 0 = unknown/max
    int precision = 0;   // numeric only
    int scale = 0;       // numeric only

    bool isText() const;
    static ColumnType fromDeclaration(const std::string &decl);  // "varchar(50)", "int", "numeric(18,2)"…
    std::string declaration() const;
};

// The type as SQL Server names it in conversion errors: without length or precision, every text
// type as "varchar".
const char *conversionTypeName(SqlType type);

struct Value {
    enum class Kind { Null, Int, Real, Text };
    Kind kind = Kind::Null;
    int64_t i = 0;
    double r = 0;
    std::string s;

    static Value null() { return {}; }
    static Value integer(int64_t v) { Value x; x.kind = Kind::Int; x.i = v; return x; }
    static Value real(double v) { Value x; x.kind = Kind::Real; x.r = v; return x; }
    static Value text(std::string v) { Value x; x.kind = Kind::Text; x.s = std::move(v); return x; }

    bool isNull() const { return kind == Kind::Null; }
    int64_t toInt() const;        // text parsed as a number; NULL gives 0
    double toDouble() const;
    std::string toText() const;   // numbers formatted as SQL Server shows them; NULL gives ""
};

struct Column {
    std::string name;
    ColumnType type;
    bool nullable = true;
};

// Values in a column match its type: Int for integer types, Real for float, real and
// numeric, Text for text and datetime ("yyyy-mm-dd hh:mi:ss.mmm"), or Null.
struct ResultSet {
    std::vector<Column> columns;
    std::vector<std::vector<Value>> rows;
};

// An error as SQL Server reports it.
struct SqlError {
    int number = 0;
    int severity = 16;
    int state = 1;
    std::string message;
    std::string procedure;   // set when raised inside a procedure
    int line = 1;
};

// A stored procedure parameter: declared type, direction and value (in or out).
struct Param {
    std::string name;        // with "@", may be empty when passed by position
    ColumnType type;
    bool output = false;
    Value value;             // declared: the default; a NULL default needs hasDefault
    bool hasDefault = false; // declared: the parameter may be left out (NULL when value is NULL)
};

}  // namespace lab
