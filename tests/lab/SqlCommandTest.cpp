// quillaro-lab sql: batches from standard input, printed results, errors and exit codes.
#include "EngineTestSupport.h"

#include "cli/SqlCommand.h"

#include <iostream>
#include <sstream>

using namespace lab;

namespace {

// Holds what one script run produced: the exit status and the full text written to standard output
// and standard error.
struct ScriptRun {
    int status = 0;
    std::string out, err;
};

// Feeds text as standard input to runSqlScript with the lab root and a fixed clock, so getdate()
// in a script always yields `now` and output can be compared exactly.
ScriptRun script(const std::string &root, const std::string &text, const std::string &now = "2018-09-03 10:20:30")
{
    std::istringstream in(text);
    std::ostringstream out, err;
    ScriptRun r;
    r.status = runSqlScript({root, now}, in, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

class SqlCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // a lab with tables of the test's own: an existing lab is never seeded again
        auto engine = labtest::openEngine(root.path());
        auto session = engine->newSession();
        // Autoincrement gives the rows ids 1 and 2; the second has a NULL name, and numeric(18,2)
        // makes its amount print as 2.00.
        labtest::execRaw(*session, "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name varchar(20) COLLATE TSQL, "
                                   "amount numeric(18,2));"
                                   "INSERT INTO t (name, amount) VALUES ('가', 1.5), (NULL, 2)");
    }

    labtest::TempLabRoot root;
};

}  // namespace

TEST_F(SqlCommandTest, LinesAreBatchesWithoutGo)
{
    // Without GO, each nonblank line is a batch of its own and the blank line is skipped. That is
    // why the update prints its own "(2 rows affected)" right after the select's count.
    ScriptRun r = script(root.path(), "select id, name, amount from t order by id\n\n"
                                "update t set amount = amount + 1\n"
                                "select convert(varchar(19), getdate(), 120) now\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "id\tname\tamount\n"
                     "1\t가\t1.50\n"
                     "2\tNULL\t2.00\n"
                     "(2 rows affected)\n"
                     "(2 rows affected)\n"
                     "now\n"
                     "2018-09-03 10:20:30\n"
                     "(1 row affected)\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(SqlCommandTest, GoLinesSeparateMultiLineBatchesAndErrorsGoToStandardError)
{
    // GO ends a batch in any case and with surrounding spaces. The second batch fails, yet the
    // insert batch after it still runs, so status 1 only reports that some batch failed.
    ScriptRun r = script(root.path(), "declare @n int\n"
                                "select @n = count(*)\n"
                                "  from t\n"
                                "select @n n\n"
                                "  go  \n"
                                "select 1\n"
                                "\n"
                                "select * from missing\n"
                                "GO\n"
                                "insert into t (name) values ('it''s')\n"
                                "Go\n");
    EXPECT_EQ(r.status, 1);
    // "select 1" has no column name, so its header is an empty line. The insert batch prints only
    // its row count.
    EXPECT_EQ(r.out, "n\n2\n(1 row affected)\n"
                     "\n1\n(1 row affected)\n"
                     "(1 row affected)\n");
    EXPECT_EQ(r.err, "Msg 208, Level 16, State 1, Line 3\nInvalid object name 'missing'.\n");
    // A fresh run shows the insert committed despite the earlier failure. The doubled quote is
    // stored as one, and id 3 follows the two seeded rows.
    EXPECT_EQ(script(root.path(), "select name from t where id = 3").out, "name\nit's\n(1 row affected)\n");
}

TEST_F(SqlCommandTest, UnknownProcedureIsReportedLikeSqlServer)
{
    ScriptRun r = script(root.path(), "EXEC NoSuchProcedure @p=1, @o=@o OUTPUT\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Msg 2812, Level 16, State 1, Line 1\nCould not find stored procedure 'NoSuchProcedure'.\n");
}

TEST(SqlCommandSeedTest, EmptyFolderIsSeededAndCommandLineIsChecked)
{
    labtest::TempLabRoot root;
    std::string dir = root.path();
    std::string rootArg = dir, nowArg = "2018-09-03 10:20:30";
    char cmd[] = "sql", rootFlag[] = "--root", nowFlag[] = "--now";
    // Five arguments: the command name, then --root and --now with their values, which are taken
    // from strings that live through both calls.
    char *argv[] = {cmd, rootFlag, rootArg.data(), nowFlag, nowArg.data()};

    std::istringstream in("select count(*) from customer\nselect getdate()\n"
                          "EXEC maxSeqno @UserID='3010018', @Update=0, @maxseqno=@o OUTPUT\n");
    std::ostringstream out, err;
    // runSqlCommand talks to the global streams, so their buffers are swapped for string streams.
    // They are restored before any assertion so gtest output is not captured.
    auto *oldIn = std::cin.rdbuf(in.rdbuf());
    auto *oldOut = std::cout.rdbuf(out.rdbuf());
    auto *oldErr = std::cerr.rdbuf(err.rdbuf());
    int status = runSqlCommand(5, argv);
    // With argc 1 there is no --root, so the command returns 2 and writes a usage line to standard
    // error.
    int usage = runSqlCommand(1, argv);
    std::cin.rdbuf(oldIn);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);

    EXPECT_EQ(status, 0) << err.str();
    std::istringstream lines(out.str());
    std::string header, customers;
    std::getline(lines, header);
    std::getline(lines, customers);
    // The first line is the column header and the second is the count itself.
    EXPECT_GT(std::stoi(customers), 0);   // the demo lab was seeded
    // getdate() printed in its default form carries milliseconds, unlike the convert(..., 120)
    // form above.
    EXPECT_NE(out.str().find("2018-09-03 10:20:30.000"), std::string::npos);
    // a lab procedure called with an OUTPUT argument: the output, then the return status
    size_t output = out.str().find("\n@maxseqno\t");
    EXPECT_NE(output, std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Return status\t0\n", output), std::string::npos) << out.str();
    EXPECT_EQ(usage, 2);
    EXPECT_NE(err.str().find("usage:"), std::string::npos);
}
