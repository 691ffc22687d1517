// Sessions side by side: who waits for the write lock and for how long, stopping a running
// request, and long results handed out while they are read.
#include "EngineTestSupport.h"

#include <atomic>
#include <future>
#include <thread>

using namespace lab;
using labtest::execRaw;

namespace {

class EngineConcurrencyTest : public ::testing::Test {
protected:
    void open(int lockTimeoutMs = 60000)
    {
        Engine::Options options;
        options.root = root.path();
        options.fixedNow = "2018-09-03 10:20:30";
        options.lockTimeoutMs = lockTimeoutMs;
        std::string error;
        engine = Engine::open(options, &error);
        ASSERT_TRUE(engine) << error;
        // reads first, then writes: the shape of the lab's registration procedures
        ProcedureDef def;
        def.name = "Notes_AddAfterCount";
        def.body = [](ProcedureContext &ctx) {
            const Value n = ctx.scalar("SELECT count(*) FROM notes");
            ctx.exec("INSERT INTO notes (text) VALUES (?)", {Value::text("after " + n.toText())});
        };
        engine->addProcedure(def);
        def.name = "Spin";
        def.body = [](ProcedureContext &ctx) {
            ctx.query("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT count(*) FROM n");
        };
        engine->addProcedure(def);
        auto setup = engine->newSession();
        execRaw(*setup, "CREATE TABLE notes (uid INTEGER PRIMARY KEY, text varchar(50))");
    }

    int64_t notes()
    {
        auto s = engine->newSession();
        const BatchOutcome out = s->executeBatch("select count(*) from notes");
        return out.statements.at(0).resultSets.at(0).rows.at(0).at(0).toInt();
    }

    // Runs `work` on its own thread; the future is ready once `session` waits for the write
    // lock (its interrupt check is asked while it waits).
    std::future<void> waitsThenRuns(Session &session, std::function<void()> work, std::thread &thread)
    {
        auto waiting = std::make_shared<std::promise<void>>();
        auto once = std::make_shared<std::atomic<bool>>(false);
        const uint64_t waitsBefore = engine->lockWaits();
        session.setInterruptCheck([this, waiting, once, waitsBefore] {
            if (engine->lockWaits() > waitsBefore && !once->exchange(true))
                waiting->set_value();
            return false;
        });
        thread = std::thread(std::move(work));
        return waiting->get_future();
    }

    labtest::TempLabRoot root;
    std::unique_ptr<Engine> engine;
};

class RowCounter : public OutcomeSink {
public:
    void info(const std::string &) override {}
    void beginResult(const std::vector<Column> &c, bool s, bool) override
    {
        columns = c;
        streamed = s;
    }
    void row(const std::vector<Value> &) override
    {
        if (++rows == stopAfter)
            stop = true;
    }
    void endResult(int64_t n) override { ended = n; }
    void statementDone(const StatementOutcome &) override { ++statements; }

    std::vector<Column> columns;
    bool streamed = false;
    int64_t rows = 0, ended = -1, stopAfter = -1;
    int statements = 0;
    bool stop = false;
};

}  // namespace

TEST_F(EngineConcurrencyTest, AnOpenTransactionLocksNothingUntilItWrites)
{
    ASSERT_NO_FATAL_FAILURE(open(1));   // nobody may wait here
    auto idle = engine->newSession();
    auto reader = engine->newSession();
    auto writer = engine->newSession();
    idle->beginTransaction();
    EXPECT_TRUE(idle->executeBatch("select count(*) from notes").ok());
    // another connection writes and commits while the idle transaction stays open
    EXPECT_TRUE(writer->executeBatch("insert into notes (text) values ('a')").ok());
    EXPECT_TRUE(writer->callProcedure("Notes_AddAfterCount", {}).ok());
    // the open transaction reads what was committed, then writes and holds the lock
    const BatchOutcome seen = idle->executeBatch("select count(*) from notes");
    EXPECT_EQ(seen.statements.at(0).resultSets.at(0).rows.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(idle->callProcedure("Notes_AddAfterCount", {}).ok());
    // reads never wait; a writer does, and past the lock timeout gets 1222
    EXPECT_TRUE(reader->executeBatch("select count(*) from notes").ok());
    const BatchOutcome blocked = writer->executeBatch("insert into notes (text) values ('b')");
    ASSERT_TRUE(blocked.error);
    EXPECT_EQ(blocked.error->number, 1222);
    EXPECT_TRUE(idle->commit());
    EXPECT_TRUE(writer->executeBatch("insert into notes (text) values ('b')").ok());
    EXPECT_EQ(notes(), 4);
}

TEST_F(EngineConcurrencyTest, WritersWaitForTheHolderAndGoOnWhenItEnds)
{
    ASSERT_NO_FATAL_FAILURE(open());
    struct Case {
        const char *what;
        std::function<bool(Session &)> write;   // in its own transaction, committed
    };
    const std::vector<Case> cases = {
        {"a statement", [](Session &s) { return s.executeBatch("insert into notes (text) values ('x')").ok(); }},
        {"a procedure that reads before it writes",
         [](Session &s) {
             s.beginTransaction();
             const bool ok = s.callProcedure("Notes_AddAfterCount", {}).ok();
             return s.commit() && ok;
         }},
    };
    for (const bool commitFirst : {true, false}) {
        for (const Case &c : cases) {
            auto holder = engine->newSession();
            auto waiter = engine->newSession();
            holder->beginTransaction();
            ASSERT_TRUE(holder->executeBatch("insert into notes (text) values ('held')").ok());
            const int64_t before = notes();
            bool ok = false;
            std::thread thread;
            auto waiting = waitsThenRuns(*waiter, [&] { ok = c.write(*waiter); }, thread);
            waiting.wait();
            if (commitFirst)
                EXPECT_TRUE(holder->commit());
            else
                holder.reset();   // a client that went away: its work is rolled back
            thread.join();
            EXPECT_TRUE(ok) << c.what;
            EXPECT_EQ(notes(), before + (commitFirst ? 2 : 1)) << c.what;
        }
    }
}

TEST_F(EngineConcurrencyTest, InterruptStopsARunningOrWaitingRequest)
{
    ASSERT_NO_FATAL_FAILURE(open());
    auto session = engine->newSession();
    std::atomic<int> asked{0};
    session->setInterruptCheck([&] { return ++asked > 3; });
    BatchOutcome out = session->callProcedure("Spin", {});
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.error);

    // a writer waiting for the lock stops waiting
    auto holder = engine->newSession();
    holder->beginTransaction();
    ASSERT_TRUE(holder->executeBatch("insert into notes (text) values ('held')").ok());
    asked = 0;
    out = session->executeBatch("insert into notes (text) values ('x')");
    EXPECT_TRUE(out.cancelled);
    EXPECT_FALSE(out.error);
    holder->rollback();

    // inside a transaction that has written, the cancelled request leaves the transaction
    // and its earlier work as they were
    session->setInterruptCheck(nullptr);
    session->beginTransaction();
    ASSERT_TRUE(session->executeBatch("insert into notes (text) values ('kept')").ok());
    asked = 0;
    session->setInterruptCheck([&] { return ++asked > 3; });
    EXPECT_TRUE(session->callProcedure("Spin", {}).cancelled);
    session->setInterruptCheck(nullptr);
    EXPECT_TRUE(session->inTransaction());
    EXPECT_TRUE(session->commit());
    EXPECT_EQ(notes(), 1);
    EXPECT_TRUE(session->executeBatch("select 1").ok());
}

TEST_F(EngineConcurrencyTest, LongResultsAreHandedOutWhileTheyAreRead)
{
    ASSERT_NO_FATAL_FAILURE(open());
    auto session = engine->newSession();
    execRaw(*session, "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5000) "
                      "INSERT INTO notes (uid, text) SELECT x, 'note ' || x FROM n");
    RowCounter small;
    ASSERT_TRUE(session->executeBatch("select top 10 uid, text from notes", {}, &small).ok());
    EXPECT_FALSE(small.streamed);
    EXPECT_EQ(small.rows, 10);
    EXPECT_EQ(small.ended, 10);
    EXPECT_EQ(small.statements, 1);

    RowCounter all;
    ASSERT_TRUE(session->executeBatch("select uid, text, uid * 2 as twice from notes", {}, &all).ok());
    EXPECT_TRUE(all.streamed);
    EXPECT_EQ(all.rows, 5000);
    EXPECT_EQ(all.ended, 5000);
    ASSERT_EQ(all.columns.size(), 3u);
    EXPECT_EQ(all.columns[1].type.type, SqlType::VarChar);

    // the reader of the rows can stop the statement half-way
    RowCounter stopping;
    stopping.stopAfter = 2500;
    session->setInterruptCheck([&] { return stopping.stop; });
    const BatchOutcome out = session->executeBatch("select uid from notes", {}, &stopping);
    EXPECT_TRUE(out.cancelled);
    EXPECT_LT(stopping.rows, 5000);
}
