#pragma once

#include "payment/PaymentExchange.h"
#include "payment/PaymentGrid.h"
#include "payment/PaymentRecorder.h"

#include <QList>
#include <QString>

#include <optional>

// A payment the gateway took whose record in the lab database failed: everything needed to
// record it later, exactly as it would have been recorded then.
struct PendingPayment
{
    PaymentFlow flow = PaymentFlow::Order;
    PaymentPayer payer;
    GatewayResult result;
    qint64 amount = 0;                 // what was charged (the order payment's pay amount)
    QList<PaymentGridRow> rows;        // order payments: the grid the payment covered
    double addPercent = 0;             // point charges: the bonus percentage of the day
    QString takenAt;                   // local time, for the user's information
};

// The payments taken but not yet recorded, kept in one file of the per-user data folder that is
// rewritten whole at every change. Keyed by the transaction id: keeping the same payment twice
// keeps it once.
class PendingPayments
{
public:
    static constexpr auto FileName = u"pending-payments.json";

    // The file in the per-user data folder.
    static QString defaultPath();
    explicit PendingPayments(QString path = defaultPath());

    QList<PendingPayment> all() const;
    QList<PendingPayment> of(qint32 customerUid) const;
    // False when the file could not be written.
    bool keep(const PendingPayment &payment);
    bool forget(const QString &tid);

    const QString &path() const { return m_path; }

private:
    QList<PendingPayment> read(bool *damaged) const;
    bool setAsideIfDamaged() const;
    bool write(const QList<PendingPayment> &payments) const;

    QString m_path;
};

// Records the payment as its flow does (a retry also finds a point charge recorded before).
PaymentRecorder::Outcome recordPayment(PaymentRecorder &recorder, const PendingPayment &payment, bool retry);

// Records the customer's kept payments, each once (a record found under its transaction id
// counts as recorded), and forgets each as soon as it is recorded. Stops at the first failure.
struct PendingSettlement
{
    QList<PendingPayment> recorded;
    std::optional<DbError> error;   // the failure that stopped it; the rest stay kept
    int stillKept = 0;
};
PendingSettlement settlePendingPayments(PendingPayments &store, PaymentRecorder &recorder, qint32 customerUid);

class DbGateway;
class Prompter;
struct UserContext;
// At a payment dialog's opening and after a login: records the customer's kept payments from
// the default store and tells what was recorded; a failure is reported and the rest stay kept.
void settleKeptPayments(DbGateway &db, Prompter &prompter, const UserContext &user);

namespace PaymentExchange {
// "이전에 승인된 결제를 저장했습니다." with the payment's transaction id, amount and method.
QString pendingRecordedText(const PendingPayment &payment);
}
