#pragma once
// Engine internals shared by the session, the batch runner and the SQL functions.

#include "engine/Engine.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace lab {

struct TranslatedBatch;

// Number of characters of UTF-8 text.
size_t utf8Length(const std::string &s);

class StatementCache;

// A prepared statement checked out of the cache (reset and handed back when it goes out of
// scope), or a private one (finalized) when the cached one is already in use up the stack.
class StatementUse {
public:
    StatementUse(sqlite3_stmt *stmt, StatementCache *cache) : m_stmt(stmt), m_cache(cache) {}
    StatementUse(const StatementUse &) = delete;
    StatementUse &operator=(const StatementUse &) = delete;
    StatementUse(StatementUse &&other) noexcept : m_stmt(other.m_stmt), m_cache(other.m_cache) { other.m_stmt = nullptr; }
    ~StatementUse();
    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt;
    StatementCache *m_cache;   // null: private statement
};

// Prepared statements of one connection, least recently used dropped first.
class StatementCache {
public:
    explicit StatementCache(size_t capacity = 256) : m_capacity(capacity) {}
    ~StatementCache();
    // Throws SqlError when the text does not prepare.
    StatementUse checkOut(sqlite3 *db, const std::string &sql, struct SessionState &state);
    void clear();

private:
    friend class StatementUse;
    void checkIn(sqlite3_stmt *stmt);
    struct Entry {
        sqlite3_stmt *stmt = nullptr;
        bool inUse = false;
        std::list<std::string>::iterator position;
    };
    size_t m_capacity;
    std::list<std::string> m_order;
    std::unordered_map<std::string, Entry> m_map;
    std::unordered_map<sqlite3_stmt *, std::string> m_sqlOf;
};

struct FunctionBinding {
    struct SessionState *state = nullptr;
    const FunctionDef *def = nullptr;
    Engine *engine = nullptr;
};

// Writers waiting for the write lock sleep here; a commit of any session of the engine
// wakes them at once (a writer of another program is seen at the next short timeout).
struct LockSignal {
    std::mutex mutex;
    std::condition_variable released;
    uint64_t generation = 0;
    std::atomic<uint64_t> waits{0};

    void notify();
    // Waits until a release after `seen` or at most `limit`; returns the generation now.
    uint64_t waitAfter(uint64_t seen, std::chrono::milliseconds limit);
};

struct SessionState {
    Session *session = nullptr;
    std::optional<SqlError> pendingError;       // raised inside a SQL function; wins over SQLite's message
    int savepointDepth = 0;
    bool implicitTransactions = false;
    int64_t rowCount = 0;                       // @@ROWCOUNT
    std::optional<int64_t> batchIdentity;       // SCOPE_IDENTITY() of the running batch
    bool identityKnown = false;                 // @@IDENTITY is NULL until the session inserts
    std::map<std::string, Param> variables;     // @name (lower case) -> declared type and value
    StatementCache cache;
    std::vector<std::unique_ptr<FunctionBinding>> functions;

    // cancel: the check the server gave, and whether it asked to stop the running request
    std::function<bool()> interruptCheck;
    bool cancelRequested = false;
    // waiting for the write lock
    std::chrono::steady_clock::time_point busySince;
    uint64_t lockGenerationSeen = 0;
    bool lockTimedOut = false;

    sqlite3 *db() const;
    Engine &engine() const;
    // Prepares (cached) and binds positional values.
    StatementUse prepare(const std::string &sql, const std::vector<Value> &binds = {});
    // Turns a failed SQLite call into the error SQL Server would report.
    SqlError error(int rc);
    [[noreturn]] void fail(int rc) { throw error(rc); }
    void execSimple(const std::string &sql);    // transaction control; throws SqlError
    void noteInsert(bool inBatchScope);         // after an INSERT that added rows
    void syncTransactionState();                // SQLite may end a transaction on some errors
    std::optional<int64_t> lastIdentity() const;  // @@IDENTITY
    std::string nowWithMillis() const;            // GETDATE()

    // Resets the cancel and lock-wait state at the start of a request.
    void beginRequest();
    // True once the interrupt check asked to stop during this request.
    bool interrupted();
    // Throws the cancel error when the request is to stop.
    void throwIfInterrupted();
    // Inside an open transaction that has not written yet: takes the write lock (waiting for
    // another writer as long as the lock timeout allows) so that the statement about to run
    // and everything after it belong to the transaction.
    void takeWriteLock();
    bool holdsWriteLock() const;
    void markWriteLockHeld();
    LockSignal &lockSignal() const;
    int lockTimeoutMs() const;
    // A transaction of the session has ended (committed or rolled back): wake waiting writers.
    void releasedLock();
};

SqlError cancelledError();

// Builds a BatchOutcome's statements and messages when the caller gave no sink.
class CollectingSink : public OutcomeSink {
public:
    explicit CollectingSink(BatchOutcome &outcome) : m_outcome(outcome) {}
    void info(const std::string &text) override { m_outcome.infos.push_back(text); }
    void beginResult(const std::vector<Column> &columns, bool, bool) override
    {
        m_sets.emplace_back();
        m_sets.back().columns = columns;
    }
    void row(const std::vector<Value> &values) override { m_sets.back().rows.push_back(values); }
    void endResult(int64_t) override {}
    void statementDone(const StatementOutcome &statement) override
    {
        m_outcome.statements.push_back(statement);
        m_outcome.statements.back().resultSets = std::move(m_sets);
        m_sets.clear();
    }

private:
    BatchOutcome &m_outcome;
    std::vector<ResultSet> m_sets;
};

// Everything one statement does runs in this: a savepoint inside a transaction, else a
// transaction of its own, so a failure leaves nothing behind.
class AtomicScope {
public:
    AtomicScope(SessionState &state, bool immediate);
    AtomicScope(const AtomicScope &) = delete;
    AtomicScope &operator=(const AtomicScope &) = delete;
    ~AtomicScope();
    void commit();
    // Leaves a transaction of its own open as the session's transaction (it wrote inside a
    // transaction that had not written before).
    void handOver();
    bool ownsTransaction() const { return m_savepoint.empty(); }

private:
    SessionState &m_state;
    std::string m_savepoint;   // empty: a transaction of its own
    bool m_open = false;
};

struct EngineCache {
    std::mutex mutex;
    size_t capacity = 400;
    std::list<std::string> order;
    std::unordered_map<std::string, std::pair<std::shared_ptr<const TranslatedBatch>, std::list<std::string>::iterator>> map;

    std::shared_ptr<const TranslatedBatch> find(const std::string &text);
    void store(const std::string &text, std::shared_ptr<const TranslatedBatch> batch);
};

// Values of a SQLite column and binding.
Value columnValue(sqlite3_stmt *stmt, int index);
void bindValue(sqlite3_stmt *stmt, int index, const Value &value);

// Steps a prepared statement to the end, collecting rows; column types come from the
// declaration where SQLite knows it, else from the values. `forced` overrides per column.
ResultSet collectRows(SessionState &state, sqlite3_stmt *stmt,
                      const std::vector<std::optional<ColumnType>> &forced = {},
                      const std::vector<std::optional<std::string>> &names = {});
// Like collectRows, but hands the rows to `sink` as they come once the result outgrows a
// small buffer (the types are then fixed from the rows buffered so far). Returns the count.
int64_t streamRows(SessionState &state, sqlite3_stmt *stmt, OutcomeSink &sink,
                   const std::vector<std::optional<ColumnType>> &forced = {},
                   const std::vector<std::optional<std::string>> &names = {});
// Hands a whole result set to a sink.
void deliverResultSet(OutcomeSink &sink, const ResultSet &rs, bool fromProcedure);
// Makes values match their column types (see ResultSet).
void normalizeResultSet(ResultSet &rs, const std::vector<bool> &typeKnown);
ColumnType inferColumnType(const ResultSet &rs, size_t column);

// Converts a value to a declared type as SQL Server's implicit conversion does: text is
// cut to the declared length, char(n) padded (not for parameters). Throws SqlError
// 245/8114/241 when text does not convert, 8115 on overflow.
Value convertToType(const Value &v, const ColumnType &type, bool forParameter = false);

// "yyyymmdd", "yyyy-mm-dd[ hh:mi[:ss[.fff]]]" -> "yyyy-mm-dd hh:mi:ss.mmm"; false if not a date.
bool parseDateTime(const std::string &text, std::string &out);

Value fromSqlite(sqlite3_value *v);
void toSqlite(sqlite3_context *ctx, const Value &v);

// Registers the TSQL collation and the engine's built-in SQL functions on a connection.
void registerBuiltins(sqlite3 *db, SessionState *state);

// Runs a stored procedure for a session (used by RPC calls and procedure calls in batches).
// `useDefault` marks arguments written DEFAULT; `slots` receives each argument's parameter
// index and `finalParams` the parameters as the body left them.
void runProcedure(Session &session, SessionState &state, const std::string &name,
                  std::vector<Param> args, StatementOutcome &out,
                  const std::vector<bool> *useDefault = nullptr, std::vector<size_t> *slots = nullptr,
                  std::vector<Param> *finalParams = nullptr);

}  // namespace lab
