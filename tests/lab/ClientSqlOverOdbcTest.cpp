// The client's SQL list (tests/lab/data/client_sql.txt) sent over the wire: the real ODBC
// driver (unixODBC + FreeTDS) against the lab's TDS server on a freshly seeded lab. Texts go
// as batches, typed calls as {call} with bound parameters in declared order and outputs read
// once every result is read, transactions through autocommit and SQLEndTran. Values are
// compared as a client reads them, as text in UTF-8. Three ways of sending typed calls run
// the list, each a different road through the driver and the server: wide text with
// SQLPrepare/SQLExecute; narrow (UTF-8) text with SQLExecDirect; and, as a client that
// cannot bind outputs does (pyodbc), `DECLARE @o ...; EXEC Name @In=?, @Out=@o OUTPUT;
// SELECT @o` with its inputs bound as nvarchar.
#include "../support/TestOdbcDriver.h"
#include "ClientSqlList.h"
#include "EngineTestSupport.h"
#include "WideText.h"
#include "tds/TdsServer.h"

#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

using namespace lab;
using namespace clientsql;
using labtest::toUtf16;
using labtest::toUtf8;

namespace {

// A fixed lab clock, so entries that depend on today's date give the same answers on every run.
const char *const kNow = "2024-05-15 10:00:00";
// A fixed loopback address; the server picks its own port at start and the connection string uses
// that port.
constexpr const char *kHost = "127.0.0.31";
constexpr const char *kPassword = "client-sql-secret";

// The pointer points into `s`, so it is valid only while `s` lives and is not resized. The cast
// relies on SQLWCHAR being a 16-bit unit like char16_t.
SQLWCHAR *wide(std::u16string &s) { return reinterpret_cast<SQLWCHAR *>(s.data()); }

// Walks diagnostic records 1, 2, … until SQLGetDiagRecW stops succeeding. The reported length is
// the full message length even when it was cut to the buffer, so it is clipped to 1023 units.
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {}, text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(SQLGetDiagRecW(type, handle, i, state, &native, text, 1024, &length)))
            break;
        out += "[" + toUtf8(reinterpret_cast<char16_t *>(state), 5) + "] " + std::to_string(native) + " "
               + toUtf8(reinterpret_cast<char16_t *>(text), size_t(std::min<SQLSMALLINT>(length, 1023))) + "; ";
    }
    // Never empty: callers treat an empty error string as success.
    return out.empty() ? "no diagnostics; " : out;
}

using Cell = std::optional<std::string>;   // nullopt = NULL

// One result of a statement: a row set (columns named) or a row count alone.
struct Result {
    // Empty for a result that carries only a row count.
    std::vector<std::string> columns;
    std::vector<std::vector<Cell>> rows;
    // -1 until SQLRowCount fills it.
    SQLLEN rowCount = -1;
};

struct Reply {
    std::string error;                     // the diagnostics of a failed call
    std::vector<Result> results;
    std::vector<std::optional<Cell>> outputs;   // in the order of the output parameters; nullopt = never filled

    // the row set the client reads: the first one, wherever it stands
    const Result *rowSet() const
    {
        for (const Result &r : results)
            if (!r.columns.empty())
                return &r;
        return nullptr;
    }
    // The result whose row count the `affected:` check reads: the row set if there is one,
    // otherwise the first result.
    const Result *counted() const
    {
        const Result *rs = rowSet();
        return rs ? rs : results.empty() ? nullptr : &results.front();
    }
};

// Matches column names without regard to case and takes the first match; -1 is what
// checkRowSetShape expects for a missing column.
int columnIndex(const Result &r, const std::string &name)
{
    for (size_t c = 0; c < r.columns.size(); ++c)
        if (lower(r.columns[c]) == lower(name))
            return int(c);
    return -1;
}

// How a client binds and reads text, and how it sends a typed call.
struct Style {
    const char *name;
    bool narrow;     // SQL_C_CHAR (UTF-8) instead of SQL_C_WCHAR
    bool direct;     // SQLExecDirect instead of SQLPrepare + SQLExecute
    bool viaDeclare; // typed calls as DECLARE/EXEC/SELECT text, text inputs as nvarchar
};

// gtest uses this to print the parameter by its style name in failure output.
void PrintTo(const Style &style, std::ostream *out) { *out << style.name; }

// A typed-call parameter bound as the client binds it: text under its declared SQL type,
// numbers in their own C types.
struct BoundParam {
    // an output whose indicator still holds this was never filled by the driver
    static constexpr SQLLEN kUnfilled = -12345;

    // Defaults describe a wide varchar; bindParam overwrites them for the declared type.
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    std::u16string text;
    std::string narrowText;
    SQLINTEGER i32 = 0;
    SQLBIGINT i64 = 0;
    SQLCHAR u8 = 0;
    SQLDOUBLE real = 0;
    SQLLEN indicator = 0;

    // For text, this returns the string's own storage. ODBC keeps bound pointers until execution,
    // so neither string may be resized after SQLBindParameter.
    SQLPOINTER buffer()
    {
        switch (cType) {
        case SQL_C_SLONG: return &i32;
        case SQL_C_SBIGINT: return &i64;
        case SQL_C_UTINYINT: return &u8;
        case SQL_C_DOUBLE: return &real;
        case SQL_C_CHAR: return narrowText.data();
        default: return text.data();
        }
    }
    // Byte size of a text buffer, terminator included; 0 for numeric C types, which have a fixed
    // size.
    SQLLEN bufferLength() const
    {
        return cType == SQL_C_WCHAR ? SQLLEN(text.size() * sizeof(char16_t))
                                    : cType == SQL_C_CHAR ? SQLLEN(narrowText.size()) : 0;
    }

    // Three outcomes: nullopt when the driver never wrote the indicator, an empty Cell for NULL,
    // otherwise the value as text.
    std::optional<Cell> value() const
    {
        if (indicator == kUnfilled)
            return std::nullopt;
        if (indicator == SQL_NULL_DATA)
            return Cell();   // NULL
        switch (cType) {
        case SQL_C_SLONG: return std::to_string(i32);
        case SQL_C_SBIGINT: return std::to_string(i64);
        case SQL_C_UTINYINT: return std::to_string(unsigned(u8));
        case SQL_C_DOUBLE: {
            char b[32];
            // %.15g prints 0.1 as "0.1", not as its full binary expansion; sameValue compares
            // numbers anyway.
            std::snprintf(b, sizeof b, "%.15g", real);
            return std::string(b);
        }
        case SQL_C_CHAR: {
            // The indicator is the value's length in bytes and may exceed the buffer on
            // truncation. For a varchar(10) output the buffer is 44 bytes, so a reported 50 is cut
            // to 43.
            const size_t n = std::min(indicator >= 0 ? size_t(indicator) : 0, narrowText.size() - 1);
            return narrowText.substr(0, n);
        }
        default: {
            // The indicator counts bytes, so it is halved to get char16_t units, then clipped to
            // the buffer less its terminator.
            size_t n = indicator >= 0 ? size_t(indicator) / sizeof(char16_t) : 0;
            n = std::min(n, text.size() - 1);
            return toUtf8(text.data(), n);
        }
        }
    }
};

// "varchar(50)" etc. with its value (a literal of the list, or none for an output).
std::string bindParam(BoundParam &p, const ParamDecl &decl, const std::string &literal, const Style &style)
{
    // Returns an empty string on success, otherwise the reason the parameter cannot be bound.
    const bool narrow = style.narrow;
    const std::string type = lower(decl.type);
    const size_t paren = type.find('(');
    const std::string base = trim(type.substr(0, paren));
    // "varchar(50)" gives base "varchar" and length 50, since stoul stops at ')'. "int" has no
    // '(', so substr(0, npos) keeps the whole text and the length is 1.
    const SQLULEN length = paren == std::string::npos ? 1 : SQLULEN(std::stoul(type.substr(paren + 1)));
    // Only an input can be NULL; the literal null is matched in any case.
    const bool isNull = !decl.output && lower(literal) == "null";
    if (base == "varchar" || base == "char") {
        p.cType = SQL_C_WCHAR;
        // The declare road binds text as nvarchar (SQL_WVARCHAR); the others keep the declared
        // char or varchar.
        p.sqlType = style.viaDeclare ? SQL_WVARCHAR : base == "char" ? SQL_CHAR : SQL_VARCHAR;
        p.size = length;
        if (narrow) {
            p.cType = SQL_C_CHAR;
            if (decl.output) {
                p.narrowText.assign(4 * length + 4, '\0');   // a code-page byte may take three in UTF-8
            } else {
                p.narrowText = unquote(literal);
                // The indicator is the byte length without the terminator, which is appended after
                // the length is taken.
                p.indicator = SQLLEN(p.narrowText.size());
                p.narrowText.push_back('\0');
            }
        } else if (decl.output) {
            p.text.assign(2 * length + 2, u'\0');   // room for the whole value and its terminator
        } else {
            // unquote turns 'It''s' into It's before it is converted to UTF-16.
            p.text = toUtf16(unquote(literal));
            p.indicator = SQLLEN(p.text.size() * sizeof(char16_t));
            p.text.push_back(u'\0');
        }
    } else if (base == "int") {
        p.cType = SQL_C_SLONG;
        p.sqlType = SQL_INTEGER;
        // Outputs and NULL inputs leave the field at zero; the indicator decides what is sent.
        if (!decl.output && !isNull)
            p.i32 = SQLINTEGER(std::stol(literal));
    } else if (base == "bigint") {
        p.cType = SQL_C_SBIGINT;
        p.sqlType = SQL_BIGINT;
        if (!decl.output && !isNull)
            p.i64 = std::stoll(literal);
    } else if (base == "tinyint") {
        p.cType = SQL_C_UTINYINT;
        p.sqlType = SQL_TINYINT;
        if (!decl.output && !isNull)
            p.u8 = SQLCHAR(std::stoi(literal));
    } else if (base == "float") {
        p.cType = SQL_C_DOUBLE;
        p.sqlType = SQL_FLOAT;
        // 53 is the precision, in bits, of float(53), the double-precision SQL float.
        p.size = 53;
        if (!decl.output && !isNull)
            p.real = std::stod(literal);
    } else {
        // An undeclared type fails the entry instead of being bound as something else.
        return "no binding for the declared type " + decl.type;
    }
    if (isNull)
        p.indicator = SQL_NULL_DATA;
    // Set last so an output always starts as unfilled; value() then tells whether the driver wrote
    // back.
    if (decl.output)
        p.indicator = BoundParam::kUnfilled;
    return {};
}

// Each test gets one engine, one server and one ODBC connection. `vars` carries kept values from
// entry to entry, so the list runs in order.
class ClientSqlOverOdbc : public ::testing::TestWithParam<Style> {
protected:
    // narrow text is UTF-8 only under a UTF-8 locale when the connection is made
    labtest::ScopedLocale locale{"C.UTF-8"};

    // The list is loaded first, so a broken list fails before any server starts; the test driver
    // is registered before connecting.
    void SetUp() override
    {
        std::string error;
        entries = loadEntries(dataPath(), &error);
        ASSERT_TRUE(error.empty()) << error;
        ASSERT_FALSE(entries.empty());

        ASSERT_TRUE(labtest::useTestOdbcDriver());

        engine = labtest::openEngine(root.path() + "/lab", true, kNow);
        ASSERT_TRUE(engine);
        ASSERT_TRUE(server.start(kHost, 0, *engine, kPassword, &error)) << error;

        // The ODBC version must be set on the environment before a connection handle can be
        // allocated from it.
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        std::u16string cs = toUtf16("Driver={SQL Server};Server=" + std::string(kHost) + ","
                                    + std::to_string(server.port()) + ";Database=quillaro;UID=quillaro;PWD="
                                    + kPassword + ";");
        SQLWCHAR out[1024];
        SQLSMALLINT outLength = 0;
        const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, wide(cs), SQL_NTS, out, 1024, &outLength,
                                               SQL_DRIVER_NOPROMPT);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << diagnostics(SQL_HANDLE_DBC, dbc);
        // Set only after a successful connect, so TearDown disconnects only what was connected.
        connected = true;
        // A single statement handle serves every statement; readAll closes its cursor after each
        // one.
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    }

    // Frees the handles in the reverse order of allocation, then stops the server.
    void TearDown() override
    {
        if (stmt)
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (connected)
            SQLDisconnect(dbc);
        if (dbc)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
        server.stop();
    }

    // The whole value in as many pieces as it takes, read as `cType` (SQL_C_CHAR or SQL_C_WCHAR)
    // in units of `Char`; `toText` makes UTF-8 of it.
    template<typename Char, typename ToText>
    Cell readPieces(SQLUSMALLINT column, SQLSMALLINT cType, ToText toText)
    {
        std::basic_string<Char> value;
        Char buffer[4096 / sizeof(Char)];
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN rc = SQLGetData(stmt, column, cType, buffer, sizeof buffer, &indicator);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                return "<error " + diagnostics(SQL_HANDLE_STMT, stmt) + ">";
            if (indicator == SQL_NULL_DATA)
                return std::nullopt;
            // SQL_NO_TOTAL, or a remaining length at least the buffer's size, means the piece
            // filled the buffer up to its terminator.
            const bool partial = indicator == SQL_NO_TOTAL || size_t(indicator) >= sizeof buffer;
            value.append(buffer, partial ? std::size(buffer) - 1 : size_t(indicator) / sizeof(Char));
            if (rc == SQL_SUCCESS)
                break;
        }
        return toText(value);
    }

    Cell readCell(SQLUSMALLINT column)
    {
        // The narrow style reads columns as SQL_C_CHAR, which is UTF-8 only under the locale set
        // above.
        if (GetParam().narrow)
            return readPieces<char>(column, SQL_C_CHAR, [](const std::string &v) { return v; });
        return readPieces<char16_t>(column, SQL_C_WCHAR,
                                    [](const std::u16string &v) { return toUtf8(v.data(), v.size()); });
    }

    // Reads every result of the statement just executed (`rc` its return code), then closes it.
    Reply readAll(SQLRETURN rc)
    {
        // Walks every result through SQLMoreResults: row sets, and row counts of statements that
        // return no rows.
        Reply reply;
        while (rc != SQL_NO_DATA) {
            if (!SQL_SUCCEEDED(rc)) {
                reply.error = diagnostics(SQL_HANDLE_STMT, stmt);
                break;
            }
            Result result;
            SQLSMALLINT columns = 0;
            // 0 for a result with no row set, such as an insert.
            SQLNumResultCols(stmt, &columns);
            for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
                SQLWCHAR name[256] = {};
                SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
                SQLULEN size = 0;
                SQLDescribeColW(stmt, c, name, 256, &nameLength, &sqlType, &size, &digits, &nullable);
                result.columns.push_back(toUtf8(reinterpret_cast<char16_t *>(name), size_t(std::min<SQLSMALLINT>(nameLength, 255))));
            }
            if (columns > 0) {
                SQLRETURN f;
                while ((f = SQLFetch(stmt)) == SQL_SUCCESS || f == SQL_SUCCESS_WITH_INFO) {
                    result.rows.emplace_back();
                    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c)
                        result.rows.back().push_back(readCell(c));
                }
                // A fetch error keeps the rows read so far and stops reading further results.
                if (f == SQL_ERROR) {
                    reply.error = diagnostics(SQL_HANDLE_STMT, stmt);
                    reply.results.push_back(std::move(result));
                    break;
                }
            }
            // Taken for row sets too; counted() decides which result's count is used.
            SQLRowCount(stmt, &result.rowCount);
            reply.results.push_back(std::move(result));
            // SQL_NO_DATA ends the loop; a failure is recorded at the top of the next pass.
            rc = SQLMoreResults(stmt);
        }
        // SQL_CLOSE drops the cursor and any pending results, so the handle can run the next
        // statement.
        SQLFreeStmt(stmt, SQL_CLOSE);
        return reply;
    }

    Reply execText(const std::string &sql)
    {
        std::u16string text = toUtf16(sql);
        return readAll(SQLExecDirectW(stmt, wide(text), SQL_NTS));
    }

    // {call Name(?,...)}: inputs and outputs bound in declared order; the outputs are
    // read once SQLMoreResults has said there is nothing more.
    Reply execCall(const Entry &e)
    {
        // Any binding or substitution problem returns before anything is sent.
        Reply reply;
        std::vector<BoundParam> params(e.params.size());
        std::string marks;
        for (size_t i = 0; i < e.params.size(); ++i) {
            std::string literal, missing;
            if (!e.params[i].output) {
                // Only inputs carry a literal; outputs are bound with an empty one.
                literal = substitute(e.params[i].value, vars, &missing);
                if (!missing.empty()) {
                    reply.error = "no value kept for {" + missing + "}";
                    return reply;
                }
            }
            const std::string why = bindParam(params[i], e.params[i], literal, GetParam());
            if (!why.empty()) {
                reply.error = why;
                return reply;
            }
            // One marker per parameter, inputs and outputs alike: three parameters give "?,?,?".
            marks += i ? ",?" : "?";
        }
        if (GetParam().viaDeclare)
            return execCallViaDeclare(e, params);
        // A call "Proc" with three parameters becomes "{call Proc(?,?,?)}"; with none, "{call
        // Proc}".
        std::u16string text = toUtf16("{call " + e.call + (marks.empty() ? "" : "(" + marks + ")") + "}");
        // The prepared style prepares before binding; the direct style binds first and sends the
        // same text through SQLExecDirectW.
        if (!GetParam().direct && !SQL_SUCCEEDED(SQLPrepareW(stmt, wide(text), SQL_NTS))) {
            reply.error = "prepare: " + diagnostics(SQL_HANDLE_STMT, stmt);
            return reply;
        }
        for (size_t i = 0; i < params.size(); ++i) {
            BoundParam &p = params[i];
            // Parameter numbers are 1-based. `params` is not resized after this point, so the
            // bound buffers stay where the driver expects them.
            const SQLRETURN rc = SQLBindParameter(stmt, SQLUSMALLINT(i + 1),
                                                  e.params[i].output ? SQL_PARAM_OUTPUT : SQL_PARAM_INPUT, p.cType,
                                                  p.sqlType, p.size, p.digits, p.buffer(), p.bufferLength(),
                                                  &p.indicator);
            if (!SQL_SUCCEEDED(rc)) {
                reply.error = "bind " + e.params[i].name + ": " + diagnostics(SQL_HANDLE_STMT, stmt);
                SQLFreeStmt(stmt, SQL_RESET_PARAMS);
                return reply;
            }
        }
        // Output parameters arrive after the last result, so they are read only once readAll has
        // drained every result.
        reply = readAll(GetParam().direct ? SQLExecDirectW(stmt, wide(text), SQL_NTS) : SQLExecute(stmt));
        for (size_t i = 0; i < params.size(); ++i)
            if (e.params[i].output)
                reply.outputs.push_back(params[i].value());
        // Clears the bindings so the next statement on this handle does not inherit them.
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        return reply;
    }

    // DECLARE @o1 int, ...; EXEC Name @In=?, @Out=@o1 OUTPUT, ...; SELECT @o1, ...
    // Only the inputs are bound; the outputs are the last row set, which the entry's own
    // expectations do not see.
    Reply execCallViaDeclare(const Entry &e, std::vector<BoundParam> &params)
    {
        // For @A varchar(10) as input and @B int as output this builds "DECLARE @o1 int; EXEC Name
        // @A=?, @B=@o1 OUTPUT; SELECT @o1".
        std::string declare, args, select;
        int outputs = 0;
        for (const ParamDecl &p : e.params) {
            args += (args.empty() ? " " : ", ") + p.name + "=";
            if (p.output) {
                const std::string var = "@o" + std::to_string(++outputs);
                declare += (declare.empty() ? "DECLARE " : ", ") + var + " " + p.type;
                select += (select.empty() ? "; SELECT " : ", ") + var;
                args += var + " OUTPUT";
            } else {
                args += "?";
            }
        }
        std::u16string text = toUtf16((declare.empty() ? "" : declare + "; ") + "EXEC " + e.call + args + select);
        Reply reply;
        // Only inputs carry a marker, so parameter numbers count inputs alone.
        SQLUSMALLINT number = 0;
        for (size_t i = 0; i < params.size(); ++i) {
            if (e.params[i].output)
                continue;
            BoundParam &p = params[i];
            if (!SQL_SUCCEEDED(SQLBindParameter(stmt, ++number, SQL_PARAM_INPUT, p.cType, p.sqlType, p.size, p.digits,
                                                p.buffer(), p.bufferLength(), &p.indicator))) {
                reply.error = "bind " + e.params[i].name + ": " + diagnostics(SQL_HANDLE_STMT, stmt);
                SQLFreeStmt(stmt, SQL_RESET_PARAMS);
                return reply;
            }
        }
        reply = readAll(SQLExecDirectW(stmt, wide(text), SQL_NTS));
        SQLFreeStmt(stmt, SQL_RESET_PARAMS);
        if (outputs && reply.error.empty()) {
            // The last result must be one row with one column per output.
            if (reply.results.empty() || reply.results.back().columns.size() != size_t(outputs)
                || reply.results.back().rows.size() != 1) {
                reply.error = "the outputs' SELECT gave no single row of " + std::to_string(outputs) + " values";
                return reply;
            }
            for (const Cell &c : reply.results.back().rows[0])
                reply.outputs.push_back(c);
            // Removed so that rowSet() and the entry's checks see only the procedure's own
            // results.
            reply.results.pop_back();
        }
        return reply;
    }

    // begin turns autocommit off; commit and rollback end the transaction through SQLEndTran and
    // then turn autocommit back on.
    std::string control(const std::string &what)
    {
        auto autocommit = [this](SQLULEN on) {
            return SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(on), 0);
        };
        SQLRETURN rc = SQL_SUCCESS;
        if (what == "begin") {
            rc = autocommit(SQL_AUTOCOMMIT_OFF);
        } else if (what == "commit" || what == "rollback") {
            rc = SQLEndTran(SQL_HANDLE_DBC, dbc, what == "commit" ? SQL_COMMIT : SQL_ROLLBACK);
            if (SQL_SUCCEEDED(rc))
                rc = autocommit(SQL_AUTOCOMMIT_ON);
        } else {
            return "unknown control !" + what;
        }
        return SQL_SUCCEEDED(rc) ? std::string() : what + " failed: " + diagnostics(SQL_HANDLE_DBC, dbc);
    }

    // Runs one entry; returns what went wrong, empty when nothing did.
    std::string run(const Entry &e)
    {
        // A control entry still runs its checks once the control succeeds.
        if (!e.control.empty()) {
            const std::string why = control(e.control);
            return why.empty() ? runChecks(e) : why;
        }
        std::ostringstream why;
        Reply reply;
        if (!e.call.empty()) {
            reply = execCall(e);
        } else {
            std::string missing;
            const std::string sql = substitute(e.sql, vars, &missing);
            if (!missing.empty())
                return "no value kept for {" + missing + "}";
            if (sql.empty())
                return "entry has no SQL text";
            // A text batch has no bound outputs to read back.
            if (!e.outputs.empty())
                return "outputs of a text entry cannot be read";
            reply = execText(sql);
        }
        if (!reply.error.empty())
            return "error " + reply.error;

        const Result *rs = reply.rowSet();
        // The entry expects rows, but no result had columns.
        if (!rs && (e.readsRows() || e.rows))
            why << "no result set; ";
        if (rs) {
            checkRowSetShape(e, *rs, columnIndex, why);
            if (e.first) {
                std::string missing;
                // "notnull" requires only a non-NULL first cell; any other value is compared with
                // sameValue, so "8.00" matches 8.
                const std::string expected = substitute(*e.first, vars, &missing);
                if (rs->rows.empty())
                    why << "no first value; ";
                else if (expected == "notnull" ? !rs->rows[0][0] : !rs->rows[0][0] || !sameValue(*rs->rows[0][0], expected))
                    why << "first value '" << rs->rows[0][0].value_or("NULL") << "', expected '" << expected << "'; ";
            }
        }
        if (e.affected) {
            const Result *counted = reply.counted();
            // -1 when there is no result at all; only "any" accepts that.
            const int64_t n = counted ? int64_t(counted->rowCount) : -1;
            if (!e.affected->accepts(n))
                why << n << " rows affected, expected " << e.affected->text() << "; ";
        }
        // Finds an output by its position among the output parameters alone, with names compared
        // without '@' or case. With @In, @Total out and @Label out, @Label is reply.outputs[1].
        auto outputOf = [&](const std::string &name) -> std::optional<Cell> {
            size_t k = 0;
            for (const ParamDecl &p : e.params) {
                if (!p.output)
                    continue;
                if (bare(p.name) == bare(name))
                    return k < reply.outputs.size() ? reply.outputs[k] : std::nullopt;
                ++k;
            }
            return std::nullopt;
        };
        for (const auto &[name, expected] : e.outputs) {
            const std::optional<Cell> found = outputOf(name);
            std::string missing;
            if (!found)
                why << "no output " << name << " came back; ";
            else if (!expected && !*found)
                why << "output " << name << " is NULL; ";
            else if (expected && !sameValue(found->value_or("NULL"), substitute(*expected, vars, &missing)))
                why << "output " << name << " '" << found->value_or("NULL") << "', expected '" << *expected << "'; ";
        }
        // A keep takes its value from an output ('@'), a column position ('#n') or a column name,
        // always from the first row.
        for (const auto &[var, from] : e.keeps) {
            Cell v;
            if (from[0] == '@') {
                if (auto found = outputOf(from))
                    v = *found;
            } else if (rs && !rs->rows.empty()) {
                const int c = from[0] == '#' ? std::stoi(from.substr(1)) : columnIndex(*rs, from);
                if (c >= 0 && c < int(rs->columns.size()))
                    v = rs->rows[0][size_t(c)];
            }
            if (!v) {
                // later entries then send NULL and fail on their own effect, not on this
                why << "nothing to keep as " << var << "; ";
                vars[var] = "null";
            } else {
                // Kept values replace earlier ones under the same name.
                vars[var] = *v;
            }
        }
        // Checks run even when earlier expectations failed, so one pass reports every problem.
        return why.str() + runChecks(e);
    }

    std::string runChecks(const Entry &e)
    {
        // Each check runs as a text batch and compares the first cell of its row set, with NULL
        // read as "NULL".
        return clientsql::runChecks(e, vars, [this](const std::string &sql, std::string *got) {
            const Reply reply = execText(sql);
            if (!reply.error.empty())
                return reply.error;
            const Result *rs = reply.rowSet();
            *got = rs && !rs->rows.empty() && !rs->rows[0].empty() ? rs->rows[0][0].value_or("NULL")
                                                                   : std::string("<no row>");
            return std::string();
        });
    }

    labtest::TempLabRoot root;
    std::unique_ptr<Engine> engine;
    TdsServer server;
    SQLHENV env = SQL_NULL_HANDLE;
    SQLHDBC dbc = SQL_NULL_HANDLE;
    SQLHSTMT stmt = SQL_NULL_HANDLE;
    bool connected = false;
    std::vector<Entry> entries;
    // Lives for the whole test, so a value kept by one entry is there for every later one.
    std::map<std::string, std::string> vars;
};

}  // namespace

TEST_P(ClientSqlOverOdbc, EveryTextAndCallWorksThroughTheDriver)
{
    // Each entry that fails is reported at its own line of the list; this count covers them all.
    const int failed = runEntries(entries, [this](const Entry &e) { return run(e); });
    EXPECT_EQ(failed, 0) << "of " << entries.size() << " entries";
}

// Runs the whole list once per style; the style's name becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Bindings, ClientSqlOverOdbc,
                         ::testing::Values(Style{"WidePrepared", false, false, false},
                                           Style{"NarrowDirect", true, true, false},
                                           Style{"DeclareExecSelect", false, true, true}),
                         [](const ::testing::TestParamInfo<Style> &info) { return std::string(info.param.name); });
