// Engine sessions: opening a lab, the collation, procedure calls and transactions.
#include "EngineTestSupport.h"

#include <atomic>
#include <filesystem>
#include <thread>

using namespace lab;
using labtest::execRaw;
using labtest::rowsText;

namespace {

// Builds a procedure parameter declaration: decl is parsed by ColumnType::fromDeclaration, and def
// goes into the value field, which Orders_Add uses to hold @Memo's 'none'. hasDefault is a
// separate flag that no call in this file sets.
Param param(const std::string &name, const std::string &decl, bool output = false, Value def = Value::null(),
            bool hasDefault = false)
{
    Param p;
    p.name = name;
    p.type = ColumnType::fromDeclaration(decl);
    p.output = output;
    p.value = std::move(def);
    p.hasDefault = hasDefault;
    return p;
}

// Builds a call argument rather than a declaration. The type is left default. An empty name binds
// by position and a given name binds to that parameter. output asks for the parameter's value to
// be returned.
Param arg(Value v, const std::string &name = {}, bool output = false)
{
    Param p;
    p.name = name;
    p.value = std::move(v);
    p.output = output;
    return p;
}

class EngineSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = labtest::openEngine(root.path());
        ASSERT_TRUE(engine);
        // @Qty int, @Memo varchar(5) = 'none', @Doubled int OUTPUT, @Echo varchar(10) OUTPUT
        ProcedureDef def;
        def.name = "Orders_Add";
        def.params = {param("@Qty", "int"), param("@Memo", "varchar(5)", false, Value::text("none")),
                      param("@Doubled", "int", true), param("@Echo", "varchar(10)", true)};
        // The insert runs before the negative-quantity check, so a failing call has already
        // written a row when raise is reached. ProcedureCallErrors and the transaction test count
        // rows to show that this row does not stay.
        def.body = [](ProcedureContext &ctx) {
            ctx.exec("INSERT INTO orders (qty, memo) VALUES (?, ?)", {ctx.arg(0), ctx.arg(1)});
            if (ctx.arg(0).toInt() < 0)
                ctx.raise("negative quantity");
            ctx.setOutput(2, Value::integer(ctx.arg(0).toInt() * 2));
            ctx.setOutput(3, ctx.arg(1));
            ctx.addResultSet(ctx.query("SELECT uid, memo, qty * 1.5 AS half FROM orders ORDER BY uid"));
            ctx.setReturnStatus(7);
        };
        engine->addProcedure(def);
        FunctionDef fn;
        fn.name = "FNTwice";
        fn.argCount = 1;
        fn.resultType = ColumnType::fromDeclaration("int");
        // A NULL argument throws SqlError with number 50000 and the message the function-error
        // test reads back. Any other value is doubled as an integer, so 21 gives 42.
        fn.body = [](sqlite3 *, const std::vector<Value> &args, const std::string &) {
            if (args[0].isNull())
                throw SqlError{50000, 16, 1, "twice of nothing", "", 1};
            return Value::integer(args[0].toInt() * 2);
        };
        engine->addFunction(fn);
        session = engine->newSession();
        ASSERT_TRUE(session);
        // The table is created through raw SQLite, outside the translator. COLLATE TSQL on memo is
        // what lets the collation test's comparisons ignore case and trailing blanks.
        execRaw(*session, "CREATE TABLE orders (uid INTEGER PRIMARY KEY AUTOINCREMENT, qty int, "
                          "memo varchar(5) COLLATE TSQL)");
    }

    // Counts through the fixture session's own SQLite connection rather than a new session, so
    // inside an open transaction it also sees that transaction's uncommitted rows.
    int64_t count(const std::string &table = "orders")
    {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(session->db(), ("SELECT count(*) FROM " + table).c_str(), -1, &stmt, nullptr);
        sqlite3_step(stmt);
        int64_t n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    }

    labtest::TempLabRoot root;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Session> session;
};

}  // namespace

// Seeding is asked for on a folder two levels below the temporary root, so the engine must create
// the missing directories and lab.db itself. The seeded lab is only checked to hold at least one
// table.
TEST(EngineOpenTest, CreatesFolderAndWalDatabaseAndSeedsOnlyAnEmptyLab)
{
    labtest::TempLabRoot root;
    std::string nested = root.path() + "/a/b";
    auto engine = labtest::openEngine(nested, true);
    ASSERT_TRUE(engine);
    EXPECT_TRUE(std::filesystem::exists(nested + "/lab.db"));
    auto session = engine->newSession();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(session->db(), "PRAGMA journal_mode", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)), "wal");
    sqlite3_finalize(stmt);
    sqlite3_prepare_v2(session->db(), "SELECT count(*) FROM sqlite_master WHERE type='table'", -1, &stmt, nullptr);
    sqlite3_step(stmt);
    int tables = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    EXPECT_GT(tables, 0);

    // a second open of a lab that has tables leaves them as they are
    execRaw(*session, "CREATE TABLE marker (x int)");
    // The session is dropped before its engine, and a new engine then opens the same folder with
    // seeding on again. The raw insert into marker fails the ASSERT inside execRaw if that second
    // open had replaced the existing tables.
    session.reset();
    engine.reset();
    engine = labtest::openEngine(nested, true);
    session = engine->newSession();
    execRaw(*session, "INSERT INTO marker VALUES (1)");
}

TEST(EngineOpenTest, KnowsOnlyTheTablesAndProceduresItIsHandedAndCreatesThemOnce)
{
    labtest::TempLabRoot root;
    {
        // Options with only a root register no procedures and no createTables callback, so neither
        // the lab's LoginCheck_1 nor its customer table exists. Querying the missing table gives
        // 208.
        Engine::Options bare;
        bare.root = root.path() + "/bare";
        std::string error;
        auto engine = Engine::open(bare, &error);
        ASSERT_TRUE(engine) << error;
        EXPECT_FALSE(engine->findProcedure("LoginCheck_1"));
        auto session = engine->newSession();
        EXPECT_EQ(session->executeBatch("select count(*) from customer").error.value_or(SqlError{}).number, 208);
    }

    std::atomic<int> created{0};
    Engine::Options options;
    options.root = root.path() + "/lab";
    options.procedures.push_back({"Hello", {}, [](ProcedureContext &ctx) { ctx.addResultSet(ctx.query("SELECT 1")); }});
    options.createTables = [&created](sqlite3 *db, const std::string &) {
        ++created;
        sqlite3_exec(db, "CREATE TABLE greeting (text varchar(10))", nullptr, nullptr, nullptr);
    };
    std::unique_ptr<Engine> a, b;
    std::string errorA, errorB;
    // Two engines open the same new folder at once on separate threads. created staying at 1 means
    // the callback ran for only one of them, yet both engines still see the table and the
    // procedure, which is found as 'hello' in another case.
    auto open = [&](std::unique_ptr<Engine> &out, std::string &error) { out = Engine::open(options, &error); };
    std::thread ta(open, std::ref(a), std::ref(errorA)), tb(open, std::ref(b), std::ref(errorB));
    ta.join();
    tb.join();
    ASSERT_TRUE(a) << errorA;
    ASSERT_TRUE(b) << errorB;
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(b->findProcedure("hello"));
    EXPECT_TRUE(a->newSession()->executeBatch("select count(*) from greeting").ok());
}

TEST(EngineOpenTest, ClockIsFixedWhenAsked)
{
    labtest::TempLabRoot root;
    // When fixedNow has the 'YYYY-MM-DD HH:MM:SS' form, now() returns it unchanged. The second
    // open shows that a value in another form makes open fail, with the rejected text quoted in
    // the error.
    auto engine = labtest::openEngine(root.path(), false, "2018-09-03 10:20:30");
    EXPECT_EQ(engine->now(), "2018-09-03 10:20:30");
    engine.reset();

    Engine::Options options;
    options.root = root.path();
    options.fixedNow = "03.09.2018";
    std::string error;
    EXPECT_FALSE(Engine::open(options, &error));
    EXPECT_NE(error.find("03.09.2018"), std::string::npos);
}

TEST_F(EngineSessionTest, CollationIgnoresCaseAndTrailingBlanks)
{
    execRaw(*session, "INSERT INTO orders (qty, memo) VALUES (1, 'Abc'), (2, 'abd'), (3, '한글')");
    std::vector<Param> none;
    StatementOutcome out;
    ProcedureContext ctx(*session, none, out);
    // 'aBC  ' equals 'Abc' once case and trailing blanks are ignored. Under '<', 'Abc' sorts below
    // 'ABD' while 'abd' counts as equal to it, so only qty 1 comes back.
    EXPECT_EQ(rowsText(ctx.query("SELECT qty FROM orders WHERE memo = 'aBC  '")), "1");
    EXPECT_EQ(rowsText(ctx.query("SELECT qty FROM orders WHERE memo = '한글 '")), "3");
    EXPECT_EQ(rowsText(ctx.query("SELECT qty FROM orders WHERE memo < 'ABD'")), "1");
    // a second connection to the same file knows the collation too
    auto other = engine->newSession();
    ProcedureContext ctx2(*other, none, out);
    EXPECT_EQ(rowsText(ctx2.query("SELECT qty FROM orders WHERE memo = 'ABD'")), "2");
    EXPECT_EQ(rowsText(ctx2.query("SELECT dbo_fntwice(21)")), "42");
}

TEST_F(EngineSessionTest, ProcedureBindsByPositionOrNameAndReturnsRequestedOutputs)
{
    // positional, output requested for both outputs
    BatchOutcome r = session->callProcedure(
        "orders_add", {arg(Value::text("4")), arg(Value::text("toolong")), arg(Value::null(), "", true),
                       arg(Value::null(), "", true)});
    ASSERT_TRUE(r.ok()) << r.error->message;
    ASSERT_EQ(r.statements.size(), 1u);
    const StatementOutcome &st = r.statements[0];
    EXPECT_TRUE(st.isProcedure);
    EXPECT_EQ(st.returnStatus, 7);
    ASSERT_EQ(st.outputs.size(), 2u);
    EXPECT_EQ(st.outputs[0].name, "@Doubled");
    EXPECT_EQ(st.outputs[0].value.kind, Value::Kind::Int);
    EXPECT_EQ(st.outputs[0].value.i, 8);
    EXPECT_EQ(st.outputs[1].value.s, "toolo");   // varchar(5) parameter keeps 5 characters
    ASSERT_EQ(st.resultSets.size(), 1u);
    const ResultSet &rs = st.resultSets[0];
    EXPECT_EQ(rs.columns[0].type.type, SqlType::Int);
    EXPECT_EQ(rs.columns[1].type.type, SqlType::VarChar);
    EXPECT_EQ(rs.columns[1].type.length, 5);
    EXPECT_EQ(rs.columns[2].name, "half");
    EXPECT_EQ(rs.columns[2].type.type, SqlType::Float);
    EXPECT_EQ(rowsText(rs), "1|toolo|6");

    // names with and without "@", in any case and order; default for the missing memo;
    // only the output asked for comes back
    r = session->callProcedure("[dbo].[ORDERS_ADD]", {arg(Value::null(), "echo", true), arg(Value::integer(5), "@qTY")});
    ASSERT_TRUE(r.ok()) << r.error->message;
    ASSERT_EQ(r.statements[0].outputs.size(), 1u);
    EXPECT_EQ(r.statements[0].outputs[0].name, "@Echo");
    EXPECT_EQ(r.statements[0].outputs[0].value.s, "none");
}

TEST_F(EngineSessionTest, ProcedureCallErrors)
{
    // Five arguments for four parameters give 8144. @Qty given by position and again as '@qty'
    // gives 8143. Asking output of the second parameter, @Memo, which is not OUTPUT, gives 8162.
    // Only -1 reaches the body and its raise.
    struct Case {
        const char *name;
        std::vector<Param> args;
        int number;
        const char *message;
    } cases[] = {
        {"Nope_SP", {}, 2812, "Could not find stored procedure 'Nope_SP'."},
        {"Orders_Add", {}, 201, "Procedure or function 'Orders_Add' expects parameter '@Qty', which was not supplied."},
        {"Orders_Add",
         {arg(Value::integer(1)), arg(Value::text("a")), arg(Value::null()), arg(Value::null()), arg(Value::null())},
         8144, "Procedure or function Orders_Add has too many arguments specified."},
        {"Orders_Add", {arg(Value::text("abc"))}, 245,
         "Conversion failed when converting the varchar value 'abc' to data type int."},
        {"Orders_Add", {arg(Value::integer(1)), arg(Value::text("x"), "@qty")}, 8143,
         "Parameter '@Qty' was supplied multiple times."},
        {"Orders_Add", {arg(Value::integer(1)), arg(Value::text("x"), "", true)}, 8162, nullptr},
        {"Orders_Add", {arg(Value::integer(-1))}, 50000, "negative quantity"},
    };
    for (const auto &c : cases) {
        BatchOutcome r = session->callProcedure(c.name, c.args);
        ASSERT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error->number, c.number) << c.name;
        if (c.message) {
            EXPECT_EQ(r.error->message, c.message);
        }
    }
    // the failing body had inserted a row: nothing of it stays
    EXPECT_EQ(count(), 0);
    BatchOutcome r = session->callProcedure("Orders_Add", {arg(Value::integer(-1))});
    EXPECT_EQ(r.error->procedure, "Orders_Add");
}

TEST_F(EngineSessionTest, FunctionErrorsComeBackWithTheirNumber)
{
    std::vector<Param> none;
    StatementOutcome out;
    // Errors from ProcedureContext::query and exec arrive as a thrown SqlError, not in an outcome.
    // The function's own error keeps its message, an unknown column or table becomes 207 or 208,
    // and a repeated primary key becomes 2627.
    ProcedureContext ctx(*session, none, out);
    try {
        ctx.query("SELECT dbo_fntwice(NULL)");
        FAIL() << "no error";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.message, "twice of nothing");
    }
    try {
        ctx.query("SELECT nosuch FROM orders");
        FAIL() << "no error";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number, 207);
        EXPECT_EQ(e.message, "Invalid column name 'nosuch'.");
    }
    try {
        ctx.query("SELECT * FROM nowhere");
        FAIL() << "no error";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number, 208);
        EXPECT_EQ(e.message, "Invalid object name 'nowhere'.");
    }
    try {
        ctx.exec("INSERT INTO orders (uid, qty) VALUES (1, 1), (1, 2)");
        FAIL() << "no error";
    } catch (const SqlError &e) {
        EXPECT_EQ(e.number, 2627);
    }
}

TEST_F(EngineSessionTest, TransactionsCommitRollBackAndNest)
{
    auto other = engine->newSession();
    session->beginTransaction();
    EXPECT_TRUE(session->inTransaction());
    ASSERT_TRUE(session->executeBatch("insert into orders (qty) values (1)").ok());
    ASSERT_TRUE(session->callProcedure("Orders_Add", {arg(Value::integer(2))}).ok());
    session->rollback();
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(count(), 0);

    session->beginTransaction();
    // Nested begins raise transactionCount to 2. The first commit only lowers it, and the row is
    // kept by the outer commit, giving a count of 1.
    session->beginTransaction();
    EXPECT_EQ(session->transactionCount(), 2);
    ASSERT_TRUE(session->executeBatch("insert into orders (qty) values (1)").ok());
    EXPECT_TRUE(session->commit());   // inner: nothing written yet
    EXPECT_TRUE(session->inTransaction());
    EXPECT_TRUE(session->commit());
    EXPECT_FALSE(session->inTransaction());
    EXPECT_EQ(count(), 1);

    // a failing procedure inside a transaction takes back only its own work
    session->beginTransaction();
    ASSERT_TRUE(session->executeBatch("insert into orders (qty) values (3)").ok());
    // Qty -5 makes the body insert and then raise. Only that insert is undone and the transaction
    // stays open, so committing keeps qty 3 and the count goes from 1 to 2.
    EXPECT_FALSE(session->callProcedure("Orders_Add", {arg(Value::integer(-5))}).ok());
    EXPECT_TRUE(session->inTransaction());
    EXPECT_TRUE(session->commit());
    EXPECT_EQ(count(), 2);

    // an empty transaction rolls back fine; commit without one is refused
    session->beginTransaction();
    session->rollback();
    // The second rollback has no transaction to end, and its result is not checked. commit with
    // none open returns false and fills error with 3902.
    session->rollback();
    SqlError error;
    EXPECT_FALSE(session->commit(&error));
    EXPECT_EQ(error.number, 3902);
}

TEST(ColumnTypeTest, Declarations)
{
    // A bare varchar gets length 1, and max is stored as length 0. INTEGER prints back as int, and
    // decimal becomes numeric(18,0). The blank inside numeric(18, 2) is dropped by declaration().
    struct Case {
        const char *decl;
        SqlType type;
        int length, precision, scale;
        const char *back;
    } cases[] = {
        {"varchar(50)", SqlType::VarChar, 50, 0, 0, "varchar(50)"},
        {"VarChar", SqlType::VarChar, 1, 0, 0, "varchar(1)"},
        {"varchar(max)", SqlType::VarChar, 0, 0, 0, "varchar(max)"},
        {"char(10)", SqlType::Char, 10, 0, 0, "char(10)"},
        {"int", SqlType::Int, 0, 0, 0, "int"},
        {"INTEGER", SqlType::Int, 0, 0, 0, "int"},
        {"bigint", SqlType::BigInt, 0, 0, 0, "bigint"},
        {"numeric(18, 2)", SqlType::Numeric, 0, 18, 2, "numeric(18,2)"},
        {"decimal", SqlType::Numeric, 0, 18, 0, "numeric(18,0)"},
        {"float", SqlType::Float, 0, 0, 0, "float"},
        {"real", SqlType::Real, 0, 0, 0, "real"},
        {"tinyint", SqlType::TinyInt, 0, 0, 0, "tinyint"},
        {"datetime", SqlType::DateTime, 0, 0, 0, "datetime"},
    };
    for (const auto &c : cases) {
        ColumnType t = ColumnType::fromDeclaration(c.decl);
        EXPECT_EQ(t.type, c.type) << c.decl;
        EXPECT_EQ(t.length, c.length) << c.decl;
        EXPECT_EQ(t.precision, c.precision) << c.decl;
        EXPECT_EQ(t.scale, c.scale) << c.decl;
        EXPECT_EQ(t.declaration(), c.back) << c.decl;
    }
    EXPECT_TRUE(ColumnType::fromDeclaration("char(3)").isText());
    EXPECT_FALSE(ColumnType::fromDeclaration("int").isText());
}

TEST(ValueTest, TextAndNumbers)
{
    // toText prints a whole real without a fraction, 8.0 as "8", and prints NULL as empty text.
    // toInt trims blanks and drops the fraction, so "7.9" gives 7.
    EXPECT_EQ(Value::real(8.0).toText(), "8");
    EXPECT_EQ(Value::real(5.9).toText(), "5.9");
    EXPECT_EQ(Value::integer(-12).toText(), "-12");
    EXPECT_EQ(Value::null().toText(), "");
    EXPECT_EQ(Value::text(" 42 ").toInt(), 42);
    EXPECT_EQ(Value::text("7.9").toInt(), 7);
    EXPECT_DOUBLE_EQ(Value::text("2.5").toDouble(), 2.5);
}
