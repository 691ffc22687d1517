#pragma once

#include "db/DbCommand.h"
#include "db/DbConnection.h"
#include "db/DbError.h"
#include "db/DbRecordset.h"

#include <QString>
#include <QList>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class AppSettings;
class Prompter;
struct UserContext;

// The only road to the lab database: connections, queries, procedure calls, the standard
// error message and the text rules for free text stored in the database.
// Queries, commands and execute() throw DbError; the operation that started the work catches it
// and calls reportError().
class DbGateway
{
public:
    enum class BalanceKind { Amount, Points };

    DbGateway(const AppSettings &settings, Prompter &prompter);
    ~DbGateway();
    DbGateway(const DbGateway &) = delete;
    DbGateway &operator=(const DbGateway &) = delete;

    // Shared connections: the main one for each view operation, the secondary one for lookups
    // while a result set is being read on the main one.
    DbConnection &mainConnection() { return m_main; }
    DbConnection &secondaryConnection() { return m_secondary; }
    Prompter &prompter() { return m_prompter; }
    const QString &mainConnectionString() const;

    // True when the connection is open afterwards; otherwise the user has seen why (a
    // connection whose password the installation values lack is not tried).
    bool openConnection(DbConnection &connection, const QString &connectionString);
    bool openMainConnection() { return openConnection(m_main, mainConnectionString()); }
    void closeConnection() { closeConnection(m_main); }
    void closeConnection(DbConnection &connection);

    DbRecordset openQuery(const QString &sql, DbConnection &connection);
    // Selects that do not depend on each other, sent together as one batch: one round trip.
    // Each answer holds the rows of its select, or nothing when the server refused it or
    // stopped the batch before it (ask those again on their own). Throws DbError only when
    // the batch could not be sent or read at all.
    QList<std::optional<QList<DbRow>>> queryBatch(const QStringList &sqls, DbConnection &connection);
    // Statements without rows. Returns the rows affected as the server reports them (-1 unknown).
    qint64 execute(DbConnection &connection, const QString &sql);
    // Binds the parameters in order. The result set is empty and closed when the procedure
    // returns no rows; the outputs are then readable at once.
    DbRecordset callProcedure(DbCommand &command, DbConnection &connection);
    // Calls of procedures without outputs, whose rows nobody reads, sent together: one request
    // for as many calls as the server's limit on parameters allows, in order. Throws the first
    // DbError the lab reports (calls after a refused one may have run: the caller's transaction
    // decides) and BadArgument for a command with outputs.
    void callProceduresTogether(std::vector<DbCommand> &commands, DbConnection &connection);

    // "Select * From <table> Where <keyColumn> = <value>" on the secondary connection, opened with
    // connectionString (empty: the main connection string) and closed again. A quoted value is a
    // text literal; an unquoted one must be a number. extraCondition is a fixed SQL fragment of the
    // caller appended as it is (" and (canceldata+manualcancel<>0) "), never user input.
    bool recordExists(const QString &table, const QString &keyColumn, const QVariant &value, bool quoted,
                      const QString &connectionString = {}, const QString &extraCondition = {});
    static QString recordExistsSql(const QString &table, const QString &keyColumn, const QVariant &value,
                                   bool quoted, const QString &extraCondition = {});

    // The customer's unpaid amount at the server date, or point balance, on the main connection.
    qint32 clientBalance(BalanceKind kind, const UserContext &user);
    static QString clientBalanceSql(BalanceKind kind, const UserContext &user);

    // Each exchange with the lab (a connection, a query, a call, a statement, a batch: the part
    // that waits for the lab's reply) goes through the runner, which must run it once before it
    // returns, on any thread. The program's runner shows the wait cursor when it takes long.
    using ExchangeRunner = std::function<void(const std::function<void()> &exchange)>;
    void setExchangeRunner(ExchangeRunner runner) { m_exchangeRunner = std::move(runner); }

    // The standard box for an unexpected database failure (nothing when already shown).
    void reportError(const DbError &error);

    // Free text in text columns: quotes and line breaks are stored as markers.
    static QString encodeText(const QString &text);
    static QString decodeText(const QVariant &text);
    // Names that become FTP folders and files or partner order fields.
    static QString sanitizeTransferName(const QString &text, bool keepDots);

private:
    // Runs the waiting part of one exchange through the runner; its exceptions reach the caller.
    void exchange(const std::function<void()> &work);
    std::function<void(const std::function<void()> &)> runner();
    void tellConnectFailure(const DbError &error);
    // A connection kept idle that the lab has dropped: a new one, or the failure told and thrown.
    void reconnect(DbConnection &connection);
    std::function<void()> reconnecting(DbConnection &connection);

    const AppSettings &m_settings;
    Prompter &m_prompter;
    DbConnection m_main;
    DbConnection m_secondary;
    ExchangeRunner m_exchangeRunner;
};
