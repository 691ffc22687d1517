#pragma once

#include "db/DbRow.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DbCommand;
class DbGateway;

// The catalog's road to the database: whole results read at once (one statement open at a
// time on the connection), a count of the round trips made, the main connection held open
// across one view operation, and the answers to catalog questions kept for one visit.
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

    // A catalog question: a select of what the lab changes a few times a year (option rows,
    // sizes, CategorySpecItem rows, prices). Within one visit each distinct text is asked once and its
    // rows are remembered; a refused or failed question is not. Throws DbError.
    QList<DbRow> catalogRows(const QString &sql);
    // Asks the catalog questions not yet remembered in this visit together, in one round trip,
    // so that catalogRows() finds them. Never throws: what could not be had is asked again,
    // singly, when it is needed. `fresh` questions (the lab's clock) ride along when there
    // are catalog questions to ask: their answers serve one takeFresh() each, until dropFresh().
    void prefetch(const QStringList &sqls, const QStringList &fresh = {});
    // The answer remembered in this visit, without asking; nothing when there is none.
    std::optional<QList<DbRow>> remembered(const QString &sql) const;
    // The answer a prefetch brought along for `sql`, used up; nothing when none came.
    std::optional<QList<DbRow>> takeFresh(const QString &sql);
    // Forgets the fresh answers not used: a later question wants a later answer.
    void dropFresh();
    // Runs `lookups` without asking: every catalog question they ask gets its remembered
    // answer, or else an empty one and is noted; then the noted ones go together (prefetch)
    // ahead of the real look-ups, which find them answered. A question that proves not to be
    // needed costs the lab a little work and the client nothing. Never throws.
    void askTogether(const std::function<void()> &lookups);
    // True inside askTogether: catalog questions are noted, not asked.
    bool planning() const { return m_planned != nullptr; }
    // Selects that do not depend on each other and are not remembered (the lab's clock), sent
    // together in one round trip; nothing for a select that was not answered (ask it on its
    // own). Never throws.
    QList<std::optional<QList<DbRow>>> rowsTogether(const QStringList &sqls);
    // What the user sees next may have changed at the lab: nothing remembered is used again
    // (a product tab or the view is opened).
    void newVisit();
    // Bumped by newVisit(): memories of other answers (procedure results) follow it.
    quint64 visit() const { return m_visit; }
    // Off: every question is asked every time and nothing is sent together; on by default.
    void setRemembering(bool on);
    bool remembering() const { return m_remembering; }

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
    bool m_remembering = true;
    quint64 m_visit = 0;
    QHash<QString, QList<DbRow>> m_answers;   // this visit's, by SQL text
    QStringList *m_planned = nullptr;         // inside askTogether
    QHash<QString, QList<DbRow>> m_fresh;     // brought along, for one use each
};
