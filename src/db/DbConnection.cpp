#include "db/DbConnection.h"

#include "db/OdbcInternals.h"

using namespace Qt::StringLiterals;

ConnectionState::~ConnectionState()
{
    close();
}

std::shared_ptr<StatementState> ConnectionState::newStatement()
{
    std::erase_if(statements, [](const std::weak_ptr<StatementState> &s) { return s.expired(); });
    auto statement = std::make_shared<StatementState>();
    odbc::check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement->handle), SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
    // forward-only and read-only: anything else makes the driver open a server cursor
    SQLSetStmtAttr(statement->handle, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_FORWARD_ONLY), 0);
    SQLSetStmtAttr(statement->handle, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY), 0);
    statements.push_back(statement);
    return statement;
}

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
    if (open) {
        if (inTransaction) {
            // an unfinished transaction is never committed by closing
            SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        }
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    dbc = SQL_NULL_HDBC;
    open = false;
    inTransaction = false;
}

DbConnection::DbConnection() : d(std::make_shared<ConnectionState>()) {}

DbConnection::~DbConnection() = default;

bool DbConnection::isOpen() const
{
    return d->open;
}

void DbConnection::open(const QString &connectionString)
{
    if (d->open)
        return;
    if (!connectionString.isEmpty())
        d->connectionString = connectionString;
    if (d->connectionString.isEmpty())
        throw DbError(DbErrorNumber::BadArgument, u"No connection string was given for this connection."_s,
                      u"DbConnection"_s);

    const SQLHENV env = odbc::environment();
    if (d->dbc == SQL_NULL_HDBC)
        odbc::check(SQLAllocHandle(SQL_HANDLE_DBC, env, &d->dbc), SQL_HANDLE_ENV, env, "SQLAllocHandle");

    SQLWCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(d->dbc, nullptr, odbc::wide(d->connectionString),
                                           SQLSMALLINT(d->connectionString.size()), completed,
                                           SQLSMALLINT(std::size(completed)), &completedLength,
                                           SQL_DRIVER_NOPROMPT);
    if (!odbc::succeeded(rc)) {
        DbError error = odbc::diagnostics(SQL_HANDLE_DBC, d->dbc, u"SQLDriverConnectW"_s,
                                          DbErrorNumber::ConnectionFailed);
        SQLFreeHandle(SQL_HANDLE_DBC, d->dbc);
        d->dbc = SQL_NULL_HDBC;
        throw error;
    }
    d->open = true;
}

void DbConnection::close()
{
    d->close();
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
    odbc::check(SQLSetConnectAttr(d->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
                SQL_HANDLE_DBC, d->dbc, "SQLSetConnectAttr");
    d->inTransaction = true;
}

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
