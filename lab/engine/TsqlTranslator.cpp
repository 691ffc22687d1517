// Emits SQLite SQL from the T-SQL syntax tree.
#include "engine/TsqlTranslator.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace lab {

using tsql::Expr;
using tsql::Select;
using tsql::Statement;
using tsql::TableSource;

namespace {

// Builds the error a failed translation throws; line falls back to 1 when the caller gives none,
// and the Emitter passes the line of the statement it is working on.
SqlError makeError(int number, std::string message, int line = 1)
{
    SqlError e;
    e.number = number;
    e.message = std::move(message);
    e.line = line;
    return e;
}

// Wraps a name in double quotes for SQLite and doubles each embedded quote so the name cannot end
// the identifier early: a"b becomes "a""b".
std::string quoteIdent(const std::string &name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// Same scheme for text literals with single quotes: O'Neil becomes 'O''Neil'. Used for string
// constants, date part names and the type declarations passed to tsql_convert.
std::string quoteText(const std::string &value)
{
    std::string out = "'";
    for (char c : value) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + "'";
}

// Lowercase hex digits, indexed by a nibble, that sqliteParameter uses to escape bytes.
const char kHex[] = "0123456789abcdef";

// True when the expression is built only from number literals, unary signs and binary operators
// other than "+". An addition node never counts, so for (1 + 2) + 3 the inner sum stays plain
// SQLite addition while the outer one goes to tsql_add.
bool isNumericLiteral(const Expr &e)
{
    if (e.kind == Expr::Kind::Number)
        return true;
    if (e.kind == Expr::Kind::Binary && e.text != "+")
        return isNumericLiteral(*e.args[0]) && isNumericLiteral(*e.args[1]);
    if (e.kind == Expr::Kind::Unary)
        return isNumericLiteral(*e.args[0]);
    return false;
}

// Operands that carry a collation of their own (a column) or decide their comparison
// themselves (a sub-query): no COLLATE is added next to them, so indexes stay usable.
bool carriesCollation(const Expr &e)
{
    return e.kind == Expr::Kind::Column || e.kind == Expr::Kind::Subquery;
}

// Bit is grouped with the integer types, so it takes part in number widening.
bool isIntegerType(SqlType t)
{
    return t == SqlType::Int || t == SqlType::BigInt || t == SqlType::SmallInt || t == SqlType::TinyInt
           || t == SqlType::Bit;
}

// Number types are the ones widerNumber and the CASE typing in staticType can combine; any other
// type leaves a CASE untyped.
bool isNumberType(SqlType t)
{
    return isIntegerType(t) || t == SqlType::Float || t == SqlType::Real || t == SqlType::Numeric;
}

// Decimal literals are numeric(p,s) with the digits as written ("8.00" is numeric(3,2));
// integers and exponent forms are not.
std::optional<ColumnType> decimalLiteralType(const std::string &text)
{
    // No dot, or an exponent, means no numeric type: 42 and 1.5e3 both give nullopt.
    size_t dot = text.find('.');
    if (dot == std::string::npos || text.find_first_of("eE") != std::string::npos)
        return std::nullopt;
    // Skips a leading minus and the zeros before the dot, which do not count toward precision: for
    // -0.05, begin stops at the dot, so there are 0 integer digits.
    size_t begin = text[0] == '-' ? 1 : 0;
    while (begin < dot && text[begin] == '0')
        ++begin;
    // Scale is every character after the dot, trailing zeros included. Precision is integer digits
    // plus scale, at least 1: 8.00 gives 1 + 2 = 3, and -0.05 gives max(0 + 2, 1) = 2, so
    // numeric(2,2).
    int scale = static_cast<int>(text.size() - dot - 1);
    int precision = std::max(static_cast<int>(dot - begin) + scale, 1);
    // More than 38 digits is past numeric's limit, so such a literal is left without a static
    // type.
    if (precision > 38)
        return std::nullopt;
    ColumnType t;
    t.type = SqlType::Numeric;
    t.precision = std::max(precision, scale);
    t.scale = scale;
    return t;
}

// Rank of a number type in SQL Server's type precedence (higher wins).
int precedence(SqlType t)
{
    // Only number types rank; every other type gets 0, below bit.
    switch (t) {
    case SqlType::Float: return 8;
    case SqlType::Real: return 7;
    case SqlType::Numeric: return 6;
    case SqlType::BigInt: return 5;
    case SqlType::Int: return 4;
    case SqlType::SmallInt: return 3;
    case SqlType::TinyInt: return 2;
    case SqlType::Bit: return 1;
    default: return 0;
    }
}

// Integer types as numeric(p,0) when they meet a numeric.
int integerDigits(SqlType t)
{
    // Digits each integer type needs for its range, used as numeric(p,0). Int, and any type not
    // listed, falls to 10.
    switch (t) {
    case SqlType::BigInt: return 19;
    case SqlType::SmallInt: return 5;
    case SqlType::TinyInt: return 3;
    case SqlType::Bit: return 1;
    default: return 10;
    }
}

// The type of a result drawn from either of two number types (CASE branches): the higher
// in precedence; two numerics keep every integer digit and the larger scale.
ColumnType widerNumber(const ColumnType &a, const ColumnType &b)
{
    // With no numeric involved the higher rank wins outright, and a tie keeps a.
    if (a.type != SqlType::Numeric && b.type != SqlType::Numeric)
        return precedence(a.type) >= precedence(b.type) ? a : b;
    // Float and real outrank numeric, so either one beats a numeric operand whole.
    if (precedence(a.type) > precedence(SqlType::Numeric))
        return a;
    if (precedence(b.type) > precedence(SqlType::Numeric))
        return b;
    // Otherwise both sides are read as integer digits plus scale, and the result keeps the most of
    // each, capped at 38. For example, numeric(5,2) with int gives max(3, 10) = 10 digits and
    // scale 2, so numeric(12,2). Likewise, numeric(38,10) with bigint gives 28 + 10 = 38.
    auto digits = [](const ColumnType &t) { return t.type == SqlType::Numeric ? t.precision - t.scale : integerDigits(t.type); };
    auto scale = [](const ColumnType &t) { return t.type == SqlType::Numeric ? t.scale : 0; };
    ColumnType out;
    out.type = SqlType::Numeric;
    out.scale = std::max(scale(a), scale(b));
    out.precision = std::min(std::max(digits(a), digits(b)) + out.scale, 38);
    return out;
}

// How a T-SQL built-in maps onto SQLite: the name to emit and the inclusive bounds on its argument
// count.
struct BuiltinFunction {
    const char *sqlName;
    int minArgs;
    int maxArgs;
};

// Built once, on first use. Keys are lowercase T-SQL names matched exactly. Several map onto plain
// SQLite functions (isnull to ifnull, ascii to unicode, count_big to count). The tsql_ names are
// not SQLite built-ins, so the connection that runs the SQL needs them defined. Coalesce and
// concat accept 2 to 64 arguments.
const std::map<std::string, BuiltinFunction> &builtinFunctions()
{
    static const std::map<std::string, BuiltinFunction> functions = {
        {"isnull", {"ifnull", 2, 2}},
        {"coalesce", {"coalesce", 2, 64}},
        {"nullif", {"nullif", 2, 2}},
        {"charindex", {"tsql_charindex", 2, 3}},
        {"left", {"tsql_left", 2, 2}},
        {"right", {"tsql_right", 2, 2}},
        {"len", {"tsql_len", 1, 1}},
        {"datalength", {"tsql_datalength", 1, 1}},
        {"substring", {"tsql_substring", 3, 3}},
        {"ltrim", {"tsql_ltrim", 1, 1}},
        {"rtrim", {"tsql_rtrim", 1, 1}},
        {"trim", {"tsql_trim", 1, 1}},
        {"upper", {"upper", 1, 1}},
        {"lower", {"lower", 1, 1}},
        {"replace", {"tsql_replace", 3, 3}},
        {"abs", {"abs", 1, 1}},
        {"round", {"tsql_round", 2, 3}},
        {"ceiling", {"tsql_ceiling", 1, 1}},
        {"floor", {"tsql_floor", 1, 1}},
        {"sign", {"tsql_sign", 1, 1}},
        {"power", {"tsql_power", 2, 2}},
        {"sqrt", {"tsql_sqrt", 1, 1}},
        {"isnumeric", {"tsql_isnumeric", 1, 1}},
        {"space", {"tsql_space", 1, 1}},
        {"replicate", {"tsql_replicate", 2, 2}},
        {"reverse", {"tsql_reverse", 1, 1}},
        {"concat", {"tsql_concat", 2, 64}},
        {"str", {"tsql_str", 1, 3}},
        {"char", {"char", 1, 1}},
        {"ascii", {"unicode", 1, 1}},
        {"unicode", {"unicode", 1, 1}},
        {"nchar", {"char", 1, 1}},
        {"year", {"tsql_year", 1, 1}},
        {"month", {"tsql_month", 1, 1}},
        {"day", {"tsql_day", 1, 1}},
        {"count", {"count", 1, 1}},
        {"count_big", {"count", 1, 1}},
        {"sum", {"sum", 1, 1}},
        {"min", {"min", 1, 1}},
        {"max", {"max", 1, 1}},
        {"avg", {"tsql_avg", 1, 1}},
    };
    return functions;
}

// Turns one parsed statement at a time into a CompiledStatement. Besides the SQL text, it keeps
// state across calls: the scope stack used to type columns, the current statement's line for
// errors, and a counter for naming unnamed result columns.
class Emitter {
public:
    Emitter(const Engine &engine, const ColumnTypeLookup &columns) : m_engine(engine), m_columns(columns) {}

    // Dispatches on the statement kind. Data statements become SQL text, while EXEC and SET
    // options pass through as fields for the caller. IF and blocks compile their statements
    // recursively, so they keep their nesting rather than being flattened.
    CompiledStatement statement(const Statement &st)
    {
        CompiledStatement cs;
        cs.kind = st.kind;
        cs.line = st.line;
        // fail() reports m_line, so it must be set before any expression of this statement is
        // emitted.
        m_line = st.line;
        switch (st.kind) {
        case Statement::Kind::Select:
            cs.sql = select(*st.select, &cs);
            break;
        case Statement::Kind::Insert:
            cs.sql = insert(st);
            break;
        case Statement::Kind::Update:
            cs.sql = update(st);
            break;
        case Statement::Kind::Delete:
            cs.sql = remove(st);
            break;
        case Statement::Kind::Exec:
            cs.procedure = st.procedure;
            cs.args = st.args;
            cs.returnVariable = st.returnVariable;
            break;
        case Statement::Kind::Declare:
            // Each declared variable keeps its type. An initializer becomes a SELECT to evaluate,
            // and an empty string means there is none.
            for (const auto &d : st.declarations)
                cs.declarations.push_back({d.name, d.type, d.init ? "SELECT " + expr(*d.init) : std::string()});
            break;
        case Statement::Kind::SetVariable: {
            cs.variable = st.variable;
            // A compound assignment is rebuilt from the operator's first character: SET @x += 1
            // becomes @x + 1 and is emitted as SELECT tsql_add(@x, 1).
            if (st.assignOperator == "=") {
                cs.sql = "SELECT " + expr(*st.value);
            } else {
                Expr var;
                var.kind = Expr::Kind::Variable;
                var.text = st.variable;
                cs.sql = "SELECT " + binary(st.assignOperator.substr(0, 1), var, *st.value);
            }
            break;
        }
        case Statement::Kind::Print:
            cs.sql = "SELECT " + expr(*st.value);
            break;
        case Statement::Kind::If:
            // The condition becomes a SELECT yielding 1 or 0, so the branch choice is read as an
            // integer. Both branches are compiled now, and either can be taken.
            cs.sql = "SELECT CASE WHEN " + expr(*st.value) + " THEN 1 ELSE 0 END";
            for (const auto &s : st.body)
                cs.body.push_back(statement(s));
            for (const auto &s : st.elseBody)
                cs.elseBody.push_back(statement(s));
            break;
        case Statement::Kind::Block:
            for (const auto &s : st.body)
                cs.body.push_back(statement(s));
            break;
        case Statement::Kind::SetOption:
            cs.option = st.option;
            cs.optionValue = st.optionValue;
            break;
        default:
            break;
        }
        return cs;
    }

private:
    // Consulted for user functions (dbo.…) to check their argument counts and find their result
    // types.
    const Engine &m_engine;
    // Reports a column's declared type by table and column name. When it is empty, no column types
    // are known.
    const ColumnTypeLookup &m_columns;
    // Line of the statement being emitted; nested statements in IF and blocks overwrite it.
    int m_line = 1;
    // Counter behind generated names for unnamed result columns. It is never reset, so names stay
    // unique across the whole batch.
    int m_unnamed = 0;

    // Tables a column name may refer to: by alias (or name), innermost query last. A derived
    // table has no table name: its columns' types are not looked up.
    struct ScopeEntry {
        std::string name;
        std::string table;
    };
    // One vector per nested query, pushed and popped only through ScopeGuard.
    std::vector<std::vector<ScopeEntry>> m_scopes;

    // Pushes the sources of one FROM clause as the innermost scope while the guard lives and pops
    // it on destruction, including when fail() throws. Copying is deleted so each push is matched
    // by exactly one pop.
    class ScopeGuard {
    public:
        ScopeGuard(Emitter &emitter, const TableSource *from) : m_emitter(emitter)
        {
            std::vector<ScopeEntry> scope;
            if (from)
                collect(*from, scope);
            m_emitter.m_scopes.push_back(std::move(scope));
        }
        ScopeGuard(const ScopeGuard &) = delete;
        ScopeGuard &operator=(const ScopeGuard &) = delete;
        ~ScopeGuard() { m_emitter.m_scopes.pop_back(); }

    private:
        static void collect(const TableSource &t, std::vector<ScopeEntry> &scope)
        {
            switch (t.kind) {
            case TableSource::Kind::Table:
                // Keys are lowercased so lookups ignore case; an alias hides the table's own name.
                scope.push_back({asciiLower(t.alias.empty() ? t.name : t.alias), t.name});
                break;
            case TableSource::Kind::Derived:
                // Kept with an empty table so columnType can see that this scope holds columns of
                // unknown type.
                scope.push_back({asciiLower(t.alias), std::string()});
                break;
            // Both sides of a join land in the same scope, left before right.
            case TableSource::Kind::Join:
                collect(*t.left, scope);
                collect(*t.right, scope);
                break;
            }
        }
        Emitter &m_emitter;
    };

    // ------------------------------------------------------------ static types

    // Declared type of a column reference, when its table is known and unambiguous.
    std::optional<ColumnType> columnType(const std::vector<std::string> &parts) const
    {
        // No lookup function, or no name parts, means no type.
        if (!m_columns || parts.empty())
            return std::nullopt;
        const std::string &column = parts.back();
        // A qualified name is bound by its qualifier alone: the innermost scope holding that alias
        // decides. A derived table or an unknown qualifier yields no type.
        if (parts.size() >= 2) {
            std::string qualifier = asciiLower(parts[parts.size() - 2]);
            for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope)
                for (const auto &entry : *scope)
                    if (entry.name == qualifier)
                        return entry.table.empty() ? std::nullopt : m_columns(entry.table, column);
            return std::nullopt;
        }
        // An unqualified name walks outward from the innermost scope. A scope with exactly one
        // table knowing the column, and no derived table, gives that type. A match in several
        // tables is ambiguous, and a derived table might hold the column, so either case gives up.
        // A scope where nothing matches passes to the enclosing query, which is how correlated
        // references in sub-queries get typed.
        for (auto scope = m_scopes.rbegin(); scope != m_scopes.rend(); ++scope) {
            std::optional<ColumnType> found;
            int hits = 0;
            bool opaque = false;
            for (const auto &entry : *scope) {
                if (entry.table.empty()) {
                    opaque = true;
                } else if (auto t = m_columns(entry.table, column)) {
                    found = t;
                    ++hits;
                }
            }
            if (hits == 1 && !opaque)
                return found;
            if (hits || opaque)
                return std::nullopt;
        }
        return std::nullopt;
    }

    // The type SQL Server gives an expression, where it follows from the text alone.
    std::optional<ColumnType> staticType(const Expr &e) const
    {
        // Covers columns, casts, decimal literals, user functions, two-argument ISNULL and CASE.
        // Everything else stays unknown, and selectCore then records no forced type.
        switch (e.kind) {
        case Expr::Kind::Column:
            return columnType(e.parts);
        case Expr::Kind::Cast:
            return e.castType;
        case Expr::Kind::Number:
            // Integer and exponent literals give nullopt here; only the CASE branch typing below
            // gives them a type.
            return decimalLiteralType(e.text);
        case Expr::Kind::DboFunction:
            if (const FunctionDef *def = m_engine.findFunction(e.text))
                return def->resultType;
            return std::nullopt;
        case Expr::Kind::Function:
            if (e.text == "isnull" && e.args.size() == 2)
                return isnullType(*e.args[0]);
            return std::nullopt;
        case Expr::Kind::Case: {
            // number branches only: the result is the highest in type precedence
            std::optional<ColumnType> out;
            // Adds one THEN or ELSE branch to the running result. A NULL branch adds nothing, and
            // a branch without a number type makes the whole CASE untyped.
            auto add = [&](const Expr &branch) {
                if (branch.kind == Expr::Kind::Null)
                    return true;
                std::optional<ColumnType> t = staticType(branch);
                // A plain integer or exponent literal has no static type of its own, so one is
                // chosen from its text: 1e3 is float, 12345678901 (11 characters) is bigint, and
                // 42 is int.
                if (!t && branch.kind == Expr::Kind::Number)
                    t = ColumnType::fromDeclaration(
                        branch.text.find_first_of("eE") != std::string::npos ? "float"
                        : branch.text.size() > 10 ? "bigint" : "int");
                if (!t || !isNumberType(t->type))
                    return false;
                out = out ? widerNumber(*out, *t) : *t;
                return true;
            };
            for (const auto &w : e.whens)
                if (!add(*w.second))
                    return std::nullopt;
            // An absent ELSE is not a branch. If every branch is NULL, out stays empty and the
            // CASE is untyped.
            if (e.elseExpr && !add(*e.elseExpr))
                return std::nullopt;
            return out;
        }
        default:
            return std::nullopt;
        }
    }

    // ISNULL takes its first argument's type; dates are left to the values, since the lab
    // keeps them as text.
    std::optional<ColumnType> isnullType(const Expr &first) const
    {
        // Apart from dates, the replacement takes exactly the first argument's static type, or
        // none when that is unknown.
        std::optional<ColumnType> t = staticType(first);
        if (t && t->type == SqlType::DateTime)
            return std::nullopt;
        return t;
    }

    // Throws SqlError carrying the current statement's line; translation stops at the first error.
    [[noreturn]] void fail(int number, const std::string &message) const { throw makeError(number, message, m_line); }

    // ------------------------------------------------------------ expressions

    std::string columnName(const std::vector<std::string> &parts) const
    {
        // database.schema.table.column -> table.column
        size_t first = parts.size() > 2 ? parts.size() - 2 : 0;
        std::string out;
        // Two parts or fewer are kept as written: a bare c becomes "c" and t.c becomes "t"."c".
        for (size_t i = first; i < parts.size(); ++i) {
            if (!out.empty())
                out += ".";
            out += quoteIdent(parts[i]);
        }
        return out;
    }

    // Plus is split three ways: two number literals add in SQLite, two string literals join with
    // ||, and anything else goes to tsql_add. Division and modulo go to helper functions. Any
    // other operator text passes through verbatim.
    std::string binary(const std::string &op, const Expr &l, const Expr &r)
    {
        std::string a = expr(l), b = expr(r);
        if (op == "+") {
            if (isNumericLiteral(l) && isNumericLiteral(r))
                return "(" + a + " + " + b + ")";
            if (l.kind == Expr::Kind::String && r.kind == Expr::Kind::String)
                return "(" + a + " || " + b + ")";
            // text joins, numbers add: decided on the values
            return "tsql_add(" + a + ", " + b + ")";
        }
        if (op == "/")
            return "tsql_div(" + a + ", " + b + ")";
        if (op == "%")
            return "tsql_mod(" + a + ", " + b + ")";
        // XOR is written as (a | b) - (a & b): 6 ^ 3 gives 7 - 2 = 5. Each operand's SQL appears
        // twice in the result.
        if (op == "^")
            return "((" + a + " | " + b + ") - (" + a + " & " + b + "))";
        return "(" + a + " " + op + " " + b + ")";
    }

    // Appends COLLATE TSQL only when neither operand is a column or a sub-query. So 'a' = 'A'
    // compares under the TSQL collation, while col = 'A' uses the column's own.
    std::string collate(const Expr &left, const Expr *right, const std::string &sql)
    {
        if (carriesCollation(left) || (right && carriesCollation(*right)))
            return sql;
        return sql + " COLLATE TSQL";
    }

    std::string expr(const Expr &e)
    {
        switch (e.kind) {
        case Expr::Kind::Number:
            return e.text;
        case Expr::Kind::String:
            return quoteText(e.text);
        case Expr::Kind::Null:
            return "NULL";
        case Expr::Kind::Column:
            return columnName(e.parts);
        case Expr::Kind::Star:
            return e.parts.empty() ? "*" : columnName(e.parts) + ".*";
        case Expr::Kind::Variable:
            // Variables become SQLite parameters named by sqliteParameter.
            return sqliteParameter(e.text);
        case Expr::Kind::SysVariable:
            return sysVariable(e);
        case Expr::Kind::Unary:
            // The operand gets its own parentheses, so minus applied to -1 emits (-(-1)) rather
            // than --1, which SQL reads as a comment.
            return "(" + e.text + "(" + expr(*e.args[0]) + "))";
        case Expr::Kind::Binary:
            return binary(e.text, *e.args[0], *e.args[1]);
        case Expr::Kind::Compare: {
            std::string l = expr(*e.args[0]);
            // Only the right operand may get COLLATE TSQL, via collate(); the left is emitted as
            // is.
            std::string r = collate(*e.args[0], e.args[1].get(), expr(*e.args[1]));
            return "(" + l + " " + e.text + " " + r + ")";
        }
        case Expr::Kind::And:
            return "(" + expr(*e.args[0]) + " AND " + expr(*e.args[1]) + ")";
        case Expr::Kind::Or:
            return "(" + expr(*e.args[0]) + " OR " + expr(*e.args[1]) + ")";
        case Expr::Kind::Not:
            return "(NOT " + expr(*e.args[0]) + ")";
        case Expr::Kind::Function:
            return function(e);
        case Expr::Kind::DboFunction:
            return dboFunction(e);
        case Expr::Kind::Cast:
            return cast(e);
        case Expr::Kind::Case: {
            std::string out = "CASE";
            if (e.operand)
                out += " " + collate(*e.operand, nullptr, expr(*e.operand));
            for (const auto &w : e.whens)
                out += " WHEN " + expr(*w.first) + " THEN " + expr(*w.second);
            if (e.elseExpr)
                out += " ELSE " + expr(*e.elseExpr);
            return out + " END";
        }
        case Expr::Kind::Between:
            return "(" + collate(*e.args[0], nullptr, expr(*e.args[0])) + (e.negated ? " NOT" : "") + " BETWEEN "
                   + expr(*e.args[1]) + " AND " + expr(*e.args[2]) + ")";
        case Expr::Kind::InList: {
            // As with BETWEEN, only the tested value is collated, and only when it is not a column
            // or sub-query.
            std::string out = "(" + collate(*e.args[0], nullptr, expr(*e.args[0])) + (e.negated ? " NOT" : "") + " IN (";
            for (size_t i = 1; i < e.args.size(); ++i)
                out += (i > 1 ? ", " : "") + expr(*e.args[i]);
            return out + "))";
        }
        case Expr::Kind::InSelect:
            // Sub-queries are emitted without statement metadata, so a variable assignment inside
            // one fails with error 141.
            return "(" + expr(*e.args[0]) + (e.negated ? " NOT" : "") + " IN (" + select(*e.select, nullptr) + "))";
        case Expr::Kind::Exists:
            return std::string("(") + (e.negated ? "NOT " : "") + "EXISTS (" + select(*e.select, nullptr) + "))";
        case Expr::Kind::Subquery:
            return "(" + select(*e.select, nullptr) + ")";
        case Expr::Kind::IsNull:
            return "(" + expr(*e.args[0]) + (e.negated ? " IS NOT NULL)" : " IS NULL)");
        case Expr::Kind::Like: {
            // LIKE goes to tsql_like; a third argument, when present, is passed as well, and NOT
            // wraps the whole call.
            std::string out = std::string("(") + (e.negated ? "NOT " : "") + "tsql_like(" + expr(*e.args[0]) + ", "
                              + expr(*e.args[1]);
            if (e.args.size() > 2)
                out += ", " + expr(*e.args[2]);
            return out + "))";
        }
        }
        // Reached only for an expression kind that no case above returns for.
        fail(102, "Incorrect syntax.");
    }

    std::string sysVariable(const Expr &e)
    {
        // Each known system variable maps to a named parameter (:sys_…) or to a fixed literal.
        // Here @@error is always 0 and @@fetch_status always -1.
        static const std::map<std::string, std::string> known = {
            {"@@identity", ":sys_identity"},   {"@@rowcount", ":sys_rowcount"}, {"@@trancount", ":sys_trancount"},
            {"@@error", "0"},                  {"@@spid", ":sys_spid"},              {"@@fetch_status", "-1"},
            {"@@servername", "'QUILLARO-LAB'"}, {"@@version", "'Quillaro lab database (SQLite)'"},
            {"@@language", "'us_english'"},    {"@@textsize", "2147483647"},    {"@@options", "0"},
        };
        auto it = known.find(e.text);
        if (it == known.end())
            fail(137, "Must declare the scalar variable \"" + e.display + "\".");
        return it->second;
    }

    std::string datePart(const Expr &e, const std::string &function)
    {
        // The date part must be a bare identifier such as year or dd. A quoted string is rejected
        // naming its text; any other form is rejected naming '?'.
        if (e.kind != Expr::Kind::Column || e.parts.size() != 1)
            fail(155, "'" + (e.kind == Expr::Kind::String ? e.text : std::string("?"))
                          + "' is not a recognized " + function + " option.");
        static const std::map<std::string, std::string> parts = {
            {"year", "year"},     {"yy", "year"},      {"yyyy", "year"},    {"quarter", "quarter"}, {"qq", "quarter"},
            {"q", "quarter"},     {"month", "month"},  {"mm", "month"},     {"m", "month"},         {"day", "day"},
            {"dd", "day"},        {"d", "day"},        {"dayofyear", "day"}, {"dy", "day"},         {"y", "day"},
            {"week", "week"},     {"wk", "week"},      {"ww", "week"},      {"hour", "hour"},       {"hh", "hour"},
            {"minute", "minute"}, {"mi", "minute"},    {"n", "minute"},     {"second", "second"},   {"ss", "second"},
            {"s", "second"},      {"millisecond", "millisecond"}, {"ms", "millisecond"}, {"weekday", "weekday"},
            {"dw", "weekday"},
        };
        // Matched case-insensitively and emitted as the canonical name in quotes: DD and dd both
        // give 'day'.
        auto it = parts.find(asciiLower(e.parts[0]));
        if (it == parts.end())
            fail(155, "'" + e.parts[0] + "' is not a recognized " + function + " option.");
        return quoteText(it->second);
    }

    std::string function(const Expr &e)
    {
        const std::string &name = e.text;
        size_t argc = e.args.size();
        // All four current-time names read the same :sys_now parameter and take no arguments.
        if (name == "getdate" || name == "sysdatetime" || name == "current_timestamp" || name == "getutcdate") {
            if (argc)
                fail(174, "The " + name + " function requires 0 arguments.");
            return ":sys_now";
        }
        if (name == "scope_identity") {
            if (argc)
                fail(174, "The scope_identity function requires 0 arguments.");
            return ":sys_scopeid";
        }
        if (name == "dateadd" || name == "datediff") {
            if (argc != 3)
                fail(174, "The " + name + " function requires 3 argument(s).");
            // The date part is checked and normalised first; then the other two arguments are
            // emitted in order.
            return "tsql_" + name + "(" + datePart(*e.args[0], name) + ", " + expr(*e.args[1]) + ", "
                   + expr(*e.args[2]) + ")";
        }
        if (name == "datepart") {
            if (argc != 2)
                fail(174, "The datepart function requires 2 argument(s).");
            return "tsql_datepart(" + datePart(*e.args[0], name) + ", " + expr(*e.args[1]) + ")";
        }
        // When the first argument's type is unknown, this falls through to the table's plain
        // ifnull.
        if (name == "isnull" && argc == 2 && !e.star) {
            // the replacement converts to the first argument's type, only when it is used
            if (std::optional<ColumnType> t = isnullType(*e.args[0]))
                return "ifnull(" + expr(*e.args[0]) + ", tsql_convert(" + quoteText(t->declaration()) + ", "
                       + expr(*e.args[1]) + ", NULL))";
        }
        auto it = builtinFunctions().find(name);
        if (it == builtinFunctions().end())
            fail(195, "'" + e.display + "' is not a recognized built-in function name.");
        const BuiltinFunction &builtin = it->second;
        // A star argument is valid only for COUNT and COUNT_BIG, and both give count(*).
        if (e.star) {
            if (name != "count" && name != "count_big")
                fail(102, "Incorrect syntax near '*'.");
            return "count(*)";
        }
        // The error states a range when the bounds differ: round with 1 argument reports that it
        // requires 2 to 3 argument(s).
        if (static_cast<int>(argc) < builtin.minArgs || static_cast<int>(argc) > builtin.maxArgs) {
            std::string count = builtin.minArgs == builtin.maxArgs
                                    ? std::to_string(builtin.minArgs)
                                    : std::to_string(builtin.minArgs) + " to " + std::to_string(builtin.maxArgs);
            fail(174, "The " + name + " function requires " + count + " argument(s).");
        }
        std::string out = std::string(builtin.sqlName) + "(";
        // DISTINCT is passed through to the SQLite call, as in count(DISTINCT x).
        if (e.distinct)
            out += "DISTINCT ";
        for (size_t i = 0; i < argc; ++i)
            out += (i ? ", " : "") + expr(*e.args[i]);
        return out + ")";
    }

    std::string dboFunction(const Expr &e)
    {
        // User functions must be known to the engine and take exactly argCount arguments. Too few
        // and too many raise different errors.
        const FunctionDef *def = m_engine.findFunction(e.text);
        if (!def)
            fail(4121, "Cannot find either column \"dbo\" or the user-defined function or aggregate \"" + e.display
                           + "\", or the name is ambiguous.");
        if (static_cast<int>(e.args.size()) < def->argCount)
            fail(313, "An insufficient number of arguments were supplied for the procedure or function " + e.display
                          + ".");
        if (static_cast<int>(e.args.size()) > def->argCount)
            fail(8144, "Procedure or function " + e.display + " has too many arguments specified.");
        // Emitted under a quoted, lowercased dbo_ name: a function named GetTotal is called as
        // "dbo_gettotal".
        std::string out = quoteIdent("dbo_" + asciiLower(e.text)) + "(";
        for (size_t i = 0; i < e.args.size(); ++i)
            out += (i ? ", " : "") + expr(*e.args[i]);
        return out + ")";
    }

    std::string cast(const Expr &e)
    {
        // tsql_convert receives the declaration as written, the value, and the style, or NULL when
        // the style is below 0.
        std::string out = "tsql_convert(" + quoteText(e.castDecl) + ", " + expr(*e.args[0]) + ", "
                          + (e.style >= 0 ? std::to_string(e.style) : std::string("NULL"));
        // numeric(p,s) shown as text keeps its scale
        const Expr &inner = *e.args[0];
        // For CAST(CAST(x AS numeric(10,2)) AS varchar), a fourth argument of 2 is passed.
        if (e.castType.isText() && inner.kind == Expr::Kind::Cast && inner.castType.type == SqlType::Numeric)
            out += ", " + std::to_string(inner.castType.scale);
        return out + ")";
    }

    // ------------------------------------------------------------ selects

    // A table of the lab's database. SQLite's own tables (sqlite_master and the like) are not
    // among them: to a client they do not exist.
    std::string tableName(const std::string &name)
    {
        // rfind(…, 0) == 0 is a prefix test, so any name starting with sqlite_, in any case, is
        // refused with the invalid-object error.
        if (asciiLower(name).rfind("sqlite_", 0) == 0)
            fail(208, "Invalid object name '" + name + "'.");
        return quoteIdent(name);
    }

    std::string tableSource(const TableSource &t)
    {
        switch (t.kind) {
        case TableSource::Kind::Table:
            // An alias is emitted only when given; without one, the table is referenced by its own
            // name.
            return tableName(t.name) + (t.alias.empty() ? "" : " AS " + quoteIdent(t.alias));
        case TableSource::Kind::Derived:
            return "(" + select(*t.derived, nullptr) + ") AS " + quoteIdent(t.alias);
        case TableSource::Kind::Join: {
            std::string out = tableSource(*t.left) + " " + t.joinType + " ";
            // A join nested on the right is bracketed so it stays grouped as written, while a
            // left-nested join already reads left to right. A join without ON is emitted without
            // it.
            if (t.right->kind == TableSource::Kind::Join)
                out += "(" + tableSource(*t.right) + ")";
            else
                out += tableSource(*t.right);
            if (t.on)
                out += " ON " + expr(*t.on);
            return out;
        }
        }
        return {};
    }

    std::string selectCore(const Select &s, CompiledStatement *meta, bool allowLimit)
    {
        // The scope covers the select list, WHERE, GROUP BY and HAVING, and is popped when this
        // returns. That is why ORDER BY in select() pushes its own.
        ScopeGuard scope(*this, s.from.get());
        std::string out = "SELECT ";
        if (s.distinct)
            out += "DISTINCT ";
        bool anyAssign = false, anyPlain = false;
        for (size_t i = 0; i < s.items.size(); ++i) {
            const auto &item = s.items[i];
            if (i)
                out += ", ";
            const Expr &e = *item.expr;
            // An assignment item (SELECT @v = …) is allowed only at statement level, where meta
            // exists. Its target goes to assignTargets in list order, and its expression is
            // emitted without an alias.
            if (!item.assignVariable.empty()) {
                anyAssign = true;
                if (!meta)
                    fail(141, "A SELECT statement that assigns a value to a variable must not be combined with "
                              "data-retrieval operations.");
                meta->assignTargets.push_back(item.assignVariable);
                out += expr(e);
                continue;
            }
            anyPlain = true;
            if (e.kind == Expr::Kind::Star) {
                out += expr(e);
                continue;
            }
            // Result names are the alias, else a column's last part, else (at statement level
            // only) kUnnamedColumnMark plus the batch-wide counter. Unnamed expressions inside
            // sub-queries get no AS.
            std::string name;
            if (item.hasAlias)
                name = item.alias;
            else if (e.kind == Expr::Kind::Column)
                name = e.parts.back();
            else if (meta)
                name = std::string(1, kUnnamedColumnMark) + std::to_string(++m_unnamed);
            out += expr(e);
            if (!name.empty())
                out += " AS " + quoteIdent(name);
            // Result types are recorded by lowercased name. Casts, user functions and
            // getdate/sysdatetime fix a type, and a bare variable records its name in
            // variableTypes. Other functions, CASE and numbers are recorded when staticType knows
            // a type. A repeated name keeps the last entry.
            if (meta && !name.empty()) {
                if (e.kind == Expr::Kind::Cast) {
                    meta->forcedTypes[asciiLower(name)] = e.castType;
                } else if (e.kind == Expr::Kind::DboFunction) {
                    if (const FunctionDef *def = m_engine.findFunction(e.text))
                        meta->forcedTypes[asciiLower(name)] = def->resultType;
                } else if (e.kind == Expr::Kind::Function && (e.text == "getdate" || e.text == "sysdatetime")) {
                    meta->forcedTypes[asciiLower(name)] = ColumnType::fromDeclaration("datetime");
                } else if (e.kind == Expr::Kind::Variable) {
                    meta->variableTypes[asciiLower(name)] = e.text;
                } else if (e.kind == Expr::Kind::Function || e.kind == Expr::Kind::Case
                           || e.kind == Expr::Kind::Number) {
                    if (std::optional<ColumnType> t = staticType(e))
                        meta->forcedTypes[asciiLower(name)] = *t;
                }
            }
        }
        // Mixing assignment items with plain items is the same error even at statement level.
        if (anyAssign && anyPlain)
            fail(141, "A SELECT statement that assigns a value to a variable must not be combined with data-retrieval "
                      "operations.");
        if (s.from)
            out += " FROM " + tableSource(*s.from);
        if (s.where)
            out += " WHERE " + expr(*s.where);
        if (!s.groupBy.empty()) {
            out += " GROUP BY ";
            for (size_t i = 0; i < s.groupBy.size(); ++i)
                out += (i ? ", " : "") + expr(*s.groupBy[i]);
        }
        if (s.having)
            out += " HAVING " + expr(*s.having);
        // TOP becomes LIMIT here only for a single select without ORDER BY; otherwise select()
        // places it, since LIMIT must follow ORDER BY.
        if (s.top && allowLimit && s.orderBy.empty() && s.unions.empty())
            out += " LIMIT " + expr(*s.top);
        return out;
    }

    std::string select(const Select &s, CompiledStatement *meta)
    {
        std::string out;
        // In a compound select, TOP binds to its own part, and SQLite allows LIMIT only at the end
        // of the whole compound. So each part with TOP is wrapped as SELECT * FROM (… LIMIT n).
        bool compound = !s.unions.empty();
        if (compound && s.top) {
            out = "SELECT * FROM (" + selectCore(s, meta, false) + " LIMIT " + expr(*s.top) + ")";
        } else {
            out = selectCore(s, meta, true);
        }
        for (const auto &u : s.unions) {
            out += u.first ? " UNION ALL " : " UNION ";
            const Select &part = *u.second;
            if (part.top)
                out += "SELECT * FROM (" + selectCore(part, nullptr, false) + " LIMIT " + expr(*part.top) + ")";
            else
                out += selectCore(part, nullptr, true);
        }
        if (!s.orderBy.empty()) {
            // selectCore's scope is gone by now, so the first part's FROM is pushed again for the
            // ORDER BY terms.
            ScopeGuard scope(*this, s.from.get());
            out += " ORDER BY ";
            for (size_t i = 0; i < s.orderBy.size(); ++i) {
                const Expr &e = *s.orderBy[i].expr;
                std::string term = expr(e);
                // text sorts without regard to case, as the lab's collation does
                if (e.kind != Expr::Kind::Column && e.kind != Expr::Kind::Number && !compound)
                    term += " COLLATE TSQL";
                out += (i ? ", " : "") + term + (s.orderBy[i].descending ? " DESC" : "");
            }
            // For a single select, TOP with ORDER BY lands here: SELECT TOP 3 name FROM t ORDER BY
            // name ends in ORDER BY "name" LIMIT 3.
            if (s.top && !compound)
                out += " LIMIT " + expr(*s.top);
        }
        return out;
    }

    // ------------------------------------------------------------ data changes

    std::string insert(const Statement &st)
    {
        std::string out = "INSERT INTO " + tableName(st.table);
        if (!st.columns.empty()) {
            out += " (";
            for (size_t i = 0; i < st.columns.size(); ++i)
                out += (i ? ", " : "") + quoteIdent(st.columns[i]);
            out += ")";
        }
        if (st.defaultValues)
            return out + " DEFAULT VALUES";
        // INSERT … SELECT emits the select without metadata, so a variable assignment there fails
        // with error 141.
        if (st.select)
            return out + " " + select(*st.select, nullptr);
        out += " VALUES ";
        for (size_t r = 0; r < st.rows.size(); ++r) {
            // With a column list, every row must hold exactly that many values. Without one, the
            // counts are not checked here.
            if (!st.columns.empty() && st.rows[r].size() != st.columns.size())
                fail(110, "There are fewer columns in the INSERT statement than values specified in the VALUES "
                          "clause. The number of values in the VALUES clause must match the number of columns "
                          "specified in the INSERT statement.");
            out += r ? ", (" : "(";
            for (size_t i = 0; i < st.rows[r].size(); ++i)
                out += (i ? ", " : "") + expr(*st.rows[r][i]);
            out += ")";
        }
        return out;
    }

    // The table source an UPDATE/DELETE … FROM names as its target (by alias or name).
    const TableSource *findTarget(const TableSource &t, const std::string &target)
    {
        if (t.kind == TableSource::Kind::Join) {
            if (const TableSource *found = findTarget(*t.left, target))
                return found;
            return findTarget(*t.right, target);
        }
        if (t.kind != TableSource::Kind::Table)
            return nullptr;
        std::string want = asciiLower(target);
        if (!t.alias.empty() && asciiLower(t.alias) == want)
            return &t;
        if (asciiLower(t.name) == want)
            return &t;
        return nullptr;
    }

    // The target of UPDATE/DELETE … FROM among the joined sources (error 208 when none names
    // it) and the name the joined rows know it by.
    std::pair<const TableSource *, std::string> joinedTarget(const Statement &st)
    {
        // The target is then referred to by the alias the joined rows use, or by its name when it
        // has none.
        const TableSource *target = findTarget(*st.from, st.table);
        if (!target)
            fail(208, "Invalid object name '" + st.table + "'.");
        return {target, quoteIdent(target->alias.empty() ? target->name : target->alias)};
    }

    std::string update(const Statement &st)
    {
        // Without FROM, a local TableSource named after the target is put in scope, so unqualified
        // columns in SET and WHERE get the target's types.
        TableSource self;
        self.name = st.table;
        ScopeGuard scope(*this, st.from ? st.from.get() : &self);
        if (!st.from) {
            std::string out = "UPDATE " + tableName(st.table) + " SET ";
            for (size_t i = 0; i < st.sets.size(); ++i)
                out += (i ? ", " : "") + quoteIdent(st.sets[i].first) + " = " + expr(*st.sets[i].second);
            if (st.where)
                out += " WHERE " + expr(*st.where);
            return out;
        }
        // UPDATE target SET … FROM joins WHERE …: each set value is read from the joined row of
        // the target row, and only rows the join yields are touched.
        const auto [target, alias] = joinedTarget(st);
        std::string from = tableSource(*st.from);
        // The WHERE text is built once and reused in every subquery; a missing WHERE becomes 1.
        std::string where = st.where ? expr(*st.where) : "1";
        // The updated table is aliased lab_target so the FROM clause can name the same table under
        // its own alias. Each SET value is a correlated subquery over the join that matches the
        // target's rowid and takes the first joined row. The outer WHERE keeps only rowids the
        // join yields.
        std::string out = "UPDATE " + quoteIdent(target->name) + " AS \"lab_target\" SET ";
        for (size_t i = 0; i < st.sets.size(); ++i)
            out += (i ? ", " : "") + quoteIdent(st.sets[i].first) + " = (SELECT " + expr(*st.sets[i].second)
                   + " FROM " + from + " WHERE (" + where + ") AND " + alias + ".rowid = \"lab_target\".rowid LIMIT 1)";
        out += " WHERE \"lab_target\".rowid IN (SELECT " + alias + ".rowid FROM " + from + " WHERE " + where + ")";
        return out;
    }

    std::string remove(const Statement &st)
    {
        TableSource self;
        self.name = st.table;
        ScopeGuard scope(*this, st.from ? st.from.get() : &self);
        if (!st.from) {
            std::string out = "DELETE FROM " + tableName(st.table);
            if (st.where)
                out += " WHERE " + expr(*st.where);
            return out;
        }
        const auto [target, alias] = joinedTarget(st);
        // A joined DELETE removes exactly the target rows whose rowid the join, filtered by WHERE,
        // yields.
        return "DELETE FROM " + quoteIdent(target->name) + " WHERE rowid IN (SELECT " + alias + ".rowid FROM "
               + tableSource(*st.from) + (st.where ? " WHERE " + expr(*st.where) : std::string()) + ")";
    }
};

}  // namespace

// Turns a T-SQL variable into a SQLite parameter name. The first character is replaced by @, and
// letters, digits, underscore and bytes from 0x80 up are kept. Any other byte becomes $ plus two
// lowercase hex digits. $ itself is escaped too, so the mapping reverses: @a#b becomes @a$23b.
std::string sqliteParameter(const std::string &variable)
{
    std::string out = "@";
    for (size_t i = 1; i < variable.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(variable[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80) {
            out += static_cast<char>(c);
        } else {
            out += '$';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Reverses sqliteParameter: each $ followed by two more characters is read as a hex byte, so
// @a$23b gives back @a#b. Other characters are copied as they are.
std::string variableOfParameter(const std::string &parameter)
{
    std::string out = "@";
    for (size_t i = 1; i < parameter.size(); ++i) {
        if (parameter[i] == '$' && i + 2 < parameter.size()) {
            out += static_cast<char>(std::stoi(parameter.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += parameter[i];
        }
    }
    return out;
}

// Parses the whole batch first, then compiles its statements in order with one Emitter, so
// generated column names stay unique across the batch. The first SqlError thrown propagates out,
// and no partial batch is returned.
std::shared_ptr<const TranslatedBatch> translateBatch(const std::string &tsql, const Engine &engine,
                                                      const ColumnTypeLookup &columns)
{
    std::vector<Statement> statements = tsql::parseBatch(tsql);
    auto batch = std::make_shared<TranslatedBatch>();
    Emitter emitter(engine, columns);
    for (const auto &st : statements)
        batch->statements.push_back(emitter.statement(st));
    return batch;
}

}  // namespace lab
