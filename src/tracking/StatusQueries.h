#pragma once

#include "db/DbRow.h"
#include "tracking/StatusRules.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class DbConnection;
class DbGateway;
struct UserContext;

// The status view's statements on the lab database, on the connection the view keeps open.
// Every call throws DbError; the view operation that made it reports it.
class StatusQueries
{
public:
    StatusQueries(DbGateway &db, DbConnection &connection) : m_db(db), m_connection(connection) {}

    struct SearchParams
    {
        QString from;         // "yyyy-mm-dd"
        QString to;
        bool cancelled = false;
        int status = 0;       // 0 all, 1 in progress, 2 done
        QString adscode;
        QString text;         // the client name searched for
        QString orderType;    // "<전체>" for every kind
    };

    struct Payment
    {
        qint32 amount = 0;
        qint32 dc = 0;
        qint32 settleAmount = 0;
        QString settleMethod;
    };

    // Detail list contents: the option or print lines, or the files of the order.
    enum class DetailKind { Lines = 0, Files = 1 };

    QStringList processNames();
    int processCount();
    // The kinds the customer ordered in the year up to the server date.
    QStringList orderKinds(const UserContext &user);
    // The product groups of the employee lists 8001 and 8002.
    QSet<QString> quickCancelKinds();
    QList<StatusRules::StatusRow> search(const SearchParams &params);

    Payment payment(qint32 AUID);
    QList<DbRow> details(qint32 AUID, DetailKind kind);
    bool isFavorite(qint32 AUID);
    void setFavorite(qint32 AUID, bool favorite);
    // Stores both texts encoded and cut to 4000 characters.
    void saveTexts(qint32 AUID, const QString &request, const QString &clientName);
    // The carrier's tracking address with the parcel number in it; empty when the order has no
    // parcel number, its carrier no address, or the address is not a web address.
    QString trackingAddress(qint32 AUID);
    // The thumbnail tree paths of the order's files (/day/kind/order/sub/name).
    QStringList filePaths(qint32 AUID);

    static constexpr int MaxTextLength = 4000;
    static QString saveTextsSql(qint32 AUID, const QString &request, const QString &clientName);
    // The tracking address from a carrier's search address ("…송장번호…") and a parcel number.
    static QString trackingAddressFor(const QString &searchUrl, const QString &deliveryNo);
    // `base` followed directly by the parcel number (the lab company's DeliveryURL).
    static QString deliveryPageFor(const QString &base, const QString &deliveryNo);

private:
    QList<DbRow> rows(const QString &sql);

    DbGateway &m_db;
    DbConnection &m_connection;
};
