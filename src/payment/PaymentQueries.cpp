/*
 * Runs the payment dialogs' look-ups, each inside its own open and close of the main connection.
 * onMainConnection opens the connection, throws DbError when it cannot, closes it again on every
 * exit through a scoped guard, and returns whatever the passed reader returns. scalar builds on it
 * for one-value queries. refreshCustomer fills a copy of the context from the customer and area
 * row and assigns it only at the end, while openAmount and pointBalance call server functions
 * through scalar.
 */
#include "payment/PaymentQueries.h"

#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"

using namespace Qt::StringLiterals;

namespace PaymentQueries {

namespace {

template<typename Read>
auto onMainConnection(DbGateway &db, const char *source, Read &&read)
{
    if (!db.openMainConnection())
        throw DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s, QString::fromLatin1(source), true);
    // The guard's destructor closes the connection whether read returns or throws, so a failed
    // query never leaves it open.
    struct Close {
        DbGateway &db;
        ~Close() { db.closeConnection(); }
    } close{db};
    return read(db.mainConnection());
}

qint64 scalar(DbGateway &db, const QString &sql, const char *source)
{
    return onMainConnection(db, source, [&](DbConnection &c) -> qint64 {
        DbRecordset rs = db.openQuery(sql, c);
        // No row and a NULL first column both read as 0, so a customer without records gets a zero
        // balance.
        if (rs.eof() || rs.row().isNull(0))
            return 0;
        return rs.row().toInt64(0);
    });
}

} // namespace

void refreshCustomer(DbGateway &db, UserContext &user)
{
    onMainConnection(db, "refreshCustomer", [&](DbConnection &c) {
        DbRecordset rs = db.openQuery(u"select a.*,b.areatypecode,b.paymentcode from customer a inner join area b on "
                                      u"a.areacode=b.areacode where a.userid="_s
                                          + sqlQuote(user.userId),
                                      c);
        if (rs.eof())
            return;
        UserContext next = user;
        next.UID = rs.toInt(u"UID"_s);
        next.zip = rs.text(u"zip"_s);
        next.Addr1 = rs.text(u"Addr1"_s);
        next.Addr2 = rs.text(u"Addr2"_s);
        next.Tel = rs.text(u"Tel"_s);
        next.noviewUnitprice = qint16(rs.toInt(u"noviewUnitprice"_s));
        next.MustPayment = qint16(rs.toInt(u"MustPayment"_s));
        next.PrePaymentDCRate = rs.toDouble(u"PrePaymentDCRate"_s);
        next.UsedPoint = qint16(rs.toInt(u"UsedPoint"_s));
        next.PrePaymentAddPercent = rs.toDouble(u"PrePaymentAddPercent"_s);
        next.Htel = rs.text(u"Htel"_s);
        next.Email = rs.text(u"Email"_s);
        next.RestraintOrder = qint16(rs.toInt(u"RestraintOrder"_s));
        next.RestraintAdd = qint16(rs.toInt(u"RestraintAdd"_s));
        next.disableOrder = qint16(rs.toInt(u"disableOrder"_s));
        next.disableOrderAlert = qint16(rs.toInt(u"disableOrderAlert"_s));
        next.noprintview = rs.isOne(u"noprintview"_s);
        next.AreaTypeCode = rs.requiredText(u"AreaTypeCode"_s);
        // Area type "01" takes no payment code and leaves PaymentCode empty; any other area type
        // reads the column with requiredText.
        next.PaymentCode = next.AreaTypeCode == u"01" ? QString() : rs.requiredText(u"PaymentCode"_s);
        // all or nothing: a failed read leaves the context as it was
        user = next;
    });
}

qint64 openAmount(DbGateway &db, const UserContext &user, const QString &functionName)
{
    // The function name goes into the SQL unquoted, so only names isSqlIdentifier accepts pass;
    // anything else throws before the connection is opened.
    if (!isSqlIdentifier(functionName))
        throw DbError(DbErrorNumber::BadArgument, u"Not a function name: %1"_s.arg(functionName), u"openAmount"_s);
    return scalar(db, u"select dbo."_s + functionName + u'(' + sqlQuote(user.adscode) + u',' + sqlQuote(user.serverDate)
                          + u')',
                  "openAmount");
}

qint64 pointBalance(DbGateway &db, const UserContext &user)
{
    return scalar(db, u"select dbo.FNCurPointForClient("_s + sqlQuote(QString::number(user.UID)) + u')',
                  "pointBalance");
}

} // namespace PaymentQueries
