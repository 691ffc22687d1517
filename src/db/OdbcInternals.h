#pragma once
// Private to db/: the ODBC handles behind the gateway's classes. Include only from db/*.cpp.

#include "db/DbCommand.h"
#include "db/DbError.h"
#include "db/DbRow.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

#include <sql.h>
#include <sqlext.h>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use 2-byte wide characters");

namespace odbc {

inline bool succeeded(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The process-wide ODBC 3 environment, allocated at first use.
SQLHENV environment();

// Every diagnostic record of the handle as one error; the number is the first native number.
DbError diagnostics(SQLSMALLINT handleType, SQLHANDLE handle, const QString &source,
                    qint64 numberOverride = 0);
// Throws the handle's diagnostics unless rc is a success.
void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, const char *source);

inline SQLWCHAR *wide(const QString &text)
{
    return const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.utf16()));
}

inline QString fromWide(const SQLWCHAR *text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

} // namespace odbc

// Column names and how each column is read.
struct DbColumns
{
    enum class Kind { Text, Int32, Int64, Float32, Float64, Decimal, Binary };
    QStringList names;
    std::vector<Kind> kinds;
    QHash<QString, int> byLowerName;

    int indexOf(const QString &name) const { return byLowerName.value(name.toLower(), -1); }
};

struct ParamSlot
{
    QString name;
    DbType type = DbType::Int;
    ParamDirection direction = ParamDirection::Input;
    int size = 0;
    QVariant value;
    // bound buffers: they must stay where they are until the statement is finished
    std::vector<SQLWCHAR> text;
    qint32 int32 = 0;
    qint64 int64 = 0;
    double float64 = 0;
    unsigned char uint8 = 0;
    SQLLEN indicator = 0;
    QVariant output;
};

struct StatementState;

struct CommandState
{
    QString procedure;
    std::vector<std::unique_ptr<ParamSlot>> params;
    std::weak_ptr<StatementState> running;  // set while the call's results are being read
    bool executed = false;

    void collectOutputs();
};

// A statement handle, shared by the result set reading it and the connection that may free it.
struct StatementState
{
    SQLHSTMT handle = SQL_NULL_HSTMT;
    std::shared_ptr<CommandState> command;  // keeps the bound buffers alive
    bool resultsDone = false;               // the driver said SQL_NO_DATA for the last result

    ~StatementState() { release(); }
    // Reads past every remaining result so that output parameters arrive, then frees the handle.
    // Throws the first error met on the way (the handle is freed all the same).
    void finish();
    void release();
};

// The rows of the statement's current result, read to its end (the statement stays on it).
QList<DbRow> fetchRemainingRows(StatementState &statement, const std::shared_ptr<const DbColumns> &columns);

struct ConnectionState
{
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool open = false;
    bool inTransaction = false;
    // taken back from the idle connections and not yet answered on: the lab may have gone meanwhile
    bool reusedUnproven = false;
    QString connectionString;
    std::vector<std::weak_ptr<StatementState>> statements;

    ~ConnectionState();
    std::shared_ptr<StatementState> newStatement();
    void releaseStatements();
    void close();
    // Connects, taking an idle connection to the same lab when there is one. Throws DbError.
    void connect();
    // Drops the connection for good (it is not kept for reuse) and connects anew.
    void reconnect();
    // After a failed exchange on `handle`: whether the connection to the lab is gone.
    bool linkLost(SQLSMALLINT handleType, SQLHANDLE handle) const;
};
