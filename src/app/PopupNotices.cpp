/*
 * Turns the unexpired rows of the notice table into page addresses. load runs the query from
 * currentNoticesSql on a connection it opens and closes itself, and pageUrl builds one address per
 * row. The row's position in the result sets that page's offset.
 */
#include "app/PopupNotices.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"

using namespace Qt::StringLiterals;

namespace PopupNotices {

QString currentNoticesSql(const QString &serverDate)
{
    // Keeps rows whose expiry date is on or after the server's date; the date goes through
    // sqlQuote before it enters the query text.
    return u"select * from popuptbl where expiredate>="_s + sqlQuote(serverDate) + u" order by uid"_s;
}

QUrl pageUrl(const QString &webBaseUrl, int index, int width, int height, const QString &source)
{
    // Top and left share one offset, so index 2 gives top=120 and left=120.
    const int offset = Offset * index;
    return QUrl(webBaseUrl + u"/popup/popupsrc.asp?id="_s + QString::number(index) + u"&top="_s
                + QString::number(offset) + u"&left="_s + QString::number(offset) + u"&width="_s
                + QString::number(width) + u"&height="_s + QString::number(height) + u"&src="_s + source);
}

std::optional<QList<QUrl>> load(DbGateway &db, const AppSettings &settings, const UserContext &user)
{
    DbConnection connection;
    if (!db.openConnection(connection, db.mainConnectionString()))
        return std::nullopt;
    QList<QUrl> pages;
    try {
        DbRecordset rs = db.openQuery(currentNoticesSql(user.serverDate), connection);
        for (int i = 0; !rs.eof(); ++i, rs.moveNext())
            pages.append(pageUrl(settings.webBaseUrl(), i, rs.toInt(u"width"_s), rs.toInt(u"height"_s),
                                 rs.text(u"url"_s).trimmed()));
    } catch (const DbError &error) {
        // On a query error the connection is still closed before the error box appears. The caller
        // then gets no list at all rather than a partial one.
        db.closeConnection(connection);
        db.reportError(error);
        return std::nullopt;
    }
    db.closeConnection(connection);
    return pages;
}

} // namespace PopupNotices
