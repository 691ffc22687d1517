#include "catalog/CatalogDb.h"

#include "db/DbGateway.h"

using namespace Qt::StringLiterals;

void CatalogDb::ensureOpen()
{
    // A look-up outside a session gets a connection of its own for the call.
    if (!m_db.mainConnection().isOpen() && !m_db.openMainConnection())
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, u"CatalogDb"_s, true);
}

template<typename Work>
auto CatalogDb::roundTrip(Work work) -> decltype(work())
{
    const bool wasOpen = m_db.mainConnection().isOpen();
    ensureOpen();
    ++m_roundTrips;
    decltype(work()) result{};
    try {
        result = work();
    } catch (...) {
        if (!wasOpen)
            m_db.closeConnection();
        throw;
    }
    if (!wasOpen)
        m_db.closeConnection();
    return result;
}

QList<DbRow> CatalogDb::rows(const QString &sql)
{
    return roundTrip([&] {
        DbRecordset rs = m_db.openQuery(sql, m_db.mainConnection());
        return rs.isOpen() ? rs.fetchAll() : QList<DbRow>();
    });
}

std::optional<DbRow> CatalogDb::firstRow(const QString &sql)
{
    QList<DbRow> all = rows(sql);
    if (all.isEmpty())
        return std::nullopt;
    return all.first();
}

QString CatalogDb::firstText(const QString &sql, const QString &fallback)
{
    const auto row = firstRow(sql);
    return row ? row->text(0) : fallback;
}

qint32 CatalogDb::firstInt(const QString &sql, qint32 fallback)
{
    const auto row = firstRow(sql);
    if (!row || row->isNull(0))
        return fallback;
    return row->toInt(0);
}

QStringList CatalogDb::column(const QString &sql, int column)
{
    QStringList out;
    for (const DbRow &row : rows(sql))
        out << row.text(column);
    return out;
}

QList<DbRow> CatalogDb::catalogRows(const QString &sql)
{
    if (m_planned) {
        // a remembered answer plans the questions that follow from it
        if (m_remembering) {
            const auto known = m_answers.constFind(sql);
            if (known != m_answers.constEnd())
                return *known;
        }
        // procedure calls go alone: only a batch's first statement may name a procedure bare
        if (sql.startsWith(u"select"_s, Qt::CaseInsensitive))
            *m_planned << sql;
        return {};
    }
    if (!m_remembering)
        return rows(sql);
    const auto known = m_answers.constFind(sql);
    if (known != m_answers.constEnd())
        return *known;
    QList<DbRow> answer = rows(sql);
    m_answers.insert(sql, answer);
    return answer;
}

void CatalogDb::prefetch(const QStringList &sqls, const QStringList &fresh)
{
    if (!m_remembering)
        return;
    QStringList unknown;
    for (const QString &sql : sqls) {
        if (!m_answers.contains(sql) && !unknown.contains(sql))
            unknown << sql;
    }
    const qsizetype remembered = unknown.size();
    for (const QString &sql : fresh) {
        if (!unknown.contains(sql))
            unknown << sql;
    }
    // one question alone is asked when it is needed, as before; and a batch goes only on a
    // connection already open for the view's operation
    if (unknown.size() < 2 || remembered == 0 || !m_db.mainConnection().isOpen())
        return;
    try {
        const auto answers = roundTrip([&] { return m_db.queryBatch(unknown, m_db.mainConnection()); });
        for (qsizetype i = 0; i < unknown.size(); ++i) {
            if (!answers.value(i))
                continue;
            if (i < remembered)
                m_answers.insert(unknown[i], *answers[i]);
            else
                m_fresh.insert(unknown[i], *answers[i]);
        }
    } catch (const DbError &) {
        // the questions are asked again one by one, and their failure is reported then
    }
}

std::optional<QList<DbRow>> CatalogDb::remembered(const QString &sql) const
{
    const auto it = m_answers.constFind(sql);
    if (it == m_answers.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QList<DbRow>> CatalogDb::takeFresh(const QString &sql)
{
    const auto it = m_fresh.constFind(sql);
    if (it == m_fresh.constEnd())
        return std::nullopt;
    QList<DbRow> answer = *it;
    m_fresh.erase(it);
    return answer;
}

void CatalogDb::dropFresh()
{
    m_fresh.clear();
}

QList<std::optional<QList<DbRow>>> CatalogDb::rowsTogether(const QStringList &sqls)
{
    QList<std::optional<QList<DbRow>>> answers(sqls.size());
    if (!m_remembering || sqls.size() < 2 || !m_db.mainConnection().isOpen())
        return answers;
    try {
        answers = roundTrip([&] { return m_db.queryBatch(sqls, m_db.mainConnection()); });
    } catch (const DbError &) {
        // asked again one by one, and their failure is reported then
    }
    return answers;
}

void CatalogDb::askTogether(const std::function<void()> &lookups)
{
    if (!m_remembering)
        return;
    if (m_planned) {
        lookups();
        return;
    }
    QStringList questions;
    m_planned = &questions;
    try {
        lookups();
    } catch (...) {
        // a look-up that stumbles on the empty answers of planning only loses its prefetch
    }
    m_planned = nullptr;
    prefetch(questions);
}

void CatalogDb::newVisit()
{
    m_answers.clear();
    m_fresh.clear();
    ++m_visit;
}

void CatalogDb::setRemembering(bool on)
{
    m_remembering = on;
    newVisit();
}

qint64 CatalogDb::execute(const QString &sql)
{
    return roundTrip([&] { return m_db.execute(m_db.mainConnection(), sql); });
}

QList<DbRow> CatalogDb::call(DbCommand &command)
{
    // the outputs are taken when the result is closed; they outlive the connection
    return roundTrip([&] {
        DbRecordset rs = m_db.callProcedure(command, m_db.mainConnection());
        QList<DbRow> result;
        if (rs.isOpen())
            result = rs.fetchAll();
        rs.close();
        return result;
    });
}

CatalogDb::Session::Session(CatalogDb &db) : m_db(db)
{
    if (db.m_db.mainConnection().isOpen()) {
        m_ok = true;
        return;
    }
    m_ok = db.m_db.openMainConnection();
    m_opened = m_ok;
}

CatalogDb::Session::~Session()
{
    if (m_opened)
        m_db.m_db.closeConnection();
}
