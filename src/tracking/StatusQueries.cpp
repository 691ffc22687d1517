/*
 * Runs the status view's reads and writes against the lab database, each on the one DbGateway and
 * DbConnection given at construction. Plain selects go through rows(), which turns an unopened
 * recordset into an empty list, while search() and payment() call stored procedures with typed
 * parameters. search() maps each result row onto a StatusRules::StatusRow for the rules and
 * StatusSearch. The static helpers build the text update and the parcel tracking addresses without
 * touching the database, and trackingAddress() joins a lookup with trackingAddressFor().
 */
#include "tracking/StatusQueries.h"

#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"

#include <QDate>
#include <QUrl>

using namespace Qt::StringLiterals;

// Shared by the plain selects: a recordset that did not open yields no rows rather than an error,
// so callers see an empty list.
QList<DbRow> StatusQueries::rows(const QString &sql)
{
    DbRecordset rs = m_db.openQuery(sql, m_connection);
    return rs.isOpen() ? rs.fetchAll() : QList<DbRow>();
}

QStringList StatusQueries::processNames()
{
    QStringList names;
    for (const DbRow &row : rows(u"select Process from Process order by seq"_s))
        names << row.text(0);
    return names;
}

// Counts the rows ProcessSelect returns for an empty argument; the view adds that many process
// columns after its fixed ones.
int StatusQueries::processCount()
{
    return int(rows(u"ProcessSelect ''"_s).size());
}

QStringList StatusQueries::orderKinds(const UserContext &user)
{
    // The window runs from the same day one year before the server date up to the server date;
    // when serverDate does not parse as yyyy-MM-dd, both bounds become the raw serverDate text, so
    // only orders of exactly that value match.
    const QDate today = QDate::fromString(user.serverDate, u"yyyy-MM-dd"_s);
    const QString yearBefore = today.isValid() ? today.addYears(-1).toString(u"yyyy-MM-dd"_s) : user.serverDate;
    QStringList kinds;
    for (const DbRow &row : rows(u"select distinct ordertype from acpt where acptdate between "_s + sqlQuote(yearBefore)
                                 + u" and "_s + sqlQuote(user.serverDate) + u" and CustomerUID="_s
                                 + sqlNumber(user.UID)))
        kinds << row.text(0);
    return kinds;
}

QSet<QString> StatusQueries::quickCancelKinds()
{
    // A set, so a product group listed for both employee codes appears once; the view and
    // OrderCancellation test order types against it.
    QSet<QString> kinds;
    for (const char16_t *employee : {u"8001", u"8002"}) {
        const QString sql = u"select categorya from Category a inner join EmployeeCategorylist b on "
                            u"a.UID=b.CategoryUID where b.EmployeeCode="_s
                            + sqlQuote(QString::fromUtf16(employee));
        for (const DbRow &row : rows(sql))
            kinds.insert(row.text(0));
    }
    return kinds;
}

QList<StatusRules::StatusRow> StatusQueries::search(const SearchParams &p)
{
    // Parameter names and sizes follow the procedure's declaration; from and to are passed as
    // yyyy-MM-dd text, the boolean as 1 or 0, and the status as 0, 1 or 2 from the view's combo.
    DbCommand command(u"selectProcessingForClient_20180723"_s);
    command.addInput(u"sDate"_s, DbType::VarChar, 10, p.from)
        .addInput(u"eDate"_s, DbType::VarChar, 10, p.to)
        .addInput(u"bCancel"_s, DbType::Int, 0, p.cancelled ? 1 : 0)
        .addInput(u"Status"_s, DbType::Int, 0, p.status)
        .addInput(u"Adscode"_s, DbType::Char, 7, p.adscode)
        .addInput(u"sText"_s, DbType::VarChar, 50, p.text)
        .addInput(u"Ordertype"_s, DbType::VarChar, 50, p.orderType);
    DbRecordset rs = m_db.callProcedure(command, m_connection);
    QList<StatusRules::StatusRow> out;
    if (!rs.isOpen())
        return out;
    // groupByOrder only joins adjacent rows of one AUID, so the order in which rows arrive here
    // decides how they group.
    for (const DbRow &r : rs.fetchAll()) {
        StatusRules::StatusRow row;
        row.AUID = r.toInt(u"AUID"_s);
        // Trimmed because the rules compare it with NotShipped, and only an exact match counts as
        // unshipped.
        row.outDate = r.text(u"OutDate"_s).trimmed();
        row.sendDate = r.text(u"senddate"_s);
        row.userMemo = r.text(u"UserMemo"_s);
        row.item = r.text(u"item"_s);
        row.estimateDate = r.text(u"estimatedate"_s);
        row.orderType = r.text(u"ordertype"_s);
        row.doc = r.text(u"doc"_s);
        row.acptDate = r.text(u"acptdate"_s);
        // A null Delivery column counts as not delivered; only the value 1 turns on the delivery
        // info text.
        row.delivery = !r.isNull(u"Delivery"_s) && r.toInt(u"Delivery"_s) == 1;
        row.orderName = r.text(u"OrderName"_s);
        row.orderTel = r.text(u"OrderTel"_s);
        row.orderAddr1 = r.text(u"OrderAddr1"_s);
        row.orderAddr2 = r.text(u"OrderAddr2"_s);
        row.processDate = r.text(u"Processdate"_s);
        row.processTime = r.text(u"Processtime"_s);
        row.productCompanyName = r.text(u"Productcompnayname"_s);
        // Null flags read as 0, which is what rowStatus tests these fields against.
        row.bprint = r.isNull(u"bprint"_s) ? 0 : r.toInt(u"bprint"_s);
        row.bprint1 = r.isNull(u"bprint1"_s) ? 0 : r.toInt(u"bprint1"_s);
        row.acptTypeCode = r.isNull(u"acpttypecode"_s) ? 0 : r.toInt(u"acpttypecode"_s);
        row.productAUID = r.text(u"ProductAUID"_s);
        // Trimmed so a blank-padded number counts as empty in deliveryRule and trackingAddressFor.
        row.deliveryNo = r.text(u"deliveryno"_s).trimmed();
        row.endDate = r.text(u"enddate"_s);
        out.append(row);
    }
    return out;
}

StatusQueries::Payment StatusQueries::payment(qint32 AUID)
{
    // Reads the order's settlement through output parameters; the order number goes in under the
    // name OrderNO.
    DbCommand command(u"OrderSettlementINFO"_s);
    command.addInput(u"OrderNO"_s, DbType::Int, 0, AUID)
        .addOutput(u"Amount"_s, DbType::Int)
        .addOutput(u"DC"_s, DbType::Int)
        .addOutput(u"SettleAmount"_s, DbType::Int)
        .addOutput(u"SettleMethod"_s, DbType::VarChar, 20);
    DbRecordset rs = m_db.callProcedure(command, m_connection);
    // The recordset is closed before the output values are read from the command.
    rs.close();
    Payment p;
    p.amount = command.output(u"Amount"_s).toInt();
    p.dc = command.output(u"DC"_s).toInt();
    p.settleAmount = command.output(u"SettleAmount"_s).toInt();
    p.settleMethod = command.output(u"SettleMethod"_s).toString().trimmed();
    return p;
}

QList<DbRow> StatusQueries::details(qint32 AUID, DetailKind kind)
{
    // The second argument is the DetailKind's number: 0 for the option or print lines, 1 for the
    // files.
    return rows(u"AcptSelectOneSub "_s + sqlNumber(AUID) + u',' + sqlNumber(int(kind)));
}

bool StatusQueries::isFavorite(qint32 AUID)
{
    // Any FavoriteTBL row for the order makes it a favourite; a recordset that did not open reads
    // as not favourite.
    DbRecordset rs = m_db.openQuery(u"select * from FavoriteTBL where AUID="_s + sqlNumber(AUID), m_connection);
    return rs.isOpen() && !rs.eof();
}

void StatusQueries::setFavorite(qint32 AUID, bool favorite)
{
    // The procedure receives the order number and 1 to mark or 0 to unmark.
    m_db.execute(m_connection, u"UpdateFavorite "_s + sqlNumber(AUID) + u',' + sqlNumber(favorite ? 1 : 0));
}

QString StatusQueries::saveTextsSql(qint32 AUID, const QString &request, const QString &clientName)
{
    // Encoding comes before the cut, so the limit applies to the stored form: an encoded request
    // of 4500 characters keeps its first 4000.
    const QString doc = DbGateway::encodeText(request).left(MaxTextLength);
    const QString memo = DbGateway::encodeText(clientName).left(MaxTextLength);
    return u"update acpt set doc="_s + sqlQuote(doc) + u",usermemo="_s + sqlQuote(memo) + u" where auid="_s
        + sqlNumber(AUID);
}

void StatusQueries::saveTexts(qint32 AUID, const QString &request, const QString &clientName)
{
    m_db.execute(m_connection, saveTextsSql(AUID, request, clientName));
}

static bool isWebAddress(const QUrl &url)
{
    // Accepts only http or https addresses with a host, so a relative search address or one with
    // another scheme produces no link.
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

QString StatusQueries::trackingAddressFor(const QString &searchUrl, const QString &deliveryNo)
{
    const QString number = deliveryNo.trimmed();
    if (number.isEmpty() || searchUrl.trimmed().isEmpty())
        return {};
    // the number goes in encoded: it can only ever be the number, never more of the address
    QString address = searchUrl.trimmed();
    // Every occurrence of the placeholder is replaced, e.g. the number "12 34" goes in as
    // "12%2034"; a search address without the placeholder comes back unchanged when it is a web
    // address.
    address.replace(u"송장번호"_s, QString::fromLatin1(QUrl::toPercentEncoding(number)));
    return isWebAddress(QUrl(address)) ? address : QString();
}

QString StatusQueries::deliveryPageFor(const QString &base, const QString &deliveryNo)
{
    const QString number = deliveryNo.trimmed();
    if (number.isEmpty())
        return {};
    // The encoded number is appended to the trimmed base with no separator added; an empty base
    // gives a non-web address and so an empty result.
    const QString address = base.trimmed() + QString::fromLatin1(QUrl::toPercentEncoding(number));
    return isWebAddress(QUrl(address)) ? address : QString();
}

QString StatusQueries::trackingAddress(qint32 AUID)
{
    // The left join with isnull gives an empty search address when the order's carrier has no
    // entry, which trackingAddressFor turns into an empty result.
    const QList<DbRow> found = rows(u"select isnull(b.searchurl,''),a.DeliveryNO from acpt a left join "
                                    u"DeliverySearchURL b on a.DeliveryCompany=b.UID where a.AUID="_s
                                    + sqlNumber(AUID));
    // No acpt row for the order means no address.
    if (found.isEmpty())
        return {};
    return trackingAddressFor(found.first().text(0), found.first().text(1));
}

QStringList StatusQueries::filePaths(qint32 AUID)
{
    QStringList paths;
    // One full path per acptfile row of the order; an order without files gives an empty list.
    for (const DbRow &row : rows(u"Select b.fullpath from acpt a inner join acptfile b on a.auid=b.auid where "
                                 u"a.AUID="_s + sqlNumber(AUID)))
        paths << row.text(0);
    return paths;
}
