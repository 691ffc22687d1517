/*
 * Wraps an ODBC connection handle in ConnectionState and keeps a small process-wide pool of
 * handles that are closed but still connected, keyed by connection string. close rolls back an
 * open transaction, then parks the handle in the pool or disconnects it. connect takes a parked
 * handle first and marks it reusedUnproven, because its link may have died while it waited.
 * beginTransaction and the gateway's first exchange consult that flag and call reconnect when the
 * driver reports a lost link; reconnect also purges every parked handle for that string. Every
 * access to the pool holds idleMutex.
 */
#include "db/DbConnection.h"

#include "db/OdbcInternals.h"

#include <chrono>
#include <iterator>
#include <mutex>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Closed connections are kept a while and given to the next opening with the same connection
// string, as ADO's session pooling does: the program opens and closes its connection for every
// operation, and a new connection costs several round trips (TCP, pre-login, login) on a lab
// across the internet.
constexpr size_t IdleMost = 4;

// One parked handle, still connected, with the string it was opened with and the moment it was
// parked.
struct IdleConnection
{
    SQLHDBC dbc;
    QString connectionString;
    std::chrono::steady_clock::time_point since;
};

std::mutex idleMutex;
std::vector<IdleConnection> idleConnections;
std::chrono::milliseconds idleLimit = std::chrono::seconds(60);  // under idleMutex

// connected is false for a handle whose SQLDriverConnectW never succeeded, so only its handle is
// freed.
void disconnect(SQLHDBC dbc, bool connected = true)
{
    if (connected)
        SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

// Only a successful query that answers true counts as dead. A driver that cannot tell yields
// false.
bool knownDead(SQLHDBC dbc)
{
    SQLUINTEGER dead = SQL_CD_FALSE;
    return odbc::succeeded(SQLGetConnectAttr(dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE;
}

// Call with idleMutex held.
void dropExpired(std::chrono::steady_clock::time_point now)
{
    // A handle parked exactly idleLimit ago is dropped. With a limit of zero, every parked handle
    // goes.
    std::erase_if(idleConnections, [now](const IdleConnection &idle) {
        if (now - idle.since < idleLimit)
            return false;
        disconnect(idle.dbc);
        return true;
    });
}

void keepIdle(SQLHDBC dbc, const QString &connectionString)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(idleMutex);
    dropExpired(now);
    // Checked after dropExpired, so a zero or negative limit also leaves the pool empty and
    // disconnects the handle being closed.
    if (idleLimit.count() <= 0) {
        disconnect(dbc);
        return;
    }
    // At IdleMost (four) parked handles, the oldest one at the front is disconnected to make room.
    // This keeps the vector ordered by parking time.
    if (idleConnections.size() >= IdleMost) {
        disconnect(idleConnections.front().dbc);
        idleConnections.erase(idleConnections.begin());
    }
    idleConnections.push_back({dbc, connectionString, now});
}

SQLHDBC takeIdle(const QString &connectionString)
{
    std::lock_guard lock(idleMutex);
    dropExpired(std::chrono::steady_clock::now());
    // Searches from the back, so the most recently parked handle for the string is the one reused.
    for (auto it = idleConnections.rbegin(); it != idleConnections.rend(); ++it) {
        if (it->connectionString != connectionString)
            continue;
        const SQLHDBC dbc = it->dbc;
        // std::next(it).base() is the forward iterator to the element that it points at.
        idleConnections.erase(std::next(it).base());
        return dbc;
    }
    return SQL_NULL_HDBC;
}

} // namespace

ConnectionState::~ConnectionState()
{
    close();
}

std::shared_ptr<StatementState> ConnectionState::newStatement()
{
    // Statements are held only as weak entries here. Expired entries are pruned on each new
    // statement, so the list does not grow across many queries.
    std::erase_if(statements, [](const std::weak_ptr<StatementState> &s) { return s.expired(); });
    auto statement = std::make_shared<StatementState>();
    odbc::check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement->handle), SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
    // forward-only and read-only: anything else makes the driver open a server cursor
    SQLSetStmtAttr(statement->handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    SQLSetStmtAttr(statement->handle, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
    statements.push_back(statement);
    return statement;
}

// Releases each live statement before the handle is parked or freed, so no statement handle
// outlives its connection.
void ConnectionState::releaseStatements()
{
    for (const auto &weak : statements) {
        if (auto statement = weak.lock())
            statement->release();
    }
    statements.clear();
}

void ConnectionState::close()
{
    releaseStatements();
    if (dbc == SQL_NULL_HDBC)
        return;
    // A handle whose rollback or autocommit reset failed is not parked, so the next user never
    // inherits a transaction.
    bool reusable = open;
    if (open && inTransaction) {
        // an unfinished transaction is never committed by closing
        reusable = odbc::succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK))
            && odbc::succeeded(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                                 reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0));
    }
    if (reusable && !knownDead(dbc))
        keepIdle(dbc, connectionString);
    else
        disconnect(dbc, open);
    dbc = SQL_NULL_HDBC;
    open = false;
    inTransaction = false;
    reusedUnproven = false;
}

void ConnectionState::connect()
{
    // A parked handle replaces any handle that is allocated but not connected; that one is freed
    // first.
    if (const SQLHDBC idle = takeIdle(connectionString); idle != SQL_NULL_HDBC) {
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        dbc = idle;
        open = true;
        reusedUnproven = true;
        return;
    }
    const SQLHENV env = odbc::environment();
    if (dbc == SQL_NULL_HDBC)
        odbc::check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env, "SQLAllocHandle");

    // Receives the completed connection string, which is not read afterwards.
    SQLWCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, odbc::wide(connectionString),
                                           SQLSMALLINT(connectionString.size()), completed,
                                           SQLSMALLINT(std::size(completed)), &completedLength,
                                           SQL_DRIVER_NOPROMPT);
    if (!odbc::succeeded(rc)) {
        // Diagnostics are read before the handle is freed, since they live on it.
        DbError error = odbc::diagnostics(SQL_HANDLE_DBC, dbc, u"SQLDriverConnectW"_s,
                                          DbErrorNumber::ConnectionFailed);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        dbc = SQL_NULL_HDBC;
        throw error;
    }
    open = true;
    reusedUnproven = false;
}

// Frees the current handle without parking it and connects afresh. Any open transaction is lost,
// which is why callers retry only outside one.
void ConnectionState::reconnect()
{
    releaseStatements();
    if (dbc != SQL_NULL_HDBC)
        disconnect(dbc, open);
    dbc = SQL_NULL_HDBC;
    open = false;
    inTransaction = false;
    reusedUnproven = false;
    // never an idle one: the lab this string names has just dropped one
    {
        std::lock_guard lock(idleMutex);
        std::erase_if(idleConnections, [this](const IdleConnection &idle) {
            if (idle.connectionString != connectionString)
                return false;
            disconnect(idle.dbc);
            return true;
        });
    }
    connect();
}

bool ConnectionState::linkLost(SQLSMALLINT handleType, SQLHANDLE handle) const
{
    if (knownDead(dbc))
        return true;
    // Holds the SQLSTATE of the first diagnostic record: five characters plus the terminator.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!odbc::succeeded(SQLGetDiagRecW(handleType, handle, 1, state, &native, nullptr, 0, &length)))
        return false;
    // class 08: connection exception
    return state[0] == u'0' && state[1] == u'8';
}

DbConnection::DbConnection() : d(std::make_shared<ConnectionState>()) {}

DbConnection::~DbConnection() = default;

bool DbConnection::isOpen() const
{
    return d->open;
}

// When already open, this returns at once, even if a different string is passed.
void DbConnection::open(const QString &connectionString)
{
    if (d->open)
        return;
    if (!connectionString.isEmpty())
        d->connectionString = connectionString;
    if (d->connectionString.isEmpty())
        throw DbError(DbErrorNumber::BadArgument, u"No connection string was given for this connection."_s,
                      u"DbConnection"_s);

    d->connect();
}

void DbConnection::close()
{
    d->close();
}

// Disconnects every parked handle whatever its age, under the same mutex that connect uses.
void DbConnection::closeIdle()
{
    std::lock_guard lock(idleMutex);
    for (const IdleConnection &idle : idleConnections)
        disconnect(idle.dbc);
    idleConnections.clear();
}

void DbConnection::closeExpired()
{
    std::lock_guard lock(idleMutex);
    dropExpired(std::chrono::steady_clock::now());
}

// A shorter limit takes effect at once on handles already parked.
void DbConnection::setKeepIdleFor(std::chrono::milliseconds limit)
{
    std::lock_guard lock(idleMutex);
    idleLimit = limit;
    dropExpired(std::chrono::steady_clock::now());
}

bool DbConnection::inTransaction() const
{
    return d->inTransaction;
}

static void requireOpen(const ConnectionState &state, const char *source)
{
    if (!state.open)
        throw DbError(DbErrorNumber::BadArgument, u"The connection is not open."_s, QString::fromLatin1(source));
}

void DbConnection::beginTransaction()
{
    requireOpen(*d, "beginTransaction");
    const auto begin = [this] {
        return SQLSetConnectAttr(d->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    };
    // std::exchange clears reusedUnproven whatever the outcome, so only the first call on a reused
    // handle may lead to a reconnect and second try.
    SQLRETURN rc = begin();
    // the driver tells the lab at once: the first word on a connection kept idle may find it gone
    if (std::exchange(d->reusedUnproven, false) && !odbc::succeeded(rc)
        && d->linkLost(SQL_HANDLE_DBC, d->dbc)) {
        d->reconnect();
        rc = begin();
    }
    odbc::check(rc, SQL_HANDLE_DBC, d->dbc, "SQLSetConnectAttr");
    d->inTransaction = true;
}

// Shared by commit and rollback. The SQLEndTran error is captured first, then autocommit is
// restored and inTransaction cleared, and only then is the error thrown. So the connection never
// stays in manual-commit mode after a failed end.
static void endTransaction(ConnectionState &state, SQLSMALLINT completion, const char *source)
{
    requireOpen(state, source);
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, state.dbc, completion);
    DbError failure(0, {}, {});
    const bool failed = !odbc::succeeded(rc);
    if (failed)
        failure = odbc::diagnostics(SQL_HANDLE_DBC, state.dbc, u"SQLEndTran"_s);
    // back to autocommit in any case; the driver rolls back whatever is still pending
    SQLSetConnectAttr(state.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    state.inTransaction = false;
    if (failed)
        throw failure;
}

void DbConnection::commitTransaction()
{
    endTransaction(*d, SQL_COMMIT, "commitTransaction");
}

void DbConnection::rollbackTransaction()
{
    endTransaction(*d, SQL_ROLLBACK, "rollbackTransaction");
}
