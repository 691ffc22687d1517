// The database server under load and abuse: clients that hold transactions, vanish, cancel,
// flood it before logging in or come in too many.
#include "../support/TestOdbcDriver.h"
#include "EngineTestSupport.h"
#include "TdsTestSupport.h"
#include "tds/TdsServer.h"

#include <atomic>
#include <chrono>
#include <clocale>
#include <fstream>
#include <future>
#include <thread>

using namespace lab;
using namespace labtest;

namespace {

// Shared by the server at start and by every client login.
constexpr const char *kPassword = "lab-secret";

// Peak resident memory of this process since the last reset, in KB.
long peakMemoryKb()
{
    // Reads VmHWM, the resident-set high-water mark, from the Linux proc file. It returns -1 when
    // the line is absent.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

void resetPeakMemory()
{
    // Writing 5 to clear_refs resets the VmHWM peak, so a later reading measures only what
    // follows.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Builds a SQL batch payload: the ALL_HEADERS prefix, then the text as UTF-16LE. That is correct
// only for ASCII, since each char becomes a low byte with a zero high byte.
std::vector<uint8_t> batchMessage(const std::string &ascii)
{
    std::vector<uint8_t> m = kAllHeaders;
    for (char c : ascii) {
        m.push_back(uint8_t(c));
        m.push_back(0);
    }
    return m;
}

class TdsRobustnessTest : public ::testing::Test {
protected:
    // Runs once for all tests: one engine, one server and the 20000 seeded notes are shared. Each
    // test must therefore leave them usable and count only rows it tagged itself.
    static void SetUpTestSuite()
    {
        // narrow (SQL_C_CHAR) text is UTF-8 only under a UTF-8 locale at connect time
        s_locale = new ScopedLocale("C.UTF-8");
        ASSERT_TRUE(useTestOdbcDriver());
        s_root = new TempLabRoot;

        Engine::Options options;
        options.root = s_root->path() + "/lab";
        options.lockTimeoutMs = 10000;   // a writer that should not wait fails in reasonable time
        std::string error;
        s_engine = Engine::open(options, &error).release();
        ASSERT_TRUE(s_engine) << error;
        // AddNote inserts its one argument into notes and returns no result set, so ODBC calls to
        // it end in SQL_NO_DATA.
        s_engine->addProcedure({"AddNote", {{"@Text", ColumnType::fromDeclaration("varchar(50)")}},
                                [](ProcedureContext &ctx) {
                                    ctx.exec("INSERT INTO notes(text) VALUES (?)", {ctx.arg(0)});
                                }});
        // Spin signals the waiting test, if any, and then runs an unbounded recursive count that
        // ends only when the statement is cancelled.
        s_engine->addProcedure({"Spin", {}, [](ProcedureContext &ctx) {
                                    if (s_spinning)
                                        s_spinning->set_value();
                                    ctx.query("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                              "SELECT count(*) FROM n");
                                }});
        auto setup = s_engine->newSession();
        execRaw(*setup, "CREATE TABLE notes(id INTEGER PRIMARY KEY, text varchar(50))");
        // The table is empty here, so ids 1 to 20000 carry the texts 'seed 1' to 'seed 20000';
        // later tests rely on that pairing.
        execRaw(*setup, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
                        "INSERT INTO notes(text) SELECT 'seed ' || x FROM n");

        s_server = new TdsServer;
        TdsServer::Limits limits;
        // A short login time makes the tests on clients that never finish logging in end quickly.
        limits.loginTimeout = std::chrono::milliseconds(500);
        s_server->setLimits(limits);
        ASSERT_TRUE(s_server->start(kHost, 0, *s_engine, kPassword, &error)) << error;
    }
    static void TearDownTestSuite()
    {
        // Deleted in reverse order of creation: the server serves the engine, and the engine lives
        // in the root folder.
        delete s_server;
        delete s_engine;
        delete s_root;
        delete s_locale;
        s_server = nullptr;
        s_engine = nullptr;
        s_root = nullptr;
        s_locale = nullptr;
    }

    // Port 0 selects the suite's server. Tests with their own server pass its port.
    static void connect(Odbc &db, uint16_t port = 0)
    {
        const SQLRETURN rc = db.connect(port ? port : s_server->port(), "quillaro", kPassword);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << describe(diagnostics(SQL_HANDLE_DBC, db.dbc()));
    }

    static int64_t count(const std::string &where)
    {
        // A direct engine session bypasses TDS, so counts do not depend on any client connection.
        auto s = s_engine->newSession();
        const BatchOutcome out = s->executeBatch("select count(*) from notes where " + where);
        return out.statements.at(0).resultSets.at(0).rows.at(0).at(0).toInt();
    }

    static void autocommit(Odbc &db, bool on)
    {
        SQLSetConnectAttr(db.dbc(), SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    }

    static ScopedLocale *s_locale;
    static TempLabRoot *s_root;
    static Engine *s_engine;
    static TdsServer *s_server;
    // Points at a test's promise only while that test runs Spin; Spin reads it.
    static std::promise<void> *s_spinning;
};

ScopedLocale *TdsRobustnessTest::s_locale = nullptr;
TempLabRoot *TdsRobustnessTest::s_root = nullptr;
Engine *TdsRobustnessTest::s_engine = nullptr;
TdsServer *TdsRobustnessTest::s_server = nullptr;
std::promise<void> *TdsRobustnessTest::s_spinning = nullptr;

}  // namespace

TEST_F(TdsRobustnessTest, AnIdleOpenTransactionBlocksNoWriter)
{
    // a driver with autocommit off opens a transaction at once and may then sit idle
    Odbc idle, writer;
    ASSERT_NO_FATAL_FAILURE(connect(idle));
    ASSERT_NO_FATAL_FAILURE(connect(writer));
    // With autocommit off, the first select leaves a transaction open after the cursor closes.
    autocommit(idle, false);
    EXPECT_EQ(idle.exec("select count(*) from notes"), SQL_SUCCESS) << idle.stmtDiag();
    idle.closeCursor();

    // The writer's call completes while the idle transaction is still open, proving a reader's
    // open transaction takes no blocking lock.
    EXPECT_EQ(writer.exec("{call AddNote('idle 1')}"), SQL_NO_DATA) << writer.stmtDiag();
    autocommit(writer, false);
    EXPECT_EQ(writer.exec("insert into notes (text) values ('idle 2')"), SQL_SUCCESS) << writer.stmtDiag();
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, writer.dbc(), SQL_COMMIT), SQL_SUCCESS);
    autocommit(writer, true);

    // the idle transaction sees what was committed meanwhile and can still write itself
    EXPECT_EQ(idle.exec("{call AddNote('idle 3')}"), SQL_NO_DATA) << idle.stmtDiag();
    EXPECT_EQ(SQLEndTran(SQL_HANDLE_DBC, idle.dbc(), SQL_COMMIT), SQL_SUCCESS);
    // Three rows: 'idle 1', 'idle 2' and 'idle 3'.
    EXPECT_EQ(count("text like 'idle %'"), 3);
}

TEST_F(TdsRobustnessTest, TransactionOfAVanishedClientIsRolledBackAndFreesTheWriters)
{
    RawClient gone(s_server->port());
    ASSERT_NO_FATAL_FAILURE(gone.login(kPassword));
    std::vector<uint8_t> begin = kAllHeaders;
    // A transaction manager request (packet type 0x0E) to begin a transaction, so the following
    // insert stays uncommitted and keeps its lock.
    begin.insert(begin.end(), {0x05, 0x00, 0x00, 0x00});
    gone.sendPacket(0x0E, begin);
    ASSERT_FALSE(gone.readMessage().empty());
    gone.sendPacket(0x01, batchMessage("insert into notes (text) values ('vanished')"));
    ASSERT_TRUE(contains(gone.readMessage(), {0xFD, 0x10, 0x00}));   // one row, in its transaction

    // The engine's lock-wait counter is the only sign that the writer thread is actually blocked.
    const uint64_t waitsBefore = s_engine->lockWaits();
    std::promise<SQLRETURN> result;
    std::thread writer([&] {
        Odbc db;
        connect(db);
        result.set_value(db.exec("{call AddNote('after vanished')}"));
    });
    // the writer waits for the lock; then the holder's process dies
    while (s_engine->lockWaits() == waitsBefore)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gone.disconnect();
    writer.join();
    EXPECT_EQ(result.get_future().get(), SQL_NO_DATA);
    EXPECT_EQ(count("text = 'vanished'"), 0);
    EXPECT_EQ(count("text = 'after vanished'"), 1);
}

TEST_F(TdsRobustnessTest, AttentionStopsARunningStatementAndTheConnectionGoesOn)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    std::promise<void> spinning;
    s_spinning = &spinning;
    SQLRETURN rc = SQL_SUCCESS;
    // rc is only read after join, so the thread's write needs no further synchronisation.
    std::thread running([&] { rc = db.exec("{call Spin}"); });
    // Waits until Spin is running, so the cancel hits a live statement rather than arriving before
    // it.
    spinning.get_future().wait();
    EXPECT_TRUE(SQL_SUCCEEDED(SQLCancel(db.stmt())));   // the driver sends attention
    running.join();
    // Cleared because the promise dies with this test.
    s_spinning = nullptr;
    EXPECT_EQ(rc, SQL_ERROR);
    // HY008 is the ODBC state for an operation cancelled.
    EXPECT_NE(db.stmtDiag().find("HY008"), std::string::npos) << db.stmtDiag();
    db.closeCursor();

    // a long result dropped after a few rows: the rest is not sent
    ASSERT_EQ(db.exec("select id, text from notes order by id"), SQL_SUCCESS) << db.stmtDiag();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(SQLFetch(db.stmt()), SQL_SUCCESS);
    // Column 2 of the tenth row by id is 'seed 10'.
    EXPECT_EQ(db.text(2), "seed 10");
    db.closeCursor();

    // If unsent rows of the dropped result leaked onto the connection, this count would be read
    // from the wrong stream.
    ASSERT_EQ(db.exec("select count(*) from notes where text = 'seed 20000'"), SQL_SUCCESS) << db.stmtDiag();
    EXPECT_EQ(db.rows(), (std::vector<std::vector<std::string>>{{"1"}}));
}

TEST_F(TdsRobustnessTest, LongResultsArriveWhole)
{
    Odbc db;
    ASSERT_NO_FATAL_FAILURE(connect(db));
    ASSERT_EQ(db.exec("select id, text, id * 2 as twice from notes where id <= 20000 order by id"), SQL_SUCCESS)
        << db.stmtDiag();
    const auto rows = db.rows();
    ASSERT_EQ(rows.size(), 20000u);
    EXPECT_EQ(rows.back(), (std::vector<std::string>{"20000", "seed 20000", "40000"}));
}

TEST_F(TdsRobustnessTest, ClientsThatHaveNotLoggedInGetLittleTimeAndLittleMemory)
{
    {
        RawClient silent(s_server->port());
        EXPECT_TRUE(silent.closedByServer());   // after the login time
    }
    {
        RawClient stalled(s_server->port());
        // A pre-login header (type 0x12) announcing 64 bytes, followed by only 2 payload bytes;
        // the server must drop it at the login timeout.
        stalled.sendRaw({0x12, 0x01, 0x00, 0x40, 0, 0, 0, 0, 1, 2});
        EXPECT_TRUE(stalled.closedByServer());
    }
    {
        RawClient big(s_server->port());
        // Length 0x8000 is 32768 bytes, larger than the server accepts before login.
        big.sendRaw({0x12, 0x01, 0x80, 0x00, 0, 0, 0, 0});   // a 32 KB packet before login
        EXPECT_TRUE(big.closedByServer());
    }

    // many connections pushing pre-login packets that never end a message
    resetPeakMemory();
    const long before = peakMemoryKb();
    const std::vector<uint8_t> packet = [] {
        std::vector<uint8_t> p(4096, 0x41);
        // Status 0x00 never marks an end of message; length 0x1000 equals the 4096-byte vector,
        // filled with 'A'.
        const uint8_t header[] = {0x12, 0x00, 0x10, 0x00, 0, 0, 0, 0};
        std::copy(std::begin(header), std::end(header), p.begin());
        return p;
    }();
    std::vector<std::thread> flood;
    std::atomic<int> refused{0};
    for (int i = 0; i < 20; ++i)
        flood.emplace_back([&] {
            RawClient c(s_server->port());
            // Up to 1024 packets, that is 4 MB per client and 80 MB over 20 clients. Sending stops
            // early once the server closes the socket.
            for (int k = 0; k < 1024 && c.sendRaw(packet); ++k) {
            }
            if (c.closedByServer())
                ++refused;
        });
    for (auto &t : flood)
        t.join();
    EXPECT_EQ(refused, 20);
    // The peak may grow by less than 32 MB while up to 80 MB is sent, so the server cannot be
    // buffering whole unfinished messages.
    EXPECT_LT(peakMemoryKb() - before, 32 * 1024) << "KB more at the peak";

    Odbc db;
    // After the flood the suite server still accepts a normal login.
    ASSERT_NO_FATAL_FAILURE(connect(db));
    EXPECT_EQ(db.exec("select 1"), SQL_SUCCESS);
}

TEST_F(TdsRobustnessTest, ConnectionsOverTheLimitAreToldSo)
{
    // A separate server on the same engine, so the connection limit does not affect the suite's
    // server.
    TdsServer small;
    TdsServer::Limits limits;
    limits.maxConnections = 2;
    small.setLimits(limits);
    std::string error;
    ASSERT_TRUE(small.start(kHost, 0, *s_engine, kPassword, &error)) << error;
    Odbc a, b, c;
    ASSERT_NO_FATAL_FAILURE(connect(a, small.port()));
    ASSERT_NO_FATAL_FAILURE(connect(b, small.port()));
    EXPECT_FALSE(SQL_SUCCEEDED(c.connect(small.port(), "quillaro", kPassword)));
    const auto diags = diagnostics(SQL_HANDLE_DBC, c.dbc());
    // Native error 17809 is what the refused client must report.
    EXPECT_TRUE(std::any_of(diags.begin(), diags.end(), [](const Diag &d) { return d.native == 17809; }))
        << describe(diags);
    // The two connections already admitted keep working after the refusal.
    EXPECT_EQ(a.exec("select 1"), SQL_SUCCESS);
    EXPECT_EQ(b.exec("select 1"), SQL_SUCCESS);
}
