#pragma once

#include <QList>
#include <QString>

class DbConnection;
class DbGateway;
struct UserContext;

// The reward points a customer gained and used in a period, with those carried into it.
namespace PointLedger {

struct Entry
{
    QString date;
    qint64 added = 0;
    qint64 used = 0;
    QString auid;
    QString userMemo;        // decoded
    QString item;
    QString doc;             // decoded
};

struct Result
{
    QList<Entry> entries;
    qint64 carried = 0;      // 전월이월
    qint64 added = 0;
    qint64 used = 0;
    qint64 remaining() const { return carried + added - used; }
};

// The rows of the lab's PointList for the period on an open connection. Throws DbError.
QList<Entry> pointList(DbGateway &db, DbConnection &connection, const QString &adscode, const QString &from,
                       const QString &to);

// Reads the period on the main connection (opened and closed here). Throws DbError; false when
// the connection could not be opened.
bool query(DbGateway &db, const UserContext &user, const QString &from, const QString &to, Result &result);

} // namespace PointLedger
