/*
 * Carries the payment the dialog collected into each registered order. planOrderPayment works on a
 * copy of the hand-over and takes this order's fee, settlement uid and point uid off that copy.
 * bookOrderPayment writes the plan inside the caller's transaction, and the caller adopts the copy
 * only after a commit, so a failed attempt books the same records again. linkPaymentCheck runs
 * after the commit, cancelUnusedPaymentRecords returns the records no order took, and
 * missingPaymentMessage stops a customer who must pay first and returned no payment.
 */
#include "payment/PaymentRegistration.h"

#include "catalog/CatalogMath.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"

using namespace Qt::StringLiterals;

namespace PaymentRegistration {

namespace {

// A record UID of the hand-over as an SQL number; the lists are the lab's own ReturnUID values.
QString uidLiteral(const QString &uid, const char *source)
{
    // Uids come from the hand-over lists as text and go unquoted into SQL, so anything that is not
    // a whole number throws; " 12 " becomes 12.
    bool ok = false;
    const qint64 value = uid.trimmed().toLongLong(&ok);
    if (!ok)
        throw DbError(DbErrorNumber::TypeMismatch, u"Not a record number: %1"_s.arg(uid), QString::fromLatin1(source));
    return sqlNumber(value);
}

void prePayment(DbGateway &db, DbConnection &c, qint32 auid, qint64 amount, int flag)
{
    DbCommand cmd(u"AcptPrePayment_new"_s);
    cmd.addInput(u"AUID"_s, DbType::Int, 0, auid)
        .addInput(u"Amount"_s, DbType::Int, 0, amount)
        .addInput(u"Flag"_s, DbType::Int, 0, flag);
    db.callProcedure(cmd, c).close();
}

void deliveryLine(DbGateway &db, DbConnection &c, qint32 auid, const QString &categoryA, qint64 fee)
{
    // "<없음>" fills CotKind and EditKind, which the fee line does not use.
    const QString none = u"<없음>"_s;
    DbCommand cmd(u"AcptDetailInsert_new2"_s);
    cmd.addInput(u"AUID"_s, DbType::Int, 0, auid)
        .addInput(u"CategoryA"_s, DbType::VarChar, 50, categoryA)
        .addInput(u"CategoryB"_s, DbType::VarChar, 50, u"배송비"_s)
        .addInput(u"CategoryC"_s, DbType::VarChar, 50, u"1"_s)
        .addInput(u"Speccode"_s, DbType::VarChar, 50, u"999"_s)
        .addInput(u"noneSpecSizeInchCm"_s, DbType::Int, 0, 0)
        .addInput(u"noneSpecSizeH"_s, DbType::Float, 0, 0.0)
        .addInput(u"noneSpecSizeV"_s, DbType::Float, 0, 0.0)
        .addInput(u"Amount"_s, DbType::Int, 0, fee)
        .addInput(u"Qty"_s, DbType::Int, 0, 1)
        .addInput(u"Unitpr"_s, DbType::Int, 0, fee)
        .addInput(u"UnitprB"_s, DbType::Int, 0, fee)
        .addInput(u"CotKind"_s, DbType::VarChar, 50, none)
        .addInput(u"CotQty"_s, DbType::Int, 0, 0)
        .addInput(u"CotUnitpr"_s, DbType::Int, 0, 0)
        .addInput(u"CotUnitprB"_s, DbType::Int, 0, 0)
        .addInput(u"EditKind"_s, DbType::VarChar, 50, none)
        .addInput(u"EditUnitpr"_s, DbType::Int, 0, 0)
        .addInput(u"EditUnitprB"_s, DbType::Int, 0, 0);
    db.callProcedure(cmd, c).close();
}

} // namespace

QString takeFirstUid(QString &list)
{
    // Splits at the first comma only: "12,13,14" gives "12" and leaves "13,14", and an empty list
    // gives "" and stays empty.
    const qsizetype comma = list.indexOf(u',');
    QString first;
    if (comma < 0) {
        first = list;
        list.clear();
    } else {
        first = list.left(comma);
        list = list.mid(comma + 1);
    }
    return first;
}

Booking planOrderPayment(const PaymentHandOver &handOver, qint64 lineSum, int paymentAddPointPercent)
{
    Booking b;
    b.after = handOver;
    b.lineSum = lineSum;
    // The stored fee is a double, so it is rounded to whole won before booking.
    b.deliveryFee = CatalogMath::roundHalfEven(handOver.DeliveryAmount);
    // Zeroing the fee in the copy means the next order's plan sees 0 and books no fee line.
    if (b.deliveryFee != 0)
        b.after.DeliveryAmount = 0;  // the fee goes with the first order only
    b.orderTotal = lineSum + b.deliveryFee;
    b.prepaid = handOver.bPrePayment;
    // Points are earned only with an online settlement and a positive percent, and only on the
    // line sum S, e.g. S 15000 at 2 percent earns 300.
    if (!b.after.SettlementUID.isEmpty()) {
        b.settlementUid = takeFirstUid(b.after.SettlementUID);
        if (paymentAddPointPercent > 0) {
            b.earnedPercent = paymentAddPointPercent;
            b.earnedPoints = CatalogMath::roundHalfEven(double(lineSum) * paymentAddPointPercent / 100.0);
        }
    }
    // An empty point list gives this order no point-use record.
    if (!b.after.PointUID.isEmpty())
        b.pointUid = takeFirstUid(b.after.PointUID);
    return b;
}

void bookOrderPayment(DbGateway &db, DbConnection &c, const Booking &b, qint32 auid, const QString &firstCategoryA,
                      const UserContext &user)
{
    // All writes below share the caller's transaction, so a throw from any of them undoes the rest
    // with the order.
    if (b.deliveryFee != 0)
        deliveryLine(db, c, auid, firstCategoryA, b.deliveryFee);
    // A prepaid order books its total T with Flag 0; an order with a settlement books the same
    // total with Flag 1.
    if (b.prepaid)
        prePayment(db, c, auid, b.orderTotal, 0);
    if (!b.settlementUid.isEmpty()) {
        // Ties the settlement, created with AUID -1, to this order.
        db.execute(c, u"update acptSettleINFO set auid="_s + sqlNumber(auid) + u" where uid="_s
                          + uidLiteral(b.settlementUid, "bookOrderPayment"));
        prePayment(db, c, auid, b.orderTotal, 1);
        if (b.earnedPercent > 0) {
            const QString note = u"주문번호:"_s + QString::number(auid) + u" 주문금액:"_s + QString::number(b.lineSum)
                + u'x' + QString::number(b.earnedPercent) + u'%';
            // Date and time come from the database server's getdate in style 120, cut to
            // yyyy-mm-dd and hh:mi:ss; Doc reads e.g. "주문번호:501 주문금액:15000x2%".
            db.execute(c, u"insert into CustomerPointTBL (CustomerUID,cDAte,cTime,AddPoint,AUID,Doc) values ("_s
                              + sqlNumber(user.UID)
                              + u",convert(Char(10),getdate(),120), Right(convert(VarChar,getdate(),120),8),"_s
                              + sqlNumber(b.earnedPoints) + u',' + sqlNumber(auid) + u',' + sqlQuote(note) + u')');
        }
    }
    if (!b.pointUid.isEmpty())
        db.execute(c, u"update CustomerPointTBL set auid="_s + sqlNumber(auid) + u" where uid="_s
                          + uidLiteral(b.pointUid, "bookOrderPayment"));
}

void linkPaymentCheck(DbGateway &db, DbConnection &c, const QString &chkPaymentErrorUID, qint32 auid)
{
    bool ok = false;
    const qint64 check = chkPaymentErrorUID.trimmed().toLongLong(&ok);
    // An empty, non-numeric or non-positive uid means there is no payment-check row, so nothing is
    // written.
    if (!ok || check <= 0)
        return;
    const QString order = QString::number(auid);
    // The first order replaces an empty ReturnUID and later ones append ",<auid>", so orders 501
    // and 502 leave "501,502".
    db.execute(c, u"update chkpaymenterror set ReturnUID=case when ReturnUID='' then "_s + sqlQuote(order)
                      + u" else ReturnUID +"_s + sqlQuote(u","_s + order) + u" end where UID="_s + sqlNumber(check));
}

QString cancelUnusedPaymentRecords(DbGateway &db, DbConnection &c, const PaymentHandOver &handOver)
{
    // Both lists go to the procedure as they stand, including a settlement beyond the orders such
    // as the fee's own.
    DbCommand cmd(u"CancelOrderAtError"_s);
    cmd.addInput(u"PointUID"_s, DbType::VarChar, 1000, handOver.PointUID)
        .addInput(u"SettlementUID"_s, DbType::VarChar, 1000, handOver.SettlementUID);
    db.callProcedure(cmd, c).close();
    QStringList said;
    // The messages follow the lists, not the procedure's result; two empty lists give an empty
    // text.
    if (!handOver.PointUID.isEmpty())
        said << u"포인트결제가 취소 되었습니다."_s;
    if (!handOver.SettlementUID.isEmpty())
        said << u"결제하신 금액은 선입금으로 처리 되었습니다."_s;
    return said.join(u"\r\n\r\n"_s);
}

QString missingPaymentMessage(const PaymentHandOver &handOver, const UserContext &user,
                              const QString &administratorContact)
{
    // MustPayment 0 never refuses; otherwise any one of a settlement, a point use or a prepayment
    // lets the run send.
    if (user.MustPayment == 0 || !handOver.SettlementUID.isEmpty() || !handOver.PointUID.isEmpty()
        || handOver.bPrePayment)
        return {};
    return u"결제내역 반환에 오류가 발생했습니다."_s + u"\r\n\r\n"_s + QString(34, u'-') + u"\r\n\r\n"_s
        + u"관리자에게 연락 바랍니다."_s + administratorContact;
}

} // namespace PaymentRegistration
