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
