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
    std::vector<StatementOutcome> statements;
    std::vector<std::string> infos;     // informational messages (PRINT-like)
    std::optional<SqlError> error;      // the batch stopped here; earlier statements stand

    bool ok() const { return !error; }
};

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
    struct Options {
        std::string root;             // lab folder; the database file lives in it
        std::string fixedNow;         // "yyyy-mm-dd hh:mi:ss" to freeze the lab clock (tests); empty = real time
        bool seedWhenEmpty = true;
        // The database the engine holds: the lab's own ("quillaro", file lab.db) or a partner
        // production service's ("Zentra", "Corvel": file <name>.db with the partner's tables
        // and procedures).
        std::string database = "quillaro";
    };

    static std::unique_ptr<Engine> open(const Options &options, std::string *error);
    ~Engine();

    std::unique_ptr<Session> newSession();

    // Extra procedures and functions beside the lab's (tests); functions reach only
    // sessions created afterwards.
    void addProcedure(ProcedureDef def);
    void addFunction(FunctionDef def);

    const ProcedureDef *findProcedure(const std::string &name) const;
    const FunctionDef *findFunction(const std::string &name) const;
    std::string now() const;
    const std::string &databasePath() const { return m_path; }
    // The database's name as a login asks for it ("quillaro", "Zentra", "Corvel").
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
    BatchOutcome executeBatch(const std::string &tsql, const std::vector<Param> &variables = {});
    // RPC by name ("dbo." and brackets allowed). Arguments bind by name when it matches a
    // declared parameter (with or without "@", any case), else by position; values convert
    // to the declared types. The body runs in a savepoint: a failure leaves nothing behind.
    BatchOutcome callProcedure(const std::string &name, std::vector<Param> params);

    void beginTransaction();
    bool commit(SqlError *error = nullptr);
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    int transactionCount() const { return m_tranCount; }   // @@TRANCOUNT

    sqlite3 *db() { return m_db; }
    Engine &engine() { return m_engine; }

private:
    friend class Engine;
    friend class ProcedureContext;
    explicit Session(Engine &engine);
    Engine &m_engine;
    sqlite3 *m_db = nullptr;
    bool m_inTransaction = false;
    int64_t m_lastIdentity = 0;       // @@IDENTITY (inserts of batches and procedures)
    int64_t m_scopeIdentity = 0;      // last insert written by batch text; SCOPE_IDENTITY() itself
                                      // is NULL in a batch that inserted nothing, as on SQL Server
    int m_tranCount = 0;
    std::unique_ptr<struct SessionState> m_state;   // variables, prepared statements, pending errors
    friend struct SessionState;
};

}  // namespace lab
