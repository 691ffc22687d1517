#pragma once

#include "db/DbError.h"
#include "payment/PaymentExchange.h"
#include "payment/PaymentGrid.h"

#include <QStringList>

#include <optional>

class DbGateway;
struct UserContext;

// Who pays: the customer fields the payment records carry.
struct PaymentPayer
{
    qint32 UID = 0;
    QString adscode;     // area code (3) + customer code (4)
    QString serverDate;  // the income date when the gateway's date cannot be read

    static PaymentPayer of(const UserContext &user);
};

// The payment records in the lab database, each in one transaction of its own on the main
// connection: all of a payment's rows or none. Nothing is shown: the caller tells the user
// (a failure's DbError goes to DbGateway::reportError).
//
// An online payment is recorded once per transaction id: a settlement already carrying the id
// is taken as the record (alreadyRecorded), so a retry can never book a payment twice.
class PaymentRecorder
{
public:
    struct Outcome
    {
        bool ok = false;               // committed, or found recorded before
        bool alreadyRecorded = false;
        QStringList uids;              // the ReturnUID values, in order; empty unless ok
        std::optional<DbError> error;  // why nothing was recorded
    };

    explicit PaymentRecorder(DbGateway &db);

    // The orders paid with points: "CustomerPointInsert" once per grid row, removing the row's
    // amount, on the first row plus the fee. uids: the point-use records.
    Outcome recordPointPayment(const PaymentPayer &payer, const QList<PaymentGridRow> &rows, qint64 fee);

    // The orders paid online: a settlement and an income per grid row and, when the pay amount
    // is more than the rows (the fee), one pair for the rest. uids: the settlements.
    Outcome recordOrderPayment(const PaymentPayer &payer, const GatewayResult &result,
                               const QList<PaymentGridRow> &rows, qint64 payAmount);

    // A free payment: one settlement and its income; the payment-check row learns the settlement.
    Outcome recordUserPayment(const PaymentPayer &payer, const GatewayResult &result, qint64 amount);

    // Points bought: "PrePaymentInsert" crediting chargedPoints(amount, addPercent). With
    // `retry` (a payment kept from an earlier failure) a charge already carrying the transaction
    // id is taken as the record.
    Outcome recordPointCharge(const PaymentPayer &payer, const GatewayResult &result, qint64 amount,
                              double addPercent, bool retry);

private:
    template<typename Body>
    Outcome inTransaction(const char *source, Body &&body);

    DbGateway &m_db;
};
