#pragma once
// The lab database: one SQLite file per lab folder, reached through sessions that run
// the T-SQL the client sends and the lab's stored procedures.

#include "Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace lab {

// What one statement of a batch (or one procedure call) produced, in order.
struct StatementOutcome {
    std::vector<ResultSet> resultSets;  // selects give one; procedures zero or more
    int64_t rowCount = -1;              // rows touched by INSERT/UPDATE/DELETE (or selected); -1 = none
    bool isProcedure = false;
    int returnStatus = 0;               // procedures only
    std::vector<Param> outputs;         // procedures only: the OUTPUT parameters the caller marked
                                        // (Param.output), in declaration order, with "@" names
};

struct BatchOutcome {
    std::vector<StatementOutcome> statements;   // empty when an OutcomeSink took them
    std::vector<std::string> infos;     // informational messages (PRINT-like)
    std::optional<SqlError> error;      // the batch stopped here; earlier statements stand
    bool cancelled = false;             // the interrupt check asked to stop; no error is reported

    bool ok() const { return !error && !cancelled; }
};

// Takes what a batch or procedure call produces, in order, while it runs: a server can send
// rows as they come instead of holding whole result sets.
class OutcomeSink {
public:
    virtual ~OutcomeSink() = default;
    virtual void info(const std::string &text) = 0;
    // `streamed`: the types were fixed before every row was known (a long result); text
    // columns then hold values up to any length their type allows. `fromProcedure`: a
    // result set a procedure returns.
    virtual void beginResult(const std::vector<Column> &columns, bool streamed, bool fromProcedure) = 0;
    virtual void row(const std::vector<Value> &values) = 0;
    virtual void endResult(int64_t rowCount) = 0;
    // One statement ended; its result sets went out before and are not in `statement`.
    virtual void statementDone(const StatementOutcome &statement) = 0;
};

// The error number a cancelled statement carries inside the engine (SQL Server's own
// number for an attention); it never reaches a client as an error.
inline constexpr int kCancelledError = 3617;

class Session;

// Context handed to a procedure body. Procedure bodies speak SQLite SQL directly.
class ProcedureContext {
public:
    ProcedureContext(Session &session, std::vector<Param> &params, StatementOutcome &out);

    Session &session() { return m_session; }
    sqlite3 *db();
    std::vector<Param> &params() { return m_params; }
    const Value &arg(size_t index) const;           // 0-based, declaration order
    void setOutput(size_t index, Value v);          // 0-based index of the parameter

    // SQLite helpers; binds are positional ("?"). Errors throw SqlError.
    ResultSet query(const std::string &sql, const std::vector<Value> &binds = {});
    int64_t exec(const std::string &sql, const std::vector<Value> &binds = {});
    Value scalar(const std::string &sql, const std::vector<Value> &binds = {});
    int64_t lastInsertId();

    void addResultSet(ResultSet rs);                 // rows the procedure returns
    void setReturnStatus(int status);
    [[noreturn]] void raise(const std::string &message, int number = 50000);

    std::string now() const;    // "yyyy-mm-dd hh:mi:ss" of the lab clock
    std::string today() const;  // "yyyy-mm-dd"

private:
    Session &m_session;
    std::vector<Param> &m_params;
    StatementOutcome &m_out;
};

struct ProcedureDef {
    std::string name;                 // as the lab names it; looked up ignoring case
    std::vector<Param> params;        // declared parameters: name, type, direction, default value
    std::function<void(ProcedureContext &)> body;
};

// A dbo. scalar function: arguments and result as values; may read the database.
struct FunctionDef {
    std::string name;                 // without "dbo."; looked up ignoring case
    int argCount = 0;
    ColumnType resultType;
    std::function<Value(sqlite3 *db, const std::vector<Value> &args, const std::string &now)> body;
};

class Engine {
public:
    // The engine runs T-SQL on a database and knows no tables, procedures or data of its
    // own: whoever opens it hands them over.
    struct Options {
        std::string root;             // lab folder; the database file lives in it
        std::string fixedNow;         // "yyyy-mm-dd hh:mi:ss" to freeze the lab clock (tests); empty = real time
        // The database's name as logins ask for it, and its file in the folder.
        std::string database = "quillaro";
        std::string fileName = "lab.db";
        // How long a writer waits for another connection's write lock before error 1222.
        int lockTimeoutMs = 60000;
        std::vector<ProcedureDef> procedures;   // stored procedures every session can call
        std::vector<FunctionDef> functions;     // dbo. functions every session knows
        // Creates and fills the tables of a database that has none yet; runs once, holding
        // the write lock, so two programs opening one new folder create it once. Throws
        // SqlError (or another exception) when it fails. `today` is "yyyy-mm-dd" of the clock.
        std::function<void(sqlite3 *db, const std::string &today)> createTables;
    };

    static std::unique_ptr<Engine> open(const Options &options, std::string *error);
    ~Engine();

    // The database file of a folder (the lab's own unless named).
    static std::string databasePathIn(const std::string &root, const std::string &fileName = "lab.db");

    // Checks the database file page by page, with the lab's collation and functions known
    // (plain SQLite tools cannot check its indexes). `problems` gets SQLite's findings.
    bool checkIntegrity(std::vector<std::string> *problems);

    std::unique_ptr<Session> newSession();

    // Extra procedures and functions beside the lab's (tests); functions reach only
    // sessions created afterwards.
    void addProcedure(ProcedureDef def);
    void addFunction(FunctionDef def);

    const ProcedureDef *findProcedure(const std::string &name) const;
    const FunctionDef *findFunction(const std::string &name) const;
    std::string now() const;
    const std::string &databasePath() const { return m_path; }
    // How many times a writer had to wait for another connection's write lock.
    uint64_t lockWaits() const;
    // The database's name as a login asks for it.
    const std::string &databaseName() const { return m_database; }

private:
    Engine() = default;
    std::string nowWithMillis() const;   // GETDATE(): "yyyy-mm-dd hh:mi:ss.mmm"
    std::string m_path;
    std::string m_database;
    std::string m_fixedNow;
    std::map<std::string, ProcedureDef> m_procedures;   // key: lower-case name
    std::map<std::string, FunctionDef> m_functions;
    std::unique_ptr<struct EngineCache> m_cache;         // translated batches, shared by sessions
    std::unique_ptr<struct LockSignal> m_lockSignal;     // wakes writers waiting for the write lock
    int m_lockTimeoutMs = 60000;
    friend class Session;
    friend struct SessionState;
};

// One client connection: its own SQLite connection, transaction state and identities.
class Session {
public:
    ~Session();

    // UTF-8 text; one or more statements. `variables` are @names the text may read
    // (sp_executesql parameters, or DECLAREd variables of a text batch). Stops at the first
    // failing statement; earlier ones stand (inside a transaction: until it rolls back).
    // With a `sink`, results, messages and statement ends go there as they are produced.
    BatchOutcome executeBatch(const std::string &tsql, const std::vector<Param> &variables = {},
                              OutcomeSink *sink = nullptr);
    // RPC by name ("dbo." and brackets allowed). Arguments bind by name when it matches a
    // declared parameter (with or without "@", any case), else by position; values convert
    // to the declared types. The body runs in a savepoint: a failure leaves nothing behind.
    BatchOutcome callProcedure(const std::string &name, std::vector<Param> params, OutcomeSink *sink = nullptr);

    // Asked now and then while a statement runs (also while it waits for a lock); true stops
    // the running batch or call, which then reports `cancelled`. Runs on the session's thread.
    void setInterruptCheck(std::function<bool()> check);

    // A transaction takes the write lock at its first write, as SQL Server locks rows only
    // when it writes them: until then it holds nothing and its reads see committed data.
    void beginTransaction();
    bool commit(SqlError *error = nullptr);
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    int transactionCount() const { return m_tranCount; }   // @@TRANCOUNT
    // @@SPID: the server's number of the connection this session belongs to
    int spid() const { return m_spid; }
    void setSpid(int spid) { m_spid = spid; }

    sqlite3 *db() { return m_db; }
    Engine &engine() { return m_engine; }

private:
    friend class Engine;
    friend class ProcedureContext;
    explicit Session(Engine &engine);
    Engine &m_engine;
    sqlite3 *m_db = nullptr;
    bool m_inTransaction = false;
    bool m_holdsWriteLock = false;    // the open transaction has written: SQLite's transaction is open
    int64_t m_lastIdentity = 0;       // @@IDENTITY (inserts of batches and procedures)
    int64_t m_scopeIdentity = 0;      // last insert written by batch text; SCOPE_IDENTITY() itself
                                      // is NULL in a batch that inserted nothing, as on SQL Server
    int m_tranCount = 0;
    int m_spid = 51;
    std::unique_ptr<struct SessionState> m_state;   // variables, prepared statements, pending errors
    friend struct SessionState;
};

}  // namespace lab
