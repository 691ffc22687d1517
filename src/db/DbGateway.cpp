/*
 * Runs SQL and stored procedures over DbConnection's ODBC handles and reports failures to the user
 * through the Prompter. Each operation allocates a statement on the connection and sends its first
 * exchange through firstExchange, so a reused idle handle whose link was lost is replaced and
 * tried once more. It then either wraps the first result that has columns in a DbRecordset or
 * finishes the statement. Driver calls go through exchange, which can hand them to an optional
 * runner and carries any exception back to the caller. Helpers at the end build lookup and balance
 * SQL and encode text.
 */
#include "db/DbGateway.h"

#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/OdbcInternals.h"
#include "db/SqlText.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Describes each column once, so the recordset can map names and convert values. Names are looked
// up lowercased, and a duplicate keeps the first index: if "ID" comes before "id", both map to 0.
std::shared_ptr<DbColumns> describeColumns(SQLHSTMT h, SQLSMALLINT count)
{
    auto columns = std::make_shared<DbColumns>();
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        odbc::check(SQLDescribeColW(h, SQLUSMALLINT(i), name, SQLSMALLINT(std::size(name)), &nameLength, &sqlType,
                                    &size, &decimals, &nullable),
                    SQL_HANDLE_STMT, h, "SQLDescribeColW");
        // nameLength can exceed the buffer when a name was truncated; qMin keeps the read within
        // 255 characters.
        const QString columnName = odbc::fromWide(name, qMin<qsizetype>(nameLength, qsizetype(std::size(name)) - 1));
        const QString lower = columnName.toLower();
        if (!columns->byLowerName.contains(lower))
            columns->byLowerName.insert(lower, i - 1);
        columns->names << columnName;
        DbColumns::Kind kind = DbColumns::Kind::Text;
        switch (sqlType) {
        case SQL_BIT: case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER:
            kind = DbColumns::Kind::Int32; break;
        case SQL_BIGINT:
            kind = DbColumns::Kind::Int64; break;
        case SQL_REAL:
            kind = DbColumns::Kind::Float32; break;
        case SQL_FLOAT: case SQL_DOUBLE:
            kind = DbColumns::Kind::Float64; break;
        case SQL_DECIMAL: case SQL_NUMERIC:
            // Only a zero scale keeps an exact kind: decimal(18,0) is read as Decimal, and
            // decimal(10,2) as Float64.
            kind = decimals == 0 ? DbColumns::Kind::Decimal : DbColumns::Kind::Float64; break;
        case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
            kind = DbColumns::Kind::Binary; break;
        // Any type not listed, dates and text included, is read as text.
        default:
            break;
        }
        columns->kinds.push_back(kind);
    }
    return columns;
}

// Moves to the first result that has columns. Returns their count, 0 when the statement
// has no (further) result with columns; then the statement is finished.
SQLSMALLINT firstResultWithColumns(StatementState &statement, SQLRETURN executeResult)
{
    // SQL_NO_DATA from the execution means no result at all, such as an update that matched
    // nothing.
    if (executeResult == SQL_NO_DATA) {
        statement.resultsDone = true;
        statement.finish();
        return 0;
    }
    // Skips results without columns, such as the row counts of statements that run before a
    // procedure's select.
    for (;;) {
        SQLSMALLINT columns = 0;
        odbc::check(SQLNumResultCols(statement.handle, &columns), SQL_HANDLE_STMT, statement.handle, "SQLNumResultCols");
        if (columns > 0)
            return columns;
        const SQLRETURN rc = SQLMoreResults(statement.handle);
        if (rc == SQL_NO_DATA) {
            statement.resultsDone = true;
            statement.finish();
            return 0;
        }
        odbc::check(rc, SQL_HANDLE_STMT, statement.handle, "SQLMoreResults");
    }
}

// Throws BadArgument, naming the calling operation, when the connection is closed, before any
// statement is allocated.
void requireOpen(const DbConnection &connection, const ConnectionState &state, const char *source)
{
    Q_UNUSED(connection);
    if (!state.open)
        throw DbError(DbErrorNumber::BadArgument, u"The connection is not open."_s, QString::fromLatin1(source));
}

// Binds one parameter by position. Its buffer and indicator live inside the slot, so the slot must
// outlive the execution. Input values are range-checked first, and a bad one throws BadArgument
// naming the parameter and procedure.
void bindParameter(SQLHSTMT h, SQLUSMALLINT number, ParamSlot &p, const QString &procedure)
{
    const bool input = p.direction == ParamDirection::Input;
    // An invalid or null QVariant sends SQL NULL. Output parameters are never treated as null on
    // the way in.
    const bool null = input && (!p.value.isValid() || p.value.isNull());
    const SQLSMALLINT io = input ? SQL_PARAM_INPUT : SQL_PARAM_OUTPUT;
    const auto bad = [&](const QString &why) {
        return DbError(DbErrorNumber::BadArgument,
                       u"Parameter %1 of %2: %3"_s.arg(p.name, procedure, why), u"DbCommand"_s);
    };
    SQLRETURN rc = SQL_SUCCESS;
    switch (p.type) {
    case DbType::VarChar:
    case DbType::Char: {
        const SQLSMALLINT sqlType = p.type == DbType::VarChar ? SQL_VARCHAR : SQL_CHAR;
        // Sizes below 1 are raised to 1, so addOutput's default size of 0 becomes a one-character
        // column.
        SQLULEN columnSize = SQLULEN(qMax(p.size, 1));
        if (input) {
            const QString text = null ? QString() : p.value.toString();
            // Copies the UTF-16 text into the slot's own buffer with a terminator. The indicator
            // gives the length in bytes, so "abc" gives 6.
            p.text.assign(text.utf16(), text.utf16() + text.size());
            p.text.push_back(0);
            p.indicator = null ? SQL_NULL_DATA : SQLLEN(text.size() * sizeof(SQLWCHAR));
            // An input longer than the declared size widens the column: size 10 with 14 characters
            // binds 14.
            columnSize = qMax<SQLULEN>(columnSize, SQLULEN(text.size()));
        } else {
            // a varchar(n) holds at most n characters; room for the terminator on top
            p.text.assign(size_t(columnSize) + 1, 0);
            p.indicator = SQL_NULL_DATA;
        }
        rc = SQLBindParameter(h, number, io, SQL_C_WCHAR, sqlType, columnSize, 0, p.text.data(),
                              SQLLEN(p.text.size() * sizeof(SQLWCHAR)), &p.indicator);
        break;
    }
    case DbType::Int: {
        bool ok = true;
        if (input && !null) {
            // Read as 64 bits first, so an out-of-range value such as 3000000000 is refused rather
            // than wrapped.
            const qlonglong v = p.value.toLongLong(&ok);
            if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
                throw bad(u"not a 32-bit integer"_s);
            p.int32 = qint32(v);
        }
        // Outputs start as null; the driver overwrites the indicator when it writes a value.
        p.indicator = null || !input ? SQL_NULL_DATA : 0;
        rc = SQLBindParameter(h, number, io, SQL_C_SLONG, SQL_INTEGER, 10, 0, &p.int32, 0, &p.indicator);
        break;
    }
    case DbType::Float: {
        bool ok = true;
        if (input && !null) {
            p.float64 = p.value.toDouble(&ok);
            if (!ok)
                throw bad(u"not a number"_s);
        }
        p.indicator = null || !input ? SQL_NULL_DATA : 0;
        rc = SQLBindParameter(h, number, io, SQL_C_DOUBLE, SQL_FLOAT, 15, 0, &p.float64, 0, &p.indicator);
        break;
    }
    case DbType::TinyInt: {
        bool ok = true;
        if (input && !null) {
            const qlonglong v = p.value.toLongLong(&ok);
            if (!ok || v < 0 || v > 255)
                throw bad(u"not an 8-bit unsigned integer"_s);
            p.uint8 = static_cast<unsigned char>(v);
        }
        p.indicator = null || !input ? SQL_NULL_DATA : 0;
        rc = SQLBindParameter(h, number, io, SQL_C_UTINYINT, SQL_TINYINT, 3, 0, &p.uint8, 0, &p.indicator);
        break;
    }
    case DbType::BigIntUnsigned: {
        bool ok = true;
        if (input && !null) {
            const qulonglong v = p.value.toULongLong(&ok);
            // the server's bigint is signed: larger values cannot travel
            if (!ok || v > qulonglong(std::numeric_limits<qint64>::max()))
                throw bad(u"not a 64-bit unsigned integer the server can hold"_s);
            // Values up to the signed maximum keep their bits when stored in the signed field.
            p.int64 = qint64(v);
        }
        p.indicator = null || !input ? SQL_NULL_DATA : 0;
        rc = SQLBindParameter(h, number, io, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &p.int64, 0, &p.indicator);
        break;
    }
    }
    odbc::check(rc, SQL_HANDLE_STMT, h, "SQLBindParameter");
}

} // namespace

namespace {

// Runs the first exchange of a statement. On a connection taken back from the idle ones whose
// lab has dropped it meanwhile (a restart), nothing of it reached the lab: it is made once more
// on a new connection. `attempt` sends on the statement it is given.
template<typename Exchange, typename Reconnect, typename Attempt>
SQLRETURN firstExchange(Exchange exchange, Reconnect reconnect, ConnectionState &connection,
                        std::shared_ptr<StatementState> &statement, Attempt attempt)
{
    // Retries only when all of these hold: the handle came from the pool and this is its first
    // use, the attempt returned SQL_ERROR, no transaction is open, and the diagnostics show a lost
    // link. Reconnect drops any transaction, so a retry inside one would run outside it. The
    // failed statement is released first, and the new one is passed back through the reference.
    SQLRETURN rc = SQL_ERROR;
    exchange([&] { rc = attempt(statement->handle); });
    if (!std::exchange(connection.reusedUnproven, false) || rc != SQL_ERROR || connection.inTransaction
        || !connection.linkLost(SQL_HANDLE_STMT, statement->handle))
        return rc;
    statement->release();
    reconnect();
    statement = connection.newStatement();
    exchange([&] { rc = attempt(statement->handle); });
    return rc;
}

} // namespace

DbGateway::DbGateway(const AppSettings &settings, Prompter &prompter) : m_settings(settings), m_prompter(prompter) {}

DbGateway::~DbGateway() = default;

const QString &DbGateway::mainConnectionString() const
{
    return m_settings.mainConnectionString;
}

// Returns false rather than throwing, after the user has been told why. A missing setting gives a
// warning; a driver failure gives tellConnectFailure's messages.
bool DbGateway::openConnection(DbConnection &connection, const QString &connectionString)
{
    if (connection.isOpen())
        return true;
    // without its password the server would only refuse: say what the installation lacks
    if (const QString missing = m_settings.missingValueFor(connectionString); !missing.isEmpty()) {
        m_prompter.warning(QString(), missing);
        return false;
    }
    try {
        exchange([&] { connection.open(connectionString); });
        return true;
    } catch (const DbError &error) {
        tellConnectFailure(error);
        return false;
    }
}

// Shows the driver's description first, then an extra message for ConnectionFailed, then a final
// failure message in every case.
void DbGateway::tellConnectFailure(const DbError &error)
{
    m_prompter.information(QString(), error.description());
    if (error.number() == DbErrorNumber::ConnectionFailed)
        m_prompter.information(QString(), u"데이터베이스 접속 오류 입니다.\n\n관리자에게 문의 하세요."_s);
    // whatever the cause, the caller's step ends with this box
    m_prompter.information(QString(), u"데이터베이스 연결 실패!!!"_s);
}

// The error rethrown after the messages carries alreadyShown, so reportError adds no second box.
void DbGateway::reconnect(DbConnection &connection)
{
    try {
        exchange([&] { connection.d->reconnect(); });
    } catch (const DbError &error) {
        // told as an opening that fails is told
        tellConnectFailure(error);
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"DbGateway"_s, true);
    }
}

// runner and reconnecting wrap exchange and reconnect as plain callables for firstExchange.
// reconnecting holds the connection by reference, so it must not outlive it.
std::function<void(const std::function<void()> &)> DbGateway::runner()
{
    return [this](const std::function<void()> &work) { exchange(work); };
}

std::function<void()> DbGateway::reconnecting(DbConnection &connection)
{
    return [this, &connection] { reconnect(connection); };
}

// Without a runner, the work runs inline. With one, the exception is caught inside the work and
// rethrown here after the runner returns, so it is seen only if the work has run by then.
void DbGateway::exchange(const std::function<void()> &work)
{
    if (!m_exchangeRunner) {
        work();
        return;
    }
    // the runner may run it on another thread: the failure comes back here
    std::exception_ptr failure;
    m_exchangeRunner([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

void DbGateway::closeConnection(DbConnection &connection)
{
    connection.close();
}

// Returns an empty DbRecordset when no result has columns. Otherwise the recordset takes over the
// open statement.
DbRecordset DbGateway::openQuery(const QString &sql, DbConnection &connection)
{
    requireOpen(connection, *connection.d, "openQuery");
    auto statement = connection.d->newStatement();
    const SQLRETURN rc = firstExchange(runner(), reconnecting(connection), *connection.d, statement, [&](SQLHSTMT h) {
        return SQLExecDirectW(h, odbc::wide(sql), SQLINTEGER(sql.size()));
    });
    // SQL_NO_DATA is not checked as an error; firstResultWithColumns marks the results done and
    // finishes the statement.
    if (rc != SQL_NO_DATA)
        odbc::check(rc, SQL_HANDLE_STMT, statement->handle, "SQLExecDirectW");
    const SQLSMALLINT columns = firstResultWithColumns(*statement, rc);
    if (columns == 0)
        return DbRecordset();
    auto description = describeColumns(statement->handle, columns);
    return DbRecordset(std::move(statement), std::move(description));
}

// Sends all selects as one batch joined by ";\r\n" and gives one answer per select, in order. An
// unset optional is a select the server refused, or every answer when the results cannot be
// paired. An empty list sends nothing.
QList<std::optional<QList<DbRow>>> DbGateway::queryBatch(const QStringList &sqls, DbConnection &connection)
{
    requireOpen(connection, *connection.d, "queryBatch");
    QList<std::optional<QList<DbRow>>> answers(sqls.size());
    if (sqls.isEmpty())
        return answers;
    auto statement = connection.d->newStatement();
    const QString batch = sqls.join(u";\r\n"_s);
    SQLRETURN rc = firstExchange(runner(), reconnecting(connection), *connection.d, statement, [&](SQLHSTMT handle) {
        return SQLExecDirectW(handle, odbc::wide(batch), SQLINTEGER(batch.size()));
    });
    const SQLHSTMT h = statement->handle;
    // Each select gives one result, rows or a refusal, in order; a server may end the batch at
    // a refusal. Anything else and results and selects can no longer be paired: then nothing
    // counts as answered.
    qsizetype next = 0;
    bool paired = true;
    while (rc != SQL_NO_DATA && paired) {
        // A refused select gives SQL_ERROR for its own result. Its answer stays unset, and the
        // loop moves on with SQLMoreResults.
        if (rc == SQL_ERROR) {
            ++next;
        } else if (odbc::succeeded(rc)) {
            SQLSMALLINT columns = 0;
            odbc::check(SQLNumResultCols(h, &columns), SQL_HANDLE_STMT, h, "SQLNumResultCols");
            // A result without columns, or more results than selects, means results and selects
            // can no longer be paired.
            if (columns <= 0 || next >= answers.size()) {
                paired = false;
                break;
            }
            answers[next] = fetchRemainingRows(*statement, describeColumns(h, columns));
            ++next;
        } else {
            paired = false;
            break;
        }
        // With three selects, a fourth refusal makes next 4, beyond the answers, so the pairing is
        // abandoned.
        if (next > answers.size())
            paired = false;
        else
            rc = SQLMoreResults(h);
    }
    if (!paired) {
        for (auto &answer : answers)
            answer.reset();
    }
    // freeing the statement drops whatever was left unread
    statement->release();
    return answers;
}

// Returns the driver's affected-row count, or 0 when a statement matched nothing. The driver may
// report -1 when it has no count.
qint64 DbGateway::execute(DbConnection &connection, const QString &sql)
{
    requireOpen(connection, *connection.d, "execute");
    auto statement = connection.d->newStatement();
    const SQLRETURN rc = firstExchange(runner(), reconnecting(connection), *connection.d, statement, [&](SQLHSTMT h) {
        return SQLExecDirectW(h, odbc::wide(sql), SQLINTEGER(sql.size()));
    });
    SQLLEN rows = -1;
    if (rc == SQL_NO_DATA) {
        rows = 0;  // a searched update or delete that matched nothing
        statement->resultsDone = true;
    } else {
        odbc::check(rc, SQL_HANDLE_STMT, statement->handle, "SQLExecDirectW");
        SQLRowCount(statement->handle, &rows);
    }
    statement->finish();
    return rows;
}

// Builds an ODBC call escape: procedure Foo with three parameters becomes "{call Foo(?,?,?)}", and
// without parameters "{call Foo}".
DbRecordset DbGateway::callProcedure(DbCommand &command, DbConnection &connection)
{
    requireOpen(connection, *connection.d, "callProcedure");
    CommandState &cmd = *command.d;
    // The name goes into the SQL text unquoted, so only a plain identifier is accepted.
    if (!isSqlIdentifier(cmd.procedure))
        throw DbError(DbErrorNumber::BadArgument, u"Not a procedure name: %1"_s.arg(cmd.procedure), u"DbCommand"_s);
    // A previous run of the same command that is still open is finished before its slots' outputs
    // are cleared and rebound below.
    if (auto previous = cmd.running.lock())
        previous->finish();

    QString call = u"{call "_s + cmd.procedure;
    if (!cmd.params.empty()) {
        QStringList marks;
        for (size_t i = 0; i < cmd.params.size(); ++i)
            marks << u"?"_s;
        call += u'(' + marks.join(u',') + u')';
    }
    call += u'}';

    auto statement = connection.d->newStatement();
    // Cleared before the attempt, so a failed execution makes output throw rather than return
    // stale values.
    cmd.executed = false;
    for (const auto &p : cmd.params)
        p->output = QVariant();
    const SQLRETURN rc = firstExchange(runner(), reconnecting(connection), *connection.d, statement, [&](SQLHSTMT h) {
        // Set inside the attempt, so a retried statement also points back at the command.
        statement->command = command.d;
        odbc::check(SQLPrepareW(h, odbc::wide(call), SQLINTEGER(call.size())), SQL_HANDLE_STMT, h, "SQLPrepareW");
        for (size_t i = 0; i < cmd.params.size(); ++i)
            bindParameter(h, SQLUSMALLINT(i + 1), *cmd.params[i], cmd.procedure);
        return SQLExecute(h);
    });
    if (rc != SQL_NO_DATA)
        odbc::check(rc, SQL_HANDLE_STMT, statement->handle, "SQLExecute");
    cmd.executed = true;
    // running is weak; output locks it to finish the statement before returning values.
    cmd.running = statement;
    const SQLSMALLINT columns = firstResultWithColumns(*statement, rc);
    if (columns == 0)
        return DbRecordset();
    auto description = describeColumns(statement->handle, columns);
    return DbRecordset(std::move(statement), std::move(description));
}

// Sends many input-only calls as few requests of "exec name ?,?" lines, each request under 2000
// bound parameters. Every command is checked before anything is sent, so one bad command means
// none is sent. No rows or outputs are read back.
void DbGateway::callProceduresTogether(std::vector<DbCommand> &commands, DbConnection &connection)
{
    requireOpen(connection, *connection.d, "callProceduresTogether");
    // SQL Server takes at most 2,100 parameters a request
    constexpr size_t MostParameters = 2000;
    for (const DbCommand &command : std::as_const(commands)) {
        const CommandState &cmd = *command.d;
        if (!isSqlIdentifier(cmd.procedure))
            throw DbError(DbErrorNumber::BadArgument, u"Not a procedure name: %1"_s.arg(cmd.procedure),
                          u"DbCommand"_s);
        const bool hasOutput = std::any_of(cmd.params.begin(), cmd.params.end(),
                                           [](const auto &p) { return p->direction == ParamDirection::Output; });
        if (hasOutput || cmd.params.size() > MostParameters)
            throw DbError(DbErrorNumber::BadArgument,
                          u"%1 cannot be sent together with other calls"_s.arg(cmd.procedure), u"DbCommand"_s);
    }
    size_t next = 0;
    while (next < commands.size()) {
        // the calls of one request
        size_t end = next;
        size_t parameters = 0;
        QStringList calls;
        // Packs commands greedily: with 800, 900 and 700 parameters, the first two (1700) form one
        // request and the third another. A command without parameters always fits.
        while (end < commands.size() && parameters + commands[end].d->params.size() <= MostParameters) {
            const CommandState &cmd = *commands[end].d;
            QStringList marks;
            for (size_t i = 0; i < cmd.params.size(); ++i)
                marks << u"?"_s;
            calls << u"exec "_s + cmd.procedure + (marks.isEmpty() ? QString() : u' ' + marks.join(u','));
            parameters += cmd.params.size();
            ++end;
        }
        const QString text = calls.join(u";\r\n"_s);
        auto statement = connection.d->newStatement();
        const SQLRETURN rc = firstExchange(runner(), reconnecting(connection), *connection.d, statement, [&](SQLHSTMT h) {
            odbc::check(SQLPrepareW(h, odbc::wide(text), SQLINTEGER(text.size())), SQL_HANDLE_STMT, h, "SQLPrepareW");
            SQLUSMALLINT number = 1;
            for (size_t c = next; c < end; ++c) {
                CommandState &cmd = *commands[c].d;
                for (const auto &p : cmd.params)
                    bindParameter(h, number++, *p, cmd.procedure);
            }
            return SQLExecute(h);
        });
        if (rc == SQL_NO_DATA)
            statement->resultsDone = true;
        else
            odbc::check(rc, SQL_HANDLE_STMT, statement->handle, "SQLExecute");
        // every call's end, and the first refusal among them
        statement->finish();
        // Marked executed only after its whole request has succeeded.
        for (size_t c = next; c < end; ++c)
            commands[c].d->executed = true;
        next = end;
    }
}

// Builds "Select * From table Where key = literal" followed by extraCondition as given. Quoted
// values go through sqlQuote; others must parse as a whole number or a finite double, so " 42 "
// gives 42 and "abc" throws TypeMismatch.
QString DbGateway::recordExistsSql(const QString &table, const QString &keyColumn, const QVariant &value, bool quoted,
                                   const QString &extraCondition)
{
    if (!isSqlIdentifier(table) || !isSqlIdentifier(keyColumn))
        throw DbError(DbErrorNumber::BadArgument, u"Not a table or column name: %1.%2"_s.arg(table, keyColumn),
                      u"recordExists"_s);
    QString literal;
    if (quoted) {
        literal = sqlQuote(value.toString());
    } else {
        bool ok = false;
        const QString text = value.toString().trimmed();
        const qlonglong whole = text.toLongLong(&ok);
        if (ok) {
            literal = sqlNumber(qint64(whole));
        } else {
            const double number = text.toDouble(&ok);
            if (!ok || !std::isfinite(number))
                throw DbError(DbErrorNumber::TypeMismatch, u"Not a number: %1"_s.arg(text), u"recordExists"_s);
            literal = sqlNumber(number);
        }
    }
    return u"Select * From "_s + table + u" Where "_s + keyColumn + u" = "_s + literal + extraCondition;
}

// Uses the separate m_secondary connection, opened and closed for this check so m_main is not
// disturbed, with the main string when none is given. It throws with alreadyShown when opening
// fails, since the user has already been told.
bool DbGateway::recordExists(const QString &table, const QString &keyColumn, const QVariant &value, bool quoted,
                             const QString &connectionString, const QString &extraCondition)
{
    const QString sql = recordExistsSql(table, keyColumn, value, quoted, extraCondition);
    if (!openConnection(m_secondary, connectionString.isEmpty() ? mainConnectionString() : connectionString))
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"recordExists"_s, true);
    bool found = false;
    {
        // one row is enough to know; the result set is dropped before the connection closes
        DbRecordset rs = openQuery(sql, m_secondary);
        found = !rs.eof();
    }
    closeConnection(m_secondary);
    return found;
}

// Points pass the user's UID as a quoted string; amounts pass adscode and serverDate.
QString DbGateway::clientBalanceSql(BalanceKind kind, const UserContext &user)
{
    if (kind == BalanceKind::Points)
        return u"select dbo.fncurPointForClient("_s + sqlQuote(QString::number(user.UID)) + u')';
    return u"select dbo.fncurAmountForClient("_s + sqlQuote(user.adscode) + u',' + sqlQuote(user.serverDate) + u')';
}

// A null value or no row gives 0. It throws with alreadyShown when the main connection cannot be
// opened.
qint32 DbGateway::clientBalance(BalanceKind kind, const UserContext &user)
{
    if (!openMainConnection())
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"clientBalance"_s, true);
    qint32 balance = 0;
    {
        DbRecordset rs = openQuery(clientBalanceSql(kind, user), m_main);
        if (!rs.eof() && !rs.isNull(rs.fieldName(0)))
            balance = rs.toInt(0);
    }
    closeConnection(m_main);
    return balance;
}

// Clears every stacked override cursor, but only when a GUI application exists, so the error box
// is not shown under a busy cursor.
void DbGateway::reportError(const DbError &error)
{
    if (error.alreadyShown())
        return;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    m_prompter.error(u"Error 확인"_s, u"Error Number : "_s + QString::number(error.number()) + u"\n Description : "_s
                                         + error.description() + u"\n Source : "_s + error.source());
}

// Replaces double quotes, apostrophes and line breaks with marker sequences, so He said "hi"
// becomes He said _|_hi_|_; decodeText reverses it. "\r\n" is replaced before "\n", so one CRLF
// gives one marker, and a bare line feed comes back as "\r\n".
QString DbGateway::encodeText(const QString &text)
{
    QString out = text;
    out.replace(u'"', u"_|_"_s);
    out.replace(u'\'', u"_~_"_s);
    out.replace(u"\r\n"_s, u"_$_"_s);
    // a text box gives bare line feeds; they are line breaks all the same
    out.replace(u'\n', u"_$_"_s);
    return out;
}

QString DbGateway::decodeText(const QVariant &text)
{
    // Null or invalid gives an empty string.
    if (!text.isValid() || text.isNull())
        return QString(u""_s);
    QString out = text.toString();
    out.replace(u"_|_"_s, u"\""_s);
    out.replace(u"_~_"_s, u"'"_s);
    out.replace(u"_$_"_s, u"\r\n"_s);
    return out;
}

// Replaces %, +, apostrophe and & with underscores, and dots too unless keepDots is set. "a+b.txt"
// becomes "a_b_txt", or "a_b.txt" with keepDots.
QString DbGateway::sanitizeTransferName(const QString &text, bool keepDots)
{
    QString out = text;
    for (QChar &c : out) {
        if (c == u'%' || c == u'+' || c == u'\'' || c == u'&' || (!keepDots && c == u'.'))
            c = u'_';
    }
    return out;
}
