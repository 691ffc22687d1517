// What the database road costs: the same statements through the client's DbGateway, unixODBC,
// FreeTDS and the lab's TDS server, and straight on the engine session the server ends in.
// Both run in one process against one seeded lab with a frozen clock, so the difference is the
// road alone. The table at the end puts each pair side by side.
#include "core/AppSettings.h"
#include "account/LoginService.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"
#include "engine/Engine.h"
#include "procedures/LabCatalog.h"
#include "tds/TdsServer.h"
#include "../tests/support/TestOdbcDriver.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The same password goes to the TDS server and into the client's connection string, so the two
// must match.
const std::string kPassword = "quillaro-bench";
// A frozen clock for the engine, so date-dependent answers match between the road and the engine
// runs.
const std::string kNow = "2024-05-15 10:00:00";

// Counts what the login would have shown; a benchmarked login must show nothing.
class CountingPrompter : public Prompter
{
public:
    // Every prompt is counted. The yes/no kinds answer true so the login goes on, and
    // loginThroughRoad fails the run when the count is not zero.
    void information(const QString &, const QString &text) override { note(text); }
    void warning(const QString &, const QString &text) override { note(text); }
    void error(const QString &, const QString &text) override { note(text); }
    bool yesNo(const QString &, const QString &text) override { note(text); return true; }
    bool warningYesNo(const QString &, const QString &text) override { note(text); return true; }
    bool okCancel(const QString &, const QString &text) override { note(text); return true; }

    // Only ever incremented, so once a prompt has appeared, every later check sees a nonzero
    // count.
    int count = 0;
    QString last;

private:
    void note(const QString &text)
    {
        ++count;
        last = text;
    }
};

// The seeded lab, its TDS server on a loopback address of its own, and the client's gateway.
struct Stand
{
    // Members are destroyed in reverse order: the gateway goes first, then the server, then the
    // engine it serves, and the temporary folder last.
    QTemporaryDir root;
    std::unique_ptr<lab::Engine> engine;
    lab::TdsServer server;
    AppSettings settings;
    CountingPrompter prompter;
    std::unique_ptr<DbGateway> db;

    // Throws std::runtime_error on any failure, and main turns that into exit code 1.
    void start()
    {
        if (!root.isValid() || !QDir(root.path()).mkpath(u"lab"_s))
            throw std::runtime_error("no temporary folder");
        if (!labtest::useTestOdbcDriver())
            throw std::runtime_error("the FreeTDS ODBC driver is not installed");

        // The engine lives in a "lab" subfolder of the temporary folder, created just above.
        const lab::Engine::Options options = lab::labEngineOptions(root.filePath(u"lab"_s).toStdString(), kNow);
        std::string error;
        engine = lab::Engine::open(options, &error);
        if (!engine)
            throw std::runtime_error("lab engine: " + error);

        auto *rng = QRandomGenerator::global();
        const QString host = u"127.%1.%2.%3"_s.arg(rng->bounded(1, 250)).arg(rng->bounded(1, 250)).arg(rng->bounded(2, 250));
        // Port 0 lets the server choose; server.port() gives the real port for the connection
        // string.
        if (!server.start(host.toStdString(), 0, *engine, kPassword, &error))
            throw std::runtime_error("TDS server: " + error);
        settings.mainConnectionString = u"Driver={SQL Server};Server=%1,%2;Database=quillaro;UID=quillaro;PWD=%3;"_s
                                            .arg(host)
                                            .arg(server.port())
                                            .arg(QString::fromStdString(kPassword));
        // Created last, once the connection string is complete.
        db = std::make_unique<DbGateway>(settings, prompter);
    }
};

// Set by main only after Stand::start succeeded; every benchmark function dereferences it.
Stand *g_stand = nullptr;

// ---------------------------------------------------------------- simple queries

struct Query
{
    const char *label;
    const char *sql;
    size_t rows;  // what the lab's seed gives; a different count means the pair measures something else
};

// Each entry becomes one road/engine pair in main and one row of the final table.
const Query kQueries[] = {
    {"customer name", "select customername from customer where userid='studio1'", 1},
    {"balance function", "select dbo.fncurAmountForClient('3010018','2024-05-15')", 1},
    {"50 category rows", "select top 50 * from Category order by UID", 50},
};

// Opens the main connection once, outside the timed loop, so only the query and the fetch of every
// row are timed. The connection is closed afterwards, also after a DbError.
void queryThroughRoad(benchmark::State &state, const Query &q)
{
    DbGateway &db = *g_stand->db;
    DbConnection &main = db.mainConnection();
    const QString sql = QString::fromUtf8(q.sql);
    try {
        if (!db.openMainConnection())
            return state.SkipWithError("cannot connect through ODBC");
        for (auto _ : state) {
            DbRecordset rs = db.openQuery(sql, main);
            QList<DbRow> rows = rs.fetchAll();
            // A row count other than the seeded one stops the run instead of timing a different
            // answer.
            if (size_t(rows.size()) != q.rows) {
                state.SkipWithError("unexpected row count");
                break;
            }
            benchmark::DoNotOptimize(rows);
        }
    } catch (const DbError &e) {
        state.SkipWithError(e.description().toStdString().c_str());
    }
    db.closeConnection(main);
    // One item per query, so the items-per-second figure is queries per second.
    state.SetItemsProcessed(state.iterations());
}

void queryOnEngine(benchmark::State &state, const Query &q)
{
    // One session for all iterations, mirroring the single open connection on the road side.
    auto session = g_stand->engine->newSession();
    const std::string sql = q.sql;
    for (auto _ : state) {
        lab::BatchOutcome out = session->executeBatch(sql);
        // Exactly one statement with one result set of the expected size counts as a match.
        if (!out.ok() || out.statements.size() != 1 || out.statements[0].resultSets.size() != 1
            || out.statements[0].resultSets[0].rows.size() != q.rows) {
            // error is dereferenced only when ok() is false.
            state.SkipWithError(out.ok() ? "unexpected result" : out.error->message.c_str());
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations());
}

// ---------------------------------------------------------------- connections

// The login opens three connections; this is what one costs on each side.
void connectThroughRoad(benchmark::State &state)
{
    try {
        for (auto _ : state) {
            // A fresh connection each iteration, opened and closed, so the full connect cost is
            // timed.
            DbConnection connection;
            connection.open(g_stand->settings.mainConnectionString);
            connection.close();
        }
    } catch (const DbError &e) {
        state.SkipWithError(e.description().toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations());
}

void connectOnEngine(benchmark::State &state)
{
    for (auto _ : state) {
        // Creating a session is the engine's counterpart of connecting; the session is dropped at
        // the end of each iteration.
        auto session = g_stand->engine->newSession();
        benchmark::DoNotOptimize(session.get());
    }
    state.SetItemsProcessed(state.iterations());
}

// ---------------------------------------------------------------- login of studio1

// LoginService itself, as the login dialog runs it: the check against the database and
// remembering the id in the user's settings file. That file goes to memory when it can: its
// save ends in fdatasync, which costs 1 to 15 ms on a busy disk and would drown the road.
void loginThroughRoad(benchmark::State &state)
{
    QTemporaryDir dir(QDir(u"/dev/shm"_s).exists() ? u"/dev/shm/db_road_bench-XXXXXX"_s
                                                    : QDir::tempPath() + u"/db_road_bench-XXXXXX"_s);
    // The settings file lives in the temporary folder and is removed with it when the function
    // returns.
    UserSettings userSettings(dir.filePath(u"user.ini"_s));
    LoginService service(*g_stand->db, g_stand->prompter, userSettings, nullptr);
    // Built once and reused by every iteration.
    const LoginForm form{u"studio1"_s, u"STUDIO1"_s, true, false, false};
    for (auto _ : state) {
        UserContext user;
        const LoginOutcome outcome = service.logIn(form, user);
        // A run counts only if the login succeeded, showed no prompt, and filled LabCompany.
        if (!outcome.loggedIn || g_stand->prompter.count != 0 || user.LabCompany.isEmpty()) {
            state.SkipWithError(("login refused: " + g_stand->prompter.last.toStdString()).c_str());
            break;
        }
        benchmark::DoNotOptimize(user);
    }
    state.SetItemsProcessed(state.iterations());
}

// A VarChar input of the given length with a text value. Below, the parameters are passed with
// empty names, so only their order tells them apart.
lab::Param input(const std::string &name, int length, const std::string &value)
{
    lab::Param p;
    p.name = name;
    p.type = lab::ColumnType{lab::SqlType::VarChar, length};
    p.value = lab::Value::text(value);
    return p;
}

// An output parameter: only its name and type are set, and the value stays default.
lab::Param output(const std::string &name, lab::SqlType type, int length = 0)
{
    lab::Param p;
    p.name = name;
    p.type = lab::ColumnType{type, length};
    p.output = true;
    return p;
}

// Compares through QString without regard to case, so "@returnloginok" matches "@ReturnLoginOK".
// Throws when no output matches, and loginOnEngine reports that as a skipped run.
const lab::Value &outputNamed(const lab::StatementOutcome &call, const std::string &name)
{
    for (const lab::Param &p : call.outputs)
        if (QString::fromStdString(p.name).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
            return p.value;
    throw std::runtime_error("no output " + name);
}

// Takes the outcome by value so it can move out the first result set of the first statement that
// has one. A failed batch throws its message.
lab::ResultSet onlyRows(lab::BatchOutcome out)
{
    if (!out.ok())
        throw std::runtime_error(out.error->message);
    for (auto &st : out.statements)
        if (!st.resultSets.empty())
            return std::move(st.resultSets.front());
    throw std::runtime_error("no rows");
}

// The same statements and procedure call, in the same order and on as many sessions as
// LoginService opens connections. Reads each answer as far as the service does.
void loginOnEngine(benchmark::State &state)
{
    lab::Engine &engine = *g_stand->engine;
    try {
        for (auto _ : state) {
            {
                auto exists = engine.newSession();
                if (onlyRows(exists->executeBatch("Select * From Customer Where userid = 'studio1'")).rows.empty())
                    throw std::runtime_error("studio1 is missing");
            }
            std::string adscode;
            {
                auto main = engine.newSession();
                const lab::ResultSet rs = onlyRows(main->executeBatch(
                    "select areacode+customercode adscode,customername,passwd,Used from customer where userid='studio1'"));
                adscode = rs.rows.at(0).at(0).toText();
            }
            auto main = engine.newSession();
            // Two inputs, then six outputs, in the order LoginCheck_1 receives them.
            std::vector<lab::Param> params = {input("", 50, "studio1"),       input("", 50, "STUDIO1"),
                                              output("", lab::SqlType::Int),  output("", lab::SqlType::Int),
                                              output("", lab::SqlType::VarChar, 50), output("", lab::SqlType::VarChar, 20),
                                              output("", lab::SqlType::VarChar, 50), output("", lab::SqlType::VarChar, 10)};
            const lab::BatchOutcome login = main->callProcedure("LoginCheck_1", std::move(params));
            // A return value of 0 in @ReturnLoginOK counts as success; anything else ends the
            // iteration through the catch.
            if (!login.ok() || outputNamed(login.statements.at(0), "@ReturnLoginOK").toInt() != 0)
                throw std::runtime_error("LoginCheck_1 refused studio1");
            const std::string accountUserId = outputNamed(login.statements[0], "@ReturnUserID").toText();
            onlyRows(main->executeBatch("select areacode+Customercode,Customername from customer where selfCompany=1"));
            onlyRows(main->executeBatch(
                "select a.*,b.areatypecode,b.paymentcode from customer a inner join area b on a.areacode=b.areacode "
                "where a.userid='" + accountUserId + "'"));
            const lab::ResultSet company = onlyRows(main->executeBatch("selectCompanyInfo_new '" + adscode.substr(0, 3) + "'"));
            benchmark::DoNotOptimize(company.rows.size());
        }
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
    state.SetItemsProcessed(state.iterations());
}

// ---------------------------------------------------------------- the side-by-side table

// Keeps each run's time per operation while the console shows the usual lines.
class TableReporter : public benchmark::ConsoleReporter
{
public:
    // Asks the console reporter for tabular output, with colour only when main chose it.
    explicit TableReporter(bool color) : ConsoleReporter(color ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // Skips failed runs, runs with no iterations, and aggregate rows such as means, so
            // only measured runs are kept. A later run of the same name replaces an earlier one.
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration)
                continue;
            // Seconds per operation: 2.0 s of real time over 1,000 iterations gives 0.002.
            seconds[run.run_name.function_name] = run.real_accumulated_time / double(run.iterations);
        }
    }
    // Keyed by the registered name, e.g. "query/road/customer name".
    std::map<std::string, double> seconds;  // by benchmark name
};

struct Pair
{
    std::string label;
    std::string road, engine;
    bool perSecond;  // queries per second; else milliseconds per operation
};

void printTable(const TableReporter &reporter, const std::vector<Pair> &pairs)
{
    std::printf("\n%-28s %16s %16s %14s\n", "road vs engine", "road", "engine", "road/engine");
    for (const Pair &p : pairs) {
        // A name is missing when a filter left it out or its run failed.
        const auto road = reporter.seconds.find(p.road), engine = reporter.seconds.find(p.engine);
        if (road == reporter.seconds.end() || engine == reporter.seconds.end()) {
            std::printf("%-28s %16s\n", p.label.c_str(), "(not run)");
            continue;
        }
        // Time per operation on the road over time on the engine: 0.5 ms against 0.05 ms prints
        // 10.0.
        const double ratio = road->second / engine->second;  // time per operation
        if (p.perSecond)
            std::printf("%-28s %12.0f q/s %12.0f q/s %10.1f x time\n", p.label.c_str(), 1.0 / road->second,
                        1.0 / engine->second, ratio);
        else
            std::printf("%-28s %13.3f ms %13.3f ms %10.1f x time\n", p.label.c_str(), road->second * 1e3,
                        engine->second * 1e3, ratio);
    }
    // Flushed so the table is out before Shutdown and the server stop that follow.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // a reporter of our own does not see --benchmark_color; colour only on a terminal, and not when refused
    bool color = ::isatty(STDOUT_FILENO) != 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--benchmark_color=false" || arg == "--benchmark_color=no")
            color = false;
    }
    // the client's own start: the ODBC driver takes its narrow character set from the locale
    std::setlocale(LC_ALL, "C.UTF-8");
    // A write to a closed socket then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Initialize removes the benchmark flags it knows; anything left over is reported, and the
    // program exits with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    Stand stand;
    try {
        // The stand must be running before any benchmark is registered or run, since they all go
        // through g_stand.
        stand.start();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "db_road_bench: %s\n", e.what());
        return 1;
    }
    g_stand = &stand;

    std::vector<Pair> pairs;
    for (const Query &q : kQueries) {
        const std::string road = std::string("query/road/") + q.label, engine = std::string("query/engine/") + q.label;
        // Real time, because most of a road operation is spent waiting on the socket, not on the
        // CPU.
        benchmark::RegisterBenchmark(road.c_str(), queryThroughRoad, q)->UseRealTime()->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(engine.c_str(), queryOnEngine, q)->UseRealTime()->Unit(benchmark::kMicrosecond);
        pairs.push_back({q.label, road, engine, true});
    }
    benchmark::RegisterBenchmark("connect/road", connectThroughRoad)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("connect/engine", connectOnEngine)->UseRealTime()->Unit(benchmark::kMicrosecond);
    pairs.push_back({"connect + close", "connect/road", "connect/engine", false});
    // Logins take milliseconds, so they are reported in milliseconds.
    benchmark::RegisterBenchmark("login/road", loginThroughRoad)->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("login/engine", loginOnEngine)->UseRealTime()->Unit(benchmark::kMillisecond);
    pairs.push_back({"login of studio1", "login/road", "login/engine", false});

    TableReporter reporter(color);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printTable(reporter, pairs);
    benchmark::Shutdown();
    // The server is stopped explicitly before the Stand is destroyed.
    stand.server.stop();
    return 0;
}
