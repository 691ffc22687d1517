/*
 * Writes the payment records of the payment dialogs to the lab database. Every public method hands
 * a body to inTransaction, which opens the main connection, runs the body inside one transaction
 * and returns an Outcome instead of throwing. On success the Outcome carries ok and the ReturnUID
 * list; on a DbError it carries a rolled-back transaction, an empty uid list and the error. settle
 * and income insert the settlement and income pair of an online payment, and settlementsOf finds
 * settlements already carrying a gateway transaction id, so an online payment is recorded at most
 * once per id.
 */
#include "payment/PaymentRecorder.h"

#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "db/SqlText.h"
#include "payment/PaymentRules.h"

using namespace Qt::StringLiterals;

PaymentPayer PaymentPayer::of(const UserContext &user)
{
    return {user.UID, user.adscode, user.serverDate};
}

namespace {

// Online income rows: IncomeType 2, DataFlag 1.
constexpr int kOnlineIncome = 2;

// An empty or non-numeric payment-check uid becomes 0; " 17 " gives 17 after trimming.
qint32 paymentCheckOf(const GatewayResult &result)
{
    bool ok = false;
    const qint32 uid = result.paymentCheckUid.trimmed().toInt(&ok);
    return ok ? uid : 0;
}

qint32 settle(DbGateway &db, DbConnection &c, const GatewayResult &r, qint64 amount, qint64 dc, qint64 settleAmount)
{
    // Inserts one settlement row and returns its new uid; AUID is -1 here, and bookOrderPayment
    // later sets the order number on the row.
    DbCommand cmd(u"acptSettleInfoInsert_20150124"_s);
    cmd.addInput(u"AUID"_s, DbType::Int, 0, -1)
        .addInput(u"Amount"_s, DbType::Int, 0, amount)
        .addInput(u"DC"_s, DbType::Int, 0, dc)
        .addInput(u"SettleAmount"_s, DbType::Int, 0, settleAmount)
        .addInput(u"PayMethod"_s, DbType::VarChar, 50, r.payMethod)
        .addInput(u"ReturnID"_s, DbType::VarChar, 50, r.tid)
        .addInput(u"ReturnInfo1"_s, DbType::VarChar, 100, r.authCode)
        .addInput(u"ReturnInfo2"_s, DbType::VarChar, 100, r.cardOrBank())
        .addInput(u"ReturnInfo3"_s, DbType::VarChar, 100, r.authDateTime)
        .addInput(u"ReturnInfo4"_s, DbType::VarChar, 100, r.cardQuota)
        .addInput(u"ReturnInfo5"_s, DbType::VarChar, 100, r.cardCode)
        .addInput(u"PaymentErrorUID"_s, DbType::Int, 0, paymentCheckOf(r))
        .addOutput(u"ReturnUID"_s, DbType::Int);
    db.callProcedure(cmd, c).close();
    const QVariant uid = cmd.output(u"ReturnUID"_s);
    // Without the uid the settlement could not be tied to its income or an order, so the throw
    // rolls back the whole transaction.
    if (!uid.isValid())
        throw DbError(DbErrorNumber::InvalidUseOfNull, u"acptSettleInfoInsert_20150124 returned no ReturnUID"_s,
                      u"recordPayment"_s);
    return uid.toInt();
}

void income(DbGateway &db, DbConnection &c, const PaymentPayer &payer, const GatewayResult &r, qint64 amount,
            qint64 dc, qint32 settlementUid)
{
    // areacode and CustomerCode are the first 3 and last 4 characters of adscode, e.g. "6001234"
    // gives "600" and "1234"; the old-value fields are passed empty.
    DbCommand cmd(u"IncomeUpdate_20150124"_s);
    cmd.addInput(u"UID"_s, DbType::Int, 0, -1)
        .addInput(u"IDate"_s, DbType::VarChar, 10, r.incomeDate(payer.serverDate))
        .addInput(u"areacode"_s, DbType::VarChar, 3, payer.adscode.left(3))
        .addInput(u"CustomerCode"_s, DbType::VarChar, 4, payer.adscode.right(4))
        .addInput(u"Income"_s, DbType::Float, 0, double(amount))
        .addInput(u"DC"_s, DbType::Float, 0, double(dc))
        .addInput(u"oldIDate"_s, DbType::VarChar, 10, u""_s)
        .addInput(u"oldareacode"_s, DbType::VarChar, 3, u""_s)
        .addInput(u"oldCustomerCode"_s, DbType::VarChar, 4, u""_s)
        .addInput(u"oldIncome"_s, DbType::Float, 0, 0.0)
        .addInput(u"IncomeType"_s, DbType::Int, 0, kOnlineIncome)
        .addInput(u"DataFlag"_s, DbType::Int, 0, 1)
        .addInput(u"SettlementUID"_s, DbType::Int, 0, settlementUid)
        .addInput(u"Doc"_s, DbType::VarChar, 4000, r.docText())
        .addInput(u"PaymentErrorUID"_s, DbType::Int, 0, paymentCheckOf(r))
        .addInput(u"UserID"_s, DbType::VarChar, 250, u""_s)
        .addInput(u"curStatus"_s, DbType::Int, 0, 0);
    db.callProcedure(cmd, c).close();
}

// Collects the first column of every row as text, in the query's order.
QStringList existingUids(DbGateway &db, DbConnection &c, const QString &sql)
{
    QStringList uids;
    DbRecordset rs = db.openQuery(sql, c);
    for (; !rs.eof(); rs.moveNext())
        uids << rs.text(0);
    return uids;
}

QStringList settlementsOf(DbGateway &db, DbConnection &c, const QString &tid)
{
    return existingUids(db, c, u"select uid from acptSettleINFO where ReturnID="_s + sqlQuote(tid) + u" order by uid"_s);
}

} // namespace

PaymentRecorder::PaymentRecorder(DbGateway &db)
    : m_db(db)
{
}

template<typename Body>
PaymentRecorder::Outcome PaymentRecorder::inTransaction(const char *source, Body &&body)
{
    Outcome outcome;
    // A failed open returns the error without closing anything, since nothing was opened.
    if (!m_db.openMainConnection()) {
        outcome.error = DbError(DbErrorNumber::ConnectionFailed, u"데이터베이스 연결 실패!!!"_s,
                                QString::fromLatin1(source), true);
        return outcome;
    }
    DbConnection &c = m_db.mainConnection();
    try {
        c.beginTransaction();
        body(c, outcome);
        c.commitTransaction();
        outcome.ok = true;
    } catch (const DbError &error) {
        // The rollback has its own guard so that a second DbError from a dead connection cannot
        // replace the error being reported.
        try {
            if (c.inTransaction())
                c.rollbackTransaction();
        } catch (const DbError &) {
            // a lost connection has rolled the work back itself
        }
        // Uids gathered before the failure belong to rolled-back rows; clearing them keeps uids
        // empty unless ok.
        outcome.uids.clear();
        outcome.alreadyRecorded = false;
        outcome.error = error;
    }
    // Reached on both success and failure, so the connection is closed exactly once per opened
    // call.
    m_db.closeConnection();
    return outcome;
}

PaymentRecorder::Outcome PaymentRecorder::recordPointPayment(const PaymentPayer &payer,
                                                             const QList<PaymentGridRow> &rows, qint64 fee)
{
    return inTransaction("recordPointPayment", [&](DbConnection &c, Outcome &outcome) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            DbCommand cmd(u"CustomerPointInsert"_s);
            cmd.addInput(u"adscode"_s, DbType::VarChar, 20, payer.adscode)
                .addInput(u"RemovePoint"_s, DbType::Int, 0, rows[i].amount + (i == 0 ? fee : 0))
                .addOutput(u"ReturnUID"_s, DbType::Int);
            m_db.callProcedure(cmd, c).close();
            const QVariant uid = cmd.output(u"ReturnUID"_s);
            if (!uid.isValid())
                throw DbError(DbErrorNumber::InvalidUseOfNull, u"CustomerPointInsert returned no ReturnUID"_s,
                              u"recordPointPayment"_s);
            outcome.uids << QString::number(uid.toInt());
        }
    });
}

PaymentRecorder::Outcome PaymentRecorder::recordOrderPayment(const PaymentPayer &payer, const GatewayResult &result,
                                                             const QList<PaymentGridRow> &rows, qint64 payAmount)
{
    return inTransaction("recordOrderPayment", [&](DbConnection &c, Outcome &outcome) {
        // A settlement already carrying this transaction id means an earlier call committed; its
        // uids are returned as the record and nothing is inserted.
        if (const QStringList done = settlementsOf(m_db, c, result.tid); !done.isEmpty()) {
            outcome.uids = done;
            outcome.alreadyRecorded = true;
            return;
        }
        // rest loses each row's undiscounted amount, e.g. pay amount 16750 after rows of 10000 and
        // 5000 leaves 1750 for a pair of its own.
        qint64 rest = payAmount;
        for (const PaymentGridRow &row : rows) {
            const qint32 uid = settle(m_db, c, result, row.amount, row.dc, row.payAmount());
            income(m_db, c, payer, result, row.payAmount(), row.dc, uid);
            outcome.uids << QString::number(uid);
            rest -= row.amount;
        }
        // Any nonzero rest, including a negative one, gets its own settlement and income.
        if (rest != 0) {  // the delivery fee less the discount
            const qint32 uid = settle(m_db, c, result, rest, 0, rest);
            income(m_db, c, payer, result, rest, 0, uid);
            outcome.uids << QString::number(uid);
        }
    });
}

PaymentRecorder::Outcome PaymentRecorder::recordUserPayment(const PaymentPayer &payer, const GatewayResult &result,
                                                            qint64 amount)
{
    return inTransaction("recordUserPayment", [&](DbConnection &c, Outcome &outcome) {
        if (const QStringList done = settlementsOf(m_db, c, result.tid); !done.isEmpty()) {
            outcome.uids = done;
            outcome.alreadyRecorded = true;
            return;
        }
        // A free payment has no discount, so the settlement and the income both carry the whole
        // amount.
        const qint32 uid = settle(m_db, c, result, amount, 0, amount);
        income(m_db, c, payer, result, amount, 0, uid);
        // Only a positive check uid is updated, and its ReturnUID is overwritten with this
        // settlement's uid.
        if (const qint32 check = paymentCheckOf(result); check > 0)
            m_db.execute(c, u"update chkpaymenterror set ReturnUID="_s + sqlQuote(QString::number(uid))
                                + u" where UID="_s + sqlNumber(check));
        outcome.uids << QString::number(uid);
    });
}

PaymentRecorder::Outcome PaymentRecorder::recordPointCharge(const PaymentPayer &payer, const GatewayResult &result,
                                                            qint64 amount, double addPercent, bool retry)
{
    return inTransaction("recordPointCharge", [&](DbConnection &c, Outcome &outcome) {
        // Without retry the id is not looked up, so a first attempt always inserts.
        if (retry) {
            const QStringList done = existingUids(
                m_db, c, u"select UID from PrePayment where ReturnID="_s + sqlQuote(result.tid) + u" order by UID"_s);
            if (!done.isEmpty()) {
                outcome.uids = done;
                outcome.alreadyRecorded = true;
                return;
            }
        }
        DbCommand cmd(u"PrePaymentInsert"_s);
        cmd.addInput(u"CustomerUID"_s, DbType::Int, 0, payer.UID)
            .addInput(u"Amount"_s, DbType::Int, 0, amount)
            .addInput(u"AddPoint"_s, DbType::Int, 0, UserPaymentRules::chargedPoints(amount, addPercent))
            .addInput(u"ReturnID"_s, DbType::VarChar, 50, result.tid)
            .addInput(u"ReturnInfo1"_s, DbType::VarChar, 100, result.authCode)
            .addInput(u"ReturnInfo2"_s, DbType::VarChar, 100, result.cardOrBank())
            .addInput(u"ReturnInfo3"_s, DbType::VarChar, 100, result.authDateTime)
            .addInput(u"ReturnInfo4"_s, DbType::VarChar, 100, result.cardQuota)
            .addInput(u"ReturnInfo5"_s, DbType::VarChar, 100, result.cardCode)
            .addInput(u"PointFlag"_s, DbType::Int, 0, 0)
            .addInput(u"cDate"_s, DbType::VarChar, 10, u""_s)
            .addInput(u"Flag"_s, DbType::Int, 0, 0);
        // No ReturnUID is read back, so a committed charge returns ok with an empty uid list.
        m_db.callProcedure(cmd, c).close();
    });
}
