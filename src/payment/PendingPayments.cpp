/*
 * Keeps payments the gateway approved but the database did not record in one JSON array file, and
 * records them later. toJson and fromJson map each payment to one object; keep and forget first
 * move a damaged file aside, then read the whole list, change it and write it back whole.
 * settlePendingPayments replays one customer's kept payments through PaymentRecorder with retry
 * set, forgetting each as soon as it is recorded and stopping at the first failure.
 * settleKeptPayments runs that on the default store, shows each recorded payment through the
 * Prompter and reports a failure through the DbGateway.
 */
#include "payment/PendingPayments.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "payment/PaymentRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// flowName and flowOf must stay in step: the written name is all fromJson has to restore the flow.
// A renamed case makes older entries unreadable, and the next keep or forget rewrites the file
// without them.
QString flowName(PaymentFlow flow)
{
    switch (flow) {
    case PaymentFlow::Order: return u"order"_s;
    case PaymentFlow::User: return u"user"_s;
    case PaymentFlow::PointCharge: return u"pointCharge"_s;
    }
    // Reached only for a value outside the three cases; the empty name then makes fromJson drop
    // the entry.
    return {};
}

std::optional<PaymentFlow> flowOf(const QString &name)
{
    for (PaymentFlow flow : {PaymentFlow::Order, PaymentFlow::User, PaymentFlow::PointCharge})
        if (flowName(flow) == name)
            return flow;
    return std::nullopt;
}

// Amounts travel as text: a JSON number is a double and whole won must stay exact.
QJsonObject toJson(const PendingPayment &p)
{
    const GatewayResult &r = p.result;
    QJsonArray rows;
    for (const PaymentGridRow &row : p.rows)
        rows.append(QJsonObject{{u"product"_s, row.product},
                                {u"amount"_s, QString::number(row.amount)},
                                {u"dc"_s, QString::number(row.dc)}});
    return QJsonObject{
        {u"flow"_s, flowName(p.flow)},
        {u"customerUid"_s, QString::number(p.payer.UID)},
        {u"adscode"_s, p.payer.adscode},
        {u"serverDate"_s, p.payer.serverDate},
        {u"resultCode"_s, r.resultCode},
        {u"tid"_s, r.tid},
        {u"payMethod"_s, r.payMethod},
        {u"cardNumber"_s, r.cardNumber},
        {u"authDateTime"_s, r.authDateTime},
        {u"authCode"_s, r.authCode},
        {u"cardQuota"_s, r.cardQuota},
        {u"cardCode"_s, r.cardCode},
        {u"bankCode"_s, r.bankCode},
        {u"paymentCheckUid"_s, r.paymentCheckUid},
        {u"amount"_s, QString::number(p.amount)},
        {u"rows"_s, rows},
        {u"addPercent"_s, QString::number(p.addPercent, 'g', 17)},
        {u"takenAt"_s, p.takenAt},
    };
}

// An entry with an unknown flow or no tid is dropped, because the tid is the key that keep and
// forget match on. Any other absent member reads as empty text or 0, since an absent value
// converts to "" and "" converts to 0.
std::optional<PendingPayment> fromJson(const QJsonObject &o)
{
    const std::optional<PaymentFlow> flow = flowOf(o.value(u"flow"_s).toString());
    const QString tid = o.value(u"tid"_s).toString();
    if (!flow || tid.isEmpty())
        return std::nullopt;
    PendingPayment p;
    p.flow = *flow;
    p.payer.UID = o.value(u"customerUid"_s).toString().toInt();
    p.payer.adscode = o.value(u"adscode"_s).toString();
    p.payer.serverDate = o.value(u"serverDate"_s).toString();
    GatewayResult &r = p.result;
    r.resultCode = o.value(u"resultCode"_s).toString();
    r.tid = tid;
    r.payMethod = o.value(u"payMethod"_s).toString();
    r.cardNumber = o.value(u"cardNumber"_s).toString();
    r.authDateTime = o.value(u"authDateTime"_s).toString();
    r.authCode = o.value(u"authCode"_s).toString();
    r.cardQuota = o.value(u"cardQuota"_s).toString();
    r.cardCode = o.value(u"cardCode"_s).toString();
    r.bankCode = o.value(u"bankCode"_s).toString();
    r.paymentCheckUid = o.value(u"paymentCheckUid"_s).toString();
    p.amount = o.value(u"amount"_s).toString().toLongLong();
    // A missing "rows" member reads as an empty array, so the payment comes back with no grid
    // rows.
    for (const QJsonValue &v : o.value(u"rows"_s).toArray()) {
        const QJsonObject row = v.toObject();
        p.rows.append({row.value(u"product"_s).toString(), row.value(u"amount"_s).toString().toLongLong(),
                       row.value(u"dc"_s).toString().toLongLong()});
    }
    p.addPercent = o.value(u"addPercent"_s).toString().toDouble();
    p.takenAt = o.value(u"takenAt"_s).toString();
    return p;
}

} // namespace

QString PendingPayments::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/' + QString::fromUtf16(FileName);
}

PendingPayments::PendingPayments(QString path)
    : m_path(std::move(path))
{
}

QList<PendingPayment> PendingPayments::all() const
{
    // Damage is ignored here: a file that does not parse, or whose top level is not an array,
    // reads as an empty list.
    return read(nullptr);
}

// A missing or unopenable file is not damage and gives an empty list. Only a parse error or a
// non-array top level sets *damaged. Entries that fromJson rejects are skipped without marking
// damage.
QList<PendingPayment> PendingPayments::read(bool *damaged) const
{
    if (damaged)
        *damaged = false;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        if (damaged)
            *damaged = true;
        return {};
    }
    QList<PendingPayment> payments;
    for (const QJsonValue &v : document.array())
        if (const auto p = fromJson(v.toObject()))
            payments.append(*p);
    return payments;
}

// A file that cannot be read is put aside, never overwritten: it may hold payments.
bool PendingPayments::setAsideIfDamaged() const
{
    // Returns true when there is nothing to move. Otherwise the file is renamed to its path plus
    // ".damaged-" and a millisecond timestamp, so repeated set-asides get distinct names. When the
    // rename fails, keep and forget return false before writing, and the damaged file stays in
    // place.
    bool damaged = false;
    read(&damaged);
    if (!damaged)
        return true;
    const QString aside = m_path + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyyMMddHHmmsszzz"_s);
    return QFile::rename(m_path, aside);
}

QList<PendingPayment> PendingPayments::of(qint32 customerUid) const
{
    QList<PendingPayment> mine;
    for (const PendingPayment &p : all())
        if (p.payer.UID == customerUid)
            mine.append(p);
    return mine;
}

// A tid already in the file returns true without writing, so the first stored copy of a payment
// wins even if a later copy differs.
bool PendingPayments::keep(const PendingPayment &payment)
{
    if (!setAsideIfDamaged())
        return false;
    // After the set-aside the file is either valid or absent, so all() reads exactly what write
    // will replace.
    QList<PendingPayment> payments = all();
    for (const PendingPayment &p : std::as_const(payments))
        if (p.result.tid == payment.result.tid)
            return true;
    payments.append(payment);
    return write(payments);
}

// Returns true without touching the file when no entry has the tid.
bool PendingPayments::forget(const QString &tid)
{
    if (!setAsideIfDamaged())
        return false;
    QList<PendingPayment> payments = all();
    const qsizetype removed = payments.removeIf([&](const PendingPayment &p) { return p.result.tid == tid; });
    return removed == 0 || write(payments);
}

// An empty list with no file creates no file; an empty list over an existing file writes "[]".
// QSaveFile writes to a temporary file and commit replaces the old one, so a failed write leaves
// the previous contents whole.
bool PendingPayments::write(const QList<PendingPayment> &payments) const
{
    if (payments.isEmpty() && !QFile::exists(m_path))
        return true;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QJsonArray array;
    for (const PendingPayment &p : payments)
        array.append(toJson(p));
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(array).toJson());
    return file.commit();
}

// Order and User return from the switch; any other value, PointCharge included, is recorded as a
// point charge. Only the point charge is given the retry flag.
PaymentRecorder::Outcome recordPayment(PaymentRecorder &recorder, const PendingPayment &p, bool retry)
{
    switch (p.flow) {
    case PaymentFlow::Order:
        return recorder.recordOrderPayment(p.payer, p.result, p.rows, p.amount);
    case PaymentFlow::User:
        return recorder.recordUserPayment(p.payer, p.result, p.amount);
    case PaymentFlow::PointCharge:
        break;
    }
    return recorder.recordPointCharge(p.payer, p.result, p.amount, p.addPercent, retry);
}

// Works on a snapshot taken at the start. stillKept counts the failed payment and every one after
// it: with 3 kept and a failure at i = 1, stillKept is 2. The result of forget is not checked, so
// a tid that stays in the file is offered again at the next settlement.
PendingSettlement settlePendingPayments(PendingPayments &store, PaymentRecorder &recorder, qint32 customerUid)
{
    PendingSettlement settlement;
    const QList<PendingPayment> kept = store.of(customerUid);
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const PendingPayment &p = kept[i];
        const PaymentRecorder::Outcome outcome = recordPayment(recorder, p, true);
        if (!outcome.ok) {
            settlement.error = outcome.error;
            settlement.stillKept = int(kept.size() - i);
            return settlement;
        }
        store.forget(p.result.tid);
        settlement.recorded.append(p);
    }
    return settlement;
}

// Returns before creating a recorder when the customer has nothing kept. It shows one message per
// recorded payment, then reports the stopping error once, if there is one.
void settleKeptPayments(DbGateway &db, Prompter &prompter, const UserContext &user)
{
    PendingPayments store;
    if (store.of(user.UID).isEmpty())
        return;
    PaymentRecorder recorder(db);
    const PendingSettlement settlement = settlePendingPayments(store, recorder, user.UID);
    for (const PendingPayment &p : settlement.recorded)
        prompter.information(QString(), PaymentExchange::pendingRecordedText(p));
    if (settlement.error)
        db.reportError(*settlement.error);
}

namespace PaymentExchange {

// Lines are separated with "\r\n"; the amount gets thousands separators from amountText, e.g.
// 55000 shows as "55,000원".
QString pendingRecordedText(const PendingPayment &payment)
{
    return u"이전에 승인되었으나 저장되지 않았던 결제를 저장했습니다."_s + u"\r\n\r\n"_s + u"거래번호: "_s
        + payment.result.tid + u"\r\n"_s + u"결제금액: "_s + PaymentRules::amountText(payment.amount) + u"원\r\n"_s
        + u"결제수단: "_s + payment.result.payMethod;
}

} // namespace PaymentExchange
