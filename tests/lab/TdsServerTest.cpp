// The stand-in's database server, driven through the real ODBC driver (unixODBC +
// FreeTDS) with the client's connection string, and through a raw socket for what a
// driver never sends.
#include "../support/TestOdbcDriver.h"
#include "EngineTestSupport.h"
#include "TdsTestSupport.h"
#include "WideText.h"
#include "tds/TdsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sql.h>
#include <sqlext.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <fstream>
#include <thread>

using namespace lab;
using labtest::toUtf16;
using namespace labtest;

namespace {

// Password the suite's server is started with and that every client must present; the login test
// builds its wrong passwords from it by changing or appending characters.
constexpr const char *kPassword = "lab-secret";

// Turns a declaration such as "varchar(20)" into the engine's column type, so the procedures below
// can be written in SQL declaration syntax.
ColumnType typeOf(const char *decl)
{
    return ColumnType::fromDeclaration(decl);
}

// Builds one procedure parameter. Only parameters flagged true here are the ones a procedure fills
// through setOutput.
Param param(const char *name, const char *decl, bool output = false)
{
    Param p;
    p.name = name;
    p.type = typeOf(decl);
    p.output = output;
    return p;
}

// Registers the procedures the tests call by name. In each body, arg(i) and setOutput(i, v) index
// the declared parameters by position, so TdsEcho's setOutput(2) is @Tag and setOutput(3) is
// @Next. addResultSet queues a result set for the reply.
void addTestProcedures(Engine &engine)
{
    // rows, then outputs: the shape of the lab's typed calls
    engine.addProcedure({"TdsEcho",
                         {param("@Id", "int"), param("@Name", "varchar(50)"), param("@Tag", "varchar(10)", true),
                          param("@Next", "int", true)},
                         [](ProcedureContext &ctx) {
                             ResultSet rs;
                             rs.columns = {{"x", typeOf("int"), true}, {"k", typeOf("varchar(20)"), true}};
                             // The second row echoes @Name, so a bound varchar can be checked on
                             // its way in and on its way back.
                             rs.rows = {{Value::integer(1), Value::text("가나")}, {Value::integer(2), ctx.arg(1)}};
                             ctx.addResultSet(rs);
                             ctx.setOutput(2, Value::text("2018-09-03"));
                             // @Next is @Id plus one: the test binds 41 and expects 42.
                             ctx.setOutput(3, Value::integer(ctx.arg(0).toInt() + 1));
                         }});
    // Has no result set, so the test can see how a call returns when only output parameters carry
    // data.
    engine.addProcedure({"TdsOutputsOnly",
                         {param("@Id", "int"), param("@Name", "varchar(20)", true), param("@Next", "int", true)},
                         [](ProcedureContext &ctx) {
                             ctx.setOutput(1, Value::text("홍길동 똠"));
                             // Doubles @Id: the test passes 21 and expects 42 back.
                             ctx.setOutput(2, Value::integer(ctx.arg(0).toInt() * 2));
                         }});
    // Raises a user error numbered 50001; tests expect that number as the native error in the
    // driver's diagnostics.
    engine.addProcedure({"TdsFail", {}, [](ProcedureContext &ctx) { ctx.raise("주문이 없습니다", 50001); }});
    engine.addProcedure({"TdsAddNote", {param("@Text", "varchar(50)")}, [](ProcedureContext &ctx) {
                             // Writes through the session, so the insert belongs to whatever
                             // transaction the connection has open; the rollback test depends on
                             // this.
                             ctx.exec("INSERT INTO tds_notes(text) VALUES (?)", {ctx.arg(0)});
                         }});
    engine.addProcedure({"TdsCountNotes", {}, [](ProcedureContext &ctx) {
                             // The count comes back as a one-row, one-column set, which the tests
                             // read as text.
                             ctx.addResultSet(ctx.query("SELECT count(*) AS n FROM tds_notes"));
                         }});
    engine.addProcedure({"TdsManyRows", {param("@Count", "int")}, [](ProcedureContext &ctx) {
                             ResultSet rs;
                             rs.columns = {{"n", typeOf("int"), true}, {"memo", typeOf("varchar(200)"), true}};
                             // With @Count 0 or negative the set has its columns but no rows.
                             for (int64_t i = 1; i <= ctx.arg(0).toInt(); ++i)
                                 rs.rows.push_back({Value::integer(i), Value::text("사진 인화 주문 " + std::to_string(i))});
                             ctx.addResultSet(rs);
                         }});
    // one value, typed as asked: the column encoding on its own
    engine.addProcedure({"TdsValue", {param("@Type", "varchar(30)"), param("@Value", "varchar(max)")},
                         [](ProcedureContext &ctx) {
                             ResultSet rs;
                             // The column type comes from the first argument at run time, so one
                             // procedure covers every conversion case. The second argument is
                             // fitted to that type, and this is where the conversion errors come
                             // from.
                             rs.columns = {{"v", typeOf(ctx.arg(0).s.c_str()), true}};
                             rs.rows = {{ctx.arg(1)}};
                             ctx.addResultSet(rs);
                         }});
    engine.addProcedure({"TdsTypes", {}, [](ProcedureContext &ctx) {
                             ResultSet rs;
                             // Thirteen declarations. They match one to one the values on the row
                             // below and both expected lists in the column-type test, so adding or
                             // reordering one means changing all three.
                             for (const char *d : {"int", "varchar(20)", "nvarchar(20)", "float", "numeric(10,2)", "datetime",
                                                   "int", "varchar(5)", "bit", "bigint", "tinyint", "char(10)", "real"})
                                 rs.columns.push_back({"c", typeOf(d), true});
                             // Includes two nulls, 9007199254740993 (2^53 + 1, which a double
                             // cannot hold exactly) to show bigint stays integral, and "2018" in a
                             // char(10) to show padding.
                             rs.rows = {{Value::integer(42), Value::text("한글똠"), Value::text("한글똠"), Value::real(3.25),
                                         Value::real(1234.56), Value::text("2018-09-03 12:34:56.790"), Value::null(),
                                         Value::null(), Value::integer(1), Value::integer(9007199254740993LL),
                                         Value::integer(200), Value::text("2018"), Value::real(-0.5)}};
                             ctx.addResultSet(rs);
                         }});
}


// All tests in the suite share one server, engine and data directory. They are created in
// SetUpTestSuite and destroyed in TearDownTestSuite, so rows one test commits stay visible to
// later tests.
class TdsServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // narrow (SQL_C_CHAR) text is UTF-8 only under a UTF-8 locale at connect time
        s_locale = new labtest::ScopedLocale("C.UTF-8");
        // Registers the ODBC driver that the connection string names. If this fails, the ASSERT
        // returns from SetUpTestSuite before any server exists.
        ASSERT_TRUE(labtest::useTestOdbcDriver());
        s_root = new labtest::TempLabRoot;

        // release() hands ownership to the static raw pointer, which TearDownTestSuite deletes.
        s_engine = labtest::openEngine(s_root->path() + "/lab").release();
        addTestProcedures(*s_engine);
        auto setup = s_engine->newSession();
        // Creates the table used by TdsAddNote and TdsCountNotes, once per suite.
        labtest::execRaw(*setup, "CREATE TABLE tds_notes(id INTEGER PRIMARY KEY, text TEXT)");
        s_server = new TdsServer;
        std::string error;
        // Port 0 lets the system choose a free port; tests read the chosen one through port().
        ASSERT_TRUE(s_server->start(kHost, 0, *s_engine, kPassword, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        // Teardown runs in reverse order of creation: first the server that was started on the
        // engine, then the engine, then the directory the engine lives in.
        delete s_server;
        delete s_engine;
        delete s_root;
        delete s_locale;
        s_server = nullptr;
        s_engine = nullptr;
        s_root = nullptr;
        s_locale = nullptr;
    }

    static uint16_t port() { return s_server->port(); }

    // Checks that the connection succeeded and prints the driver diagnostics if it did not.
    // Callers wrap it in ASSERT_NO_FATAL_FAILURE, because a failed ASSERT only returns from this
    // helper.
    static void connect(Odbc &db)
    {
        const SQLRETURN rc = db.connect(port(), "quillaro", kPassword);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << describe(diagnostics(SQL_HANDLE_DBC, db.dbc()));
    }

    static labtest::ScopedLocale *s_locale;
    static labtest::TempLabRoot *s_root;
    static Engine *s_engine;
    static TdsServer *s_server;
};

labtest::ScopedLocale *TdsServerTest::s_locale = nullptr;
labtest::TempLabRoot *TdsServerTest::s_root = nullptr;
Engine *TdsServerTest::s_engine = nullptr;
TdsServer *TdsServerTest::s_server = nullptr;

TEST_F(TdsServerTest, LoginAcceptsOnlyTheLabAccount)
{
    {
        Odbc db;
        ASSERT_NO_FATAL_FAILURE(connect(db));
        SQLCHAR name[64] = {};
        SQLSMALLINT length = 0;
        // The DBMS name is whatever the driver reports after the login reply, compared with the
        // name client code expects.
        SQLGetInfoA(db.dbc(), SQL_DBMS_NAME, name, sizeof name, &length);
        EXPECT_STREQ(reinterpret_cast<char *>(name), "Microsoft SQL Server");
    }
    // Three logins must be rejected: a wrong password, the right password with one character
    // appended (so a prefix match is not enough), and another user with the right password.
    for (const auto &[user, password] : {std::pair<std::string, std::string>{"quillaro", "wrong"},
                                         {"quillaro", std::string(kPassword) + "x"},
                                         {"sa", kPassword}}) {
        Odbc db;
        EXPECT_EQ(db.connect(port(), user, password), SQL_ERROR);
        const auto diags = diagnostics(SQL_HANDLE_DBC, db.dbc());
        ASSERT_FALSE(diags.empty());
        // Every rejection must carry state 42000, native 18456, and a message naming the user that
        // tried.
        EXPECT_EQ(diags[0].state, "42000");
        EXPECT_EQ(diags[0].native, 18456);
        EXPECT_NE(diags[0].message.find("Login failed for user '" + user + "'."), std::string::npos) << diags[0].message;
    }
}

TEST_F(TdsServerTest, ProcedureCallGivesRowsThenOutputs)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    // The ODBC call escape is prepared, with four markers that match TdsEcho's parameters in
    // order.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepareW(db.stmt(), w(toUtf16("{call dbo.TdsEcho(?,?,?,?)}")), SQL_NTS)));
    SQLINTEGER id = 41, next = 0;
    // Bound as SQL_C_CHAR, so under the suite's UTF-8 locale the driver reads these bytes as
    // UTF-8.
    char name[64] = "홍길동 똠";
    char tag[16] = {};
    SQLLEN idInd = 0, nameInd = SQL_NTS, tagInd = 0, nextInd = 0;
    SQLBindParameter(db.stmt(), 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, &idInd);
    SQLBindParameter(db.stmt(), 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 50, 0, name, sizeof name, &nameInd);
    // Output buffers start zeroed and are written only when the driver processes the return values
    // in the reply.
    SQLBindParameter(db.stmt(), 3, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 10, 0, tag, sizeof tag, &tagInd);
    SQLBindParameter(db.stmt(), 4, SQL_PARAM_OUTPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &next, 0, &nextInd);
    ASSERT_EQ(SQLExecute(db.stmt()), SQL_SUCCESS) << db.stmtDiag();

    // The first row is the fixed text and the second is the echoed @Name.
    ASSERT_EQ(SQLFetch(db.stmt()), SQL_SUCCESS);
    EXPECT_EQ(db.wtext(2), u"가나");
    ASSERT_EQ(SQLFetch(db.stmt()), SQL_SUCCESS);
    EXPECT_EQ(db.text(2), "홍길동 똠");   // varchar parameter in, varchar column out, both CP949
    EXPECT_EQ(SQLFetch(db.stmt()), SQL_NO_DATA);
    // Outputs come after the rows in the reply, so they are checked only once the fetches and
    // SQLMoreResults have drained it.
    EXPECT_EQ(SQLMoreResults(db.stmt()), SQL_NO_DATA);
    EXPECT_STREQ(tag, "2018-09-03");
    EXPECT_EQ(next, 42);

    // without rows the call itself ends in SQL_NO_DATA, outputs already filled
    db.closeCursor();
    // Drops the first call's bindings before the three parameters of the next procedure are bound.
    SQLFreeStmt(db.stmt(), SQL_RESET_PARAMS);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepareW(db.stmt(), w(toUtf16("{call [dbo].[TdsOutputsOnly](?,?,?)}")), SQL_NTS)));
    char out[32] = {};
    SQLLEN outInd = 0;
    id = 21;
    SQLBindParameter(db.stmt(), 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, &idInd);
    SQLBindParameter(db.stmt(), 2, SQL_PARAM_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 20, 0, out, sizeof out, &outInd);
    SQLBindParameter(db.stmt(), 3, SQL_PARAM_OUTPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &next, 0, &nextInd);
    // With no result set, SQLExecute returns SQL_NO_DATA rather than SQL_SUCCESS, yet both outputs
    // are already written.
    EXPECT_EQ(SQLExecute(db.stmt()), SQL_NO_DATA) << db.stmtDiag();
    EXPECT_STREQ(out, "홍길동 똠");
    EXPECT_EQ(next, 42);
}

TEST_F(TdsServerTest, ProcedureNamedInBatchText)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    // Plain batch text that names a procedure with a literal argument, without the call escape,
    // must still run the procedure.
    ASSERT_EQ(db.exec("TdsManyRows 2"), SQL_SUCCESS) << db.stmtDiag();
    EXPECT_EQ(db.rows().size(), 2u);
    EXPECT_EQ(SQLMoreResults(db.stmt()), SQL_NO_DATA);
    db.closeCursor();
    const SQLRETURN rc = db.exec("exec dbo.TdsOutputsOnly 1");
    // Either code is accepted, since this procedure produces no rows.
    EXPECT_TRUE(rc == SQL_SUCCESS || rc == SQL_NO_DATA) << db.stmtDiag();
    db.closeCursor();
    // A bracketed name on its own is also taken as a procedure call, and the number of the raised
    // error passes through.
    EXPECT_EQ(db.exec("[TdsFail]"), SQL_ERROR);
    EXPECT_EQ(diagnostics(SQL_HANDLE_STMT, db.stmt()).at(0).native, 50001);
}

TEST_F(TdsServerTest, DriverHousekeepingIsAnswered)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    // type catalogue requests (pyodbc and Qt send them) get an empty answer
    for (const char *sql : {"sp_datatype_info_100 12,3", "EXEC sp_datatype_info_100 11"}) {
        // Each request ends in SQL_NO_DATA, meaning no result set at all, rather than an error the
        // client library would stop on.
        EXPECT_EQ(db.exec(sql), SQL_NO_DATA) << sql << db.stmtDiag();
        db.closeCursor();
    }
    // scrollable cursors become server cursors, which are refused without harm
    SQLSetStmtAttr(db.stmt(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0);
    EXPECT_EQ(db.exec("select 1"), SQL_ERROR);
    EXPECT_EQ(diagnostics(SQL_HANDLE_STMT, db.stmt()).at(0).native, 16937);
    db.closeCursor();
    SQLSetStmtAttr(db.stmt(), SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    ASSERT_EQ(db.exec("{call TdsManyRows(1)}"), SQL_SUCCESS) << db.stmtDiag();
    EXPECT_EQ(db.rows().size(), 1u);
}

TEST_F(TdsServerTest, ColumnTypesArriveAsSqlServerSendsThem)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    ASSERT_EQ(db.exec("{call TdsTypes}"), SQL_SUCCESS) << db.stmtDiag();
    // All thirteen columns of the single row are read as text, with nulls as "<null>".
    ASSERT_EQ(SQLFetch(db.stmt()), SQL_SUCCESS);
    const std::vector<std::string> expected = {"42", "한글똠", "한글똠", "3.25", "1234.56", "2018-09-03 12:34:56.790",
                                               "<null>", "<null>", "1", "9007199254740993", "200", "2018      ", "-0.5"};
    for (size_t c = 0; c < expected.size(); ++c)
        EXPECT_EQ(db.text(SQLUSMALLINT(c + 1)), expected[c]) << "column " << c + 1;

    SQLSMALLINT sqlType = 0, digits = 0, nullable = 0, nameLength = 0;
    SQLULEN size = 0;
    SQLCHAR colName[16];
    // Pairs of SQL type and column size as SQLDescribeColA reports them, one per TdsTypes column
    // in the same order. Datetime's 23 is the character length of "2018-09-03 12:34:56.790".
    const std::vector<std::pair<SQLSMALLINT, SQLULEN>> described = {
        {SQL_INTEGER, 10}, {SQL_VARCHAR, 20}, {SQL_WVARCHAR, 20}, {SQL_DOUBLE, 53}, {SQL_NUMERIC, 10},
        {SQL_TYPE_TIMESTAMP, 23}, {SQL_INTEGER, 10}, {SQL_VARCHAR, 5}, {SQL_BIT, 1}, {SQL_BIGINT, 19}, {SQL_TINYINT, 3},
        {SQL_CHAR, 10}, {SQL_REAL, 24}};
    for (size_t c = 0; c < described.size(); ++c) {
        SQLDescribeColA(db.stmt(), SQLUSMALLINT(c + 1), colName, sizeof colName, &nameLength, &sqlType, &size, &digits, &nullable);
        EXPECT_EQ(sqlType, described[c].first) << "column " << c + 1;
        EXPECT_EQ(size, described[c].second) << "column " << c + 1;
    }
}

TEST_F(TdsServerTest, ValuesConvertToTheirColumnsOrFailAsSqlServerDoes)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    struct Case {
        const char *type;
        std::string value;
        // A value beginning with "error " holds the expected native number after that prefix; any
        // other value is the text read back.
        std::string expected;   // text read back, or the error number
    };
    // At 9000 characters the value is longer than db.text's 4096-byte buffer, so it is gathered
    // over several SQLGetData calls.
    const std::string longText(9000, 'x');
    // Worked cases: 12.34565 rounds to 12.3457 at scale 4. 12345 needs seven digits at scale 2,
    // more than numeric(5,2) holds. 300 is beyond tinyint. The emoji becomes '?' in varchar but
    // survives in nvarchar.
    for (const Case &c : {Case{"numeric(10,2)", "-0.5", "-0.50"}, Case{"numeric(18,4)", "12.34565", "12.3457"},
                          Case{"numeric(5,2)", "12345", "error 8115"}, Case{"tinyint", "300", "error 8115"},
                          Case{"int", "abc", "error 245"}, Case{"datetime", "2018-02-30", "error 241"},
                          Case{"datetime", "2018-09-03", "2018-09-03 00:00:00.000"},
                          Case{"char(5)", "가", "가   "}, Case{"varchar(10)", "a😀b", "a?b"},
                          Case{"nvarchar(10)", "a😀b", "a😀b"}, Case{"varchar(max)", longText, longText}}) {
        SCOPED_TRACE(std::string(c.type) + " " + c.value.substr(0, 20));
        // The value is embedded as an N'' literal, so it arrives as Unicode text; none of the
        // cases contains a quote.
        const std::string sql = "{call TdsValue('" + std::string(c.type) + "', N'" + c.value + "')}";
        const SQLRETURN rc = db.exec(sql.c_str());
        // rfind at position 0 tests for the prefix.
        if (c.expected.rfind("error ", 0) == 0) {
            EXPECT_EQ(rc, SQL_ERROR);
            // substr(6) skips "error ", so for "error 8115" the number 8115 is compared with the
            // native error.
            EXPECT_EQ(std::to_string(diagnostics(SQL_HANDLE_STMT, db.stmt()).at(0).native), c.expected.substr(6));
        } else {
            ASSERT_EQ(rc, SQL_SUCCESS) << db.stmtDiag();
            const auto rows = db.rows();
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0][0], c.expected);
        }
        db.closeCursor();
    }
}

TEST_F(TdsServerTest, LargeReplySpansManyPackets)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    // 3000 rows of a number and a text line make a reply spanning many packets. Checking the last
    // row shows nothing was lost at packet boundaries.
    ASSERT_EQ(db.exec("{call TdsManyRows(3000)}"), SQL_SUCCESS) << db.stmtDiag();
    const auto rows = db.rows();
    ASSERT_EQ(rows.size(), 3000u);
    EXPECT_EQ(rows[2999][0], "3000");
    EXPECT_EQ(rows[2999][1], "사진 인화 주문 3000");
}

TEST_F(TdsServerTest, ErrorsCarrySqlServerNumbers)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    struct Case {
        const char *sql;
        const char *state;
        int native;
        const char *text;
    };
    // Each case gives the state, the native number and a fragment the message must contain: an
    // unknown table, an unknown procedure, and TdsFail's own raised error.
    for (const Case &c : {Case{"select * from missing_table", "42S02", 208, "Invalid object name"},
                          Case{"{call NoSuchProcedure}", "42000", 2812, "Could not find stored procedure 'NoSuchProcedure'."},
                          Case{"{call TdsFail}", "42000", 50001, "주문이 없습니다"}}) {
        EXPECT_EQ(db.exec(c.sql), SQL_ERROR) << c.sql;
        const auto diags = diagnostics(SQL_HANDLE_STMT, db.stmt());
        ASSERT_FALSE(diags.empty()) << c.sql;
        EXPECT_EQ(diags[0].state, c.state) << c.sql;
        EXPECT_EQ(diags[0].native, c.native) << c.sql;
        EXPECT_NE(diags[0].message.find(c.text), std::string::npos) << diags[0].message;
        db.closeCursor();
    }
    // the connection carries on
    ASSERT_EQ(db.exec("{call TdsManyRows(2)}"), SQL_SUCCESS) << db.stmtDiag();
    EXPECT_EQ(db.rows().size(), 2u);
}

TEST_F(TdsServerTest, KoreanTextRoundTripsThroughSql)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    // A literal in the batch text reads back correctly through SQL_C_WCHAR.
    ASSERT_EQ(db.exec("select '한글똠' as k"), SQL_SUCCESS) << db.stmtDiag();
    ASSERT_EQ(SQLFetch(db.stmt()), SQL_SUCCESS);
    EXPECT_EQ(db.wtext(1), u"한글똠");
    db.closeCursor();

    // a bound varchar parameter travels as CP949 under the Korean collation (sp_executesql)
    char value[64] = "홍길동 똠";
    SQLLEN indicator = SQL_NTS;
    // The binding stays on the statement, so the exec below sends it as parameter 1.
    SQLBindParameter(db.stmt(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 50, 0, value, sizeof value, &indicator);
    ASSERT_EQ(db.exec("select ? as v"), SQL_SUCCESS) << db.stmtDiag();
    ASSERT_EQ(SQLFetch(db.stmt()), SQL_SUCCESS);
    EXPECT_EQ(db.wtext(1), u"홍길동 똠");
    db.closeCursor();

    // a prepared statement: sp_prepexec first, then sp_execute with the handle
    ASSERT_TRUE(SQL_SUCCEEDED(SQLPrepareW(db.stmt(), w(toUtf16("select ? as v")), SQL_NTS)));
    // Two executions of one prepared statement, so the second reuses the handle the first one got.
    for (const char *text : {"가나다", "똠방각하"}) {
        std::strcpy(value, text);
        ASSERT_EQ(SQLExecute(db.stmt()), SQL_SUCCESS) << db.stmtDiag();
        ASSERT_EQ(SQLFetch(db.stmt()), SQL_SUCCESS);
        EXPECT_EQ(db.text(1), text);
        db.closeCursor();
    }
}

TEST_F(TdsServerTest, RollbackLeavesNothingAndCommitKeeps)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    // Runs TdsCountNotes and returns the count as text, or an empty string if no row came back.
    auto count = [&db] {
        EXPECT_EQ(db.exec("{call TdsCountNotes}"), SQL_SUCCESS) << db.stmtDiag();
        const auto rows = db.rows();
        db.closeCursor();
        return rows.empty() ? std::string() : rows[0][0];
    };
    // With autocommit off, each insert stays in an open transaction until SQLEndTran.
    SQLSetConnectAttr(db.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    EXPECT_EQ(db.exec("{call TdsAddNote('주문 취소')}"), SQL_NO_DATA) << db.stmtDiag();
    // The uncommitted row is already visible to its own connection.
    EXPECT_EQ(count(), "1");
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, db.dbc(), SQL_ROLLBACK), SQL_SUCCESS);
    EXPECT_EQ(count(), "0");

    EXPECT_EQ(db.exec("{call TdsAddNote('주문')}"), SQL_NO_DATA) << db.stmtDiag();
    ASSERT_EQ(SQLEndTran(SQL_HANDLE_DBC, db.dbc(), SQL_COMMIT), SQL_SUCCESS);
    // Autocommit goes back on so this connection holds no open transaction afterwards.
    SQLSetConnectAttr(db.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);

    // A second connection must see the committed row, so the commit reached the store and not just
    // this session. Its count of "1" also assumes no earlier test left committed rows in
    // tds_notes.
    Odbc other;
    ASSERT_NO_FATAL_FAILURE(connect(other));
    EXPECT_EQ(other.exec("{call TdsCountNotes}"), SQL_SUCCESS);
    EXPECT_EQ(other.rows().at(0).at(0), "1");
}

TEST_F(TdsServerTest, ClosingAHalfReadResultIsAnswered)
{
    // the driver sends attention when unread rows are dropped; unanswered, it would hang
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    // Three rounds, each fetching one row out of 500 and then closing the cursor. An unanswered
    // close would block the next exec.
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(db.exec("{call TdsManyRows(500)}"), SQL_SUCCESS) << db.stmtDiag();
        ASSERT_EQ(SQLFetch(db.stmt()), SQL_SUCCESS);
        db.closeCursor();
    }
    // The next call returns exactly its own rows, so none of the dropped rows leak into it.
    ASSERT_EQ(db.exec("{call TdsManyRows(3)}"), SQL_SUCCESS) << db.stmtDiag();
    EXPECT_EQ(db.rows().size(), 3u);
}

TEST_F(TdsServerTest, ConnectionsWorkSideBySide)
{
    std::vector<std::thread> threads;
    // Each thread writes only counts[i], and the totals are read only after every join.
    std::vector<size_t> counts(4, 0);
    for (size_t i = 0; i < counts.size(); ++i)
        threads.emplace_back([i, &counts] {
            Odbc db;
            // A thread that cannot connect returns early and leaves its count at 0, which the
            // final comparison then reports.
            if (!SQL_SUCCEEDED(db.connect(port(), "quillaro", kPassword)))
                return;
            for (int k = 0; k < 5; ++k)
                if (db.exec("{call TdsManyRows(100)}") == SQL_SUCCESS) {
                    counts[i] += db.rows().size();
                    db.closeCursor();
                }
        });
    for (auto &t : threads)
        t.join();
    // Five calls of 100 rows give 500 per connection.
    EXPECT_EQ(counts, std::vector<size_t>(4, 500));
}

// ---- raw protocol: what a driver never sends

TEST_F(TdsServerTest, BrokenStreamsEndOnlyTheirConnection)
{
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
    };
    // The header's length byte is 94 + 8 = 102: the body plus the 8-byte header, in the same
    // layout sendPacket writes.
    std::vector<uint8_t> badLogin = {0x10, 0x01, 0x00, 94 + 8, 0, 0, 0, 0};
    badLogin.resize(94 + 8, 0);
    badLogin[8] = 94;                                     // LOGIN7 length
    badLogin[8 + 40] = 0xFF;                              // user name offset 0x7FFF, 64 characters
    badLogin[8 + 41] = 0x7F;
    badLogin[8 + 42] = 0x40;
    // Each case gets a fresh connection, and the test passes only if the server closes that
    // connection.
    const std::vector<Case> cases = {
        {"packet shorter than its header", {0x12, 0x01, 0x00, 0x04, 0, 0, 0, 0}},
        {"packet longer than TDS allows", {0x12, 0x01, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"batch before login", {0x01, 0x01, 0x00, 0x0A, 0, 0, 1, 0, 'x', 0}},
        {"LOGIN7 whose fields point outside it", badLogin},
    };
    for (const Case &c : cases) {
        RawClient raw(port());
        raw.sendRaw(c.bytes);
        // closedByServer counts both an orderly close and a reset as closed.
        EXPECT_TRUE(raw.closedByServer()) << c.what;
    }
    {
        // text looks like the start of a long packet; the client then leaves mid-packet
        RawClient raw(port());
        // raw goes out of scope at the end of this block and closes the socket, leaving the server
        // holding an incomplete packet.
        raw.sendRaw({'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n', '\r', '\n'});
    }
    {
        // a client that leaves in the middle of a packet
        RawClient raw(port());
        // The header announces 0x0100 = 256 bytes, but only three body bytes follow before the
        // socket closes.
        raw.sendRaw({0x12, 0x01, 0x01, 0x00, 0, 0, 0, 0, 1, 2, 3});
    }
    {
        // after login: a truncated parameter ends the connection, an unknown type is an error reply
        RawClient raw(port());
        ASSERT_NO_FATAL_FAILURE(raw.login(kPassword));
        // This request must get a reply message back, not a closed connection.
        raw.sendPacket(0x03, rpcCall("TdsManyRows", {0, 0, 0xF1, 0x00}));
        const auto reply = raw.readMessage();
        ASSERT_FALSE(reply.empty());
        EXPECT_TRUE(contains(reply, {0xAA})) << "no ERROR token";
        EXPECT_TRUE(contains(reply, {0x49, 0x1F, 0, 0})) << "not error 8009";   // 8009 little-endian
        raw.sendPacket(0x03, rpcCall("TdsManyRows", {0, 0, 0x26, 0x04, 0x04, 0x01}));
        EXPECT_TRUE(raw.closedByServer());
    }
    // After all the broken clients, a normal driver connection still works, so the server as a
    // whole kept running.
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    ASSERT_EQ(db.exec("{call TdsManyRows(1)}"), SQL_SUCCESS) << db.stmtDiag();
}

TEST_F(TdsServerTest, RepliesStayWithinThePacketSizeAndAttentionIsAlwaysAnswered)
{
    RawClient raw(port());
    ASSERT_NO_FATAL_FAILURE(raw.login(kPassword));
    // @Count int = 2000, sent in two packets
    const auto call = rpcCall("TdsManyRows", {0, 0, 0x26, 0x04, 0x04, 0xD0, 0x07, 0, 0});
    // head is the first 10 bytes, still inside the fixed headers, so the server cannot parse
    // anything until it joins the two packets.
    const std::vector<uint8_t> head(call.begin(), call.begin() + 10), tail(call.begin() + 10, call.end());
    // last=false leaves the end-of-message bit clear.
    raw.sendPacket(0x03, head, false);
    raw.sendPacket(0x03, tail);
    std::vector<size_t> packets;
    const auto reply = raw.readMessage(&packets);
    // 2000 rows cannot fit in one packet, so more than 10 packets shows the reply was split.
    ASSERT_GT(packets.size(), 10u);
    for (size_t length : packets)
        EXPECT_LE(length, 4096u);
    EXPECT_TRUE(contains(reply, {0xFE, 0x00, 0x00}));   // final DONEPROC

    // The acknowledgement is searched for as a byte run anywhere in the reply.
    const std::vector<uint8_t> attentionAck = {0xFD, 0x20, 0x00};
    raw.sendPacket(0x06, {});                              // after a complete reply
    EXPECT_TRUE(contains(raw.readMessage(), attentionAck));
    // A request is left unfinished by a non-final packet and then cut off by attention; the server
    // must drop the partial request and still acknowledge.
    raw.sendPacket(0x03, head, false);                     // in the middle of a request
    raw.sendPacket(0x06, {});
    EXPECT_TRUE(contains(raw.readMessage(), attentionAck));
    // The full call then gets a normal reply, so the earlier head was discarded rather than joined
    // to this packet.
    raw.sendPacket(0x03, call);                            // and the connection carries on
    EXPECT_TRUE(contains(raw.readMessage(), {0xFE, 0x00, 0x00}));
}

}  // namespace
