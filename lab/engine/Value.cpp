/*
 * Parses SQL Server type declarations into ColumnType and renders them back, and converts a Value
 * to integer, double or text. fromDeclaration lower-cases and trims the text, splits any
 * parenthesised arguments, then picks the type from the first word. declaration() turns a
 * ColumnType back into such text, so a parsed "varchar(max)" comes back as "varchar(max)". The
 * Value conversions give 0 or "" for NULL, read text as an integer and then as a double, and print
 * reals in their shortest form that reads back the same.
 */
#include "engine/Value.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lab {

namespace {

// Uses the locale's tolower, unlike asciiLower below, which touches only A to Z.
std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

}  // namespace

bool ColumnType::isText() const
{
    return type == SqlType::VarChar || type == SqlType::Char || type == SqlType::NVarChar
           || type == SqlType::NChar;
}

ColumnType ColumnType::fromDeclaration(const std::string &decl)
{
    ColumnType t;
    std::string d = lower(trimmed(decl));
    std::string base = d;
    std::vector<int> args;
    bool maxLength = false;
    // Arguments are read only when there is a '('. For "int identity(1,1)", base becomes "int
    // identity" and args becomes [1,1]; the space check below then cuts base down to "int".
    if (size_t open = d.find('('); open != std::string::npos) {
        base = trimmed(d.substr(0, open));
        size_t close = d.find(')', open);
        // With no ')' the rest of the string is taken as the argument list.
        std::string inner = d.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        size_t start = 0;
        // Using <= means a trailing part after the last comma is still visited. Empty parts are
        // skipped, "max" sets maxLength, and anything else goes through atoi, so a non-numeric
        // part counts as 0.
        while (start <= inner.size()) {
            size_t comma = inner.find(',', start);
            std::string part = trimmed(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (part == "max")
                maxLength = true;
            else if (!part.empty())
                args.push_back(std::atoi(part.c_str()));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
    }
    // "int identity", "int not null" and the like: the first word names the type.
    if (size_t sp = base.find(' '); sp != std::string::npos)
        base = base.substr(0, sp);

    // Returns argument i, or def when fewer were given. For example, "decimal" alone becomes
    // numeric(18,0).
    auto arg = [&](size_t i, int def) { return i < args.size() ? args[i] : def; };
    if (base == "int" || base == "integer") {
        t.type = SqlType::Int;
    } else if (base == "bigint") {
        t.type = SqlType::BigInt;
    } else if (base == "smallint") {
        t.type = SqlType::SmallInt;
    } else if (base == "tinyint") {
        t.type = SqlType::TinyInt;
    } else if (base == "bit" || base == "boolean") {
        t.type = SqlType::Bit;
    } else if (base == "float" || base == "double") {
        t.type = SqlType::Float;
    } else if (base == "real") {
        t.type = SqlType::Real;
    } else if (base == "numeric" || base == "decimal") {
        t.type = SqlType::Numeric;
        t.precision = arg(0, 18);
        t.scale = arg(1, 0);
    } else if (base == "money") {
        t.type = SqlType::Numeric;
        t.precision = 19;
        t.scale = 4;
    } else if (base == "datetime" || base == "date" || base == "smalldatetime" || base == "datetime2") {
        t.type = SqlType::DateTime;
    } else if (base == "char" || base == "character") {
        t.type = SqlType::Char;
        t.length = arg(0, 1);
    } else if (base == "nchar") {
        t.type = SqlType::NChar;
        t.length = arg(0, 1);
    } else if (base == "nvarchar") {
        t.type = SqlType::NVarChar;
        t.length = maxLength ? 0 : arg(0, 1);
    } else {
        // varchar, text, and anything unknown travel as text
        t.type = SqlType::VarChar;
        // "varchar(max)", "text" and an empty declaration get length 0, which means max. Any other
        // unknown word without arguments, such as "xml", gets length 1.
        t.length = (maxLength || base == "text" || base.empty()) ? 0 : arg(0, 1);
    }
    return t;
}

// Only A to Z change, so bytes of UTF-8 sequences pass through as they are.
std::string asciiLower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

const char *conversionTypeName(SqlType type)
{
    switch (type) {
    case SqlType::Int: return "int";
    case SqlType::BigInt: return "bigint";
    case SqlType::TinyInt: return "tinyint";
    case SqlType::SmallInt: return "smallint";
    case SqlType::Bit: return "bit";
    case SqlType::Float: return "float";
    case SqlType::Real: return "real";
    case SqlType::Numeric: return "numeric";
    case SqlType::DateTime: return "datetime";
    // Covers all four text types, so each of them is named "varchar".
    default: return "varchar";
    }
}

std::string ColumnType::declaration() const
{
    auto sized = [&](const char *name) {
        // A length of 0 prints as "max". For example, varchar with length 50 gives "varchar(50)",
        // and with length 0 gives "varchar(max)".
        return std::string(name) + "(" + (length > 0 ? std::to_string(length) : std::string("max")) + ")";
    };
    switch (type) {
    case SqlType::Int: return "int";
    case SqlType::BigInt: return "bigint";
    case SqlType::TinyInt: return "tinyint";
    case SqlType::SmallInt: return "smallint";
    case SqlType::Bit: return "bit";
    case SqlType::Float: return "float";
    case SqlType::Real: return "real";
    case SqlType::Numeric:
        return "numeric(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    case SqlType::VarChar: return sized("varchar");
    // Fixed-length text never prints as max: a length of 0 shows as char(1).
    case SqlType::Char: return "char(" + std::to_string(length > 0 ? length : 1) + ")";
    case SqlType::NVarChar: return sized("nvarchar");
    case SqlType::NChar: return "nchar(" + std::to_string(length > 0 ? length : 1) + ")";
    case SqlType::DateTime: return "datetime";
    }
    return "varchar(max)";
}

int64_t Value::toInt() const
{
    switch (kind) {
    case Kind::Null: return 0;
    case Kind::Int: return i;
    case Kind::Real: return static_cast<int64_t>(std::trunc(r));
    case Kind::Text: {
        std::string t = trimmed(s);
        char *end = nullptr;
        // Parses the whole trimmed text as base-10 first. For example, "42" gives 42. " 3.9 "
        // stops at '.', so it falls through to strtod and truncates to 3. "abc" yields 0 from
        // strtod, and "" returns 0 from this branch.
        long long v = std::strtoll(t.c_str(), &end, 10);
        if (end && *end == '\0')
            return v;
        return static_cast<int64_t>(std::trunc(std::strtod(t.c_str(), nullptr)));
    }
    }
    return 0;
}

double Value::toDouble() const
{
    switch (kind) {
    case Kind::Null: return 0;
    case Kind::Int: return static_cast<double>(i);
    case Kind::Real: return r;
    case Kind::Text: return std::strtod(trimmed(s).c_str(), nullptr);
    }
    return 0;
}

std::string Value::toText() const
{
    switch (kind) {
    case Kind::Null: return {};
    case Kind::Int: return std::to_string(i);
    case Kind::Real: {
        // NaN and infinities have no SQL Server text form and print as "0".
        if (std::isnan(r) || std::isinf(r))
            return "0";
        char buf[64];
        // Shortest form that reads back the same, without an exponent for everyday magnitudes.
        for (int digits = 15; digits <= 17; ++digits) {
            // Tries 15, 16 and 17 significant digits in turn and stops at the first that parses
            // back to r. For example, 0.1 stops at 15 as "0.1". If nothing matches sooner, buf
            // keeps the 17-digit form, which always reads back exactly for a double.
            std::snprintf(buf, sizeof buf, "%.*g", digits, r);
            if (std::strtod(buf, nullptr) == r)
                break;
        }
        std::string out = buf;
        if (out.find('e') != std::string::npos && std::fabs(r) < 1e15 && std::fabs(r) >= 1e-4) {
            std::snprintf(buf, sizeof buf, "%.6f", r);
            out = buf;
            while (!out.empty() && out.back() == '0')
                out.pop_back();
            if (!out.empty() && out.back() == '.')
                out.pop_back();
        }
        // Negative zero would otherwise print "-0".
        if (out == "-0")
            out = "0";
        return out;
    }
    case Kind::Text: return s;
    }
    return {};
}

}  // namespace lab
