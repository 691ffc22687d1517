#pragma once

#include "db/DbRow.h"

#include <QList>
#include <QString>

#include <optional>

class DbCommand;
class DbGateway;

// The catalog's road to the database: whole results read at once (one statement open at a
// time on the connection), a count of the round trips made, and the main connection held
// open across one view operation.
class CatalogDb
{
public:
    explicit CatalogDb(DbGateway &db) : m_db(db) {}

    DbGateway &gateway() { return m_db; }

    // All rows of a select. Throws DbError.
    QList<DbRow> rows(const QString &sql);
    // The first row, or nothing.
    std::optional<DbRow> firstRow(const QString &sql);
    // The first column of the first row as text; `fallback` without a row.
    QString firstText(const QString &sql, const QString &fallback = {});
    // The first column of the first row as an integer; `fallback` without a row or for a null.
    qint32 firstInt(const QString &sql, qint32 fallback);
    // Column `column` of every row, as text.
    QStringList column(const QString &sql, int column = 0);
    // A statement without rows.
    qint64 execute(const QString &sql);
    // A typed procedure call; the rows it returns.
    QList<DbRow> call(DbCommand &command);

    // Round trips made so far (queries, statements and procedure calls).
    quint64 roundTrips() const { return m_roundTrips; }
    void resetRoundTrips() { m_roundTrips = 0; }

    // Keeps the main connection open from construction to destruction when it opened it;
    // ok() is false when the connection could not be opened (the user has seen why).
    class Session
    {
    public:
        explicit Session(CatalogDb &db);
        ~Session();
        Session(const Session &) = delete;
        Session &operator=(const Session &) = delete;
        bool ok() const { return m_ok; }

    private:
        CatalogDb &m_db;
        bool m_ok = false;
        bool m_opened = false;
    };

private:
    void ensureOpen();
    // One round trip on the main connection, opened for it alone when no session holds it open.
    template<typename Work>
    auto roundTrip(Work work) -> decltype(work());

    DbGateway &m_db;
    quint64 m_roundTrips = 0;
};
