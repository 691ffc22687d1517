#pragma once

#include "payment/PaymentHandOver.h"

#include <QString>

class DbConnection;
class DbGateway;
struct UserContext;

// The registration side of the payment hand-over: what each registered order books of the
// payment the dialog collected. The transmission run calls these; see PaymentHandOver.h.

namespace PaymentRegistration {

// The first element of a comma list, taken off the list ("12,13" gives "12" and leaves "13";
// "12" gives "12" and leaves "").
QString takeFirstUid(QString &list);

// What one registration attempt books, planned from the hand-over before the attempt.
struct Booking
{
    qint64 lineSum = 0;         // S: the order's option lines
    qint64 deliveryFee = 0;     // booked as a "배송비" line when not 0
    qint64 orderTotal = 0;      // T = S + the fee
    bool prepaid = false;       // paid from the prepaid balance
    QString settlementUid;      // the online settlement this order takes; empty for none
    qint64 earnedPoints = 0;    // points an online payment earns (the fee earns none)
    int earnedPercent = 0;
    QString pointUid;           // the point-use record this order takes; empty for none
    PaymentHandOver after;      // the hand-over once this attempt has committed
};

Booking planOrderPayment(const PaymentHandOver &handOver, qint64 lineSum, int paymentAddPointPercent);

// Books the plan for the order `auid` inside the caller's open transaction on `connection`,
// after the order's own lines and "CreateProcessNo": the fee line (its CategoryA is that of
// the order's first option line), the prepayment or the settlement with its earned points, and
// the point use. Throws DbError; the caller rolls back and keeps its hand-over unchanged. After
// the commit the caller takes `booking.after` as its hand-over.
void bookOrderPayment(DbGateway &db, DbConnection &connection, const Booking &booking, qint32 auid,
                      const QString &firstCategoryA, const UserContext &user);

// After the order's commit, on a connection of the caller's: adds the order to the online
// payment's payment-check row. Does nothing without one. Throws DbError.
void linkPaymentCheck(DbGateway &db, DbConnection &connection, const QString &chkPaymentErrorUID, qint32 auid);

// A run that stops hands the records no order took back to the lab ("CancelOrderAtError"):
// point uses come back, settlements stay as prepaid credit. Returns what that did for the user
// ("포인트결제가 취소 되었습니다." and/or "결제하신 금액은 선입금으로 처리 되었습니다."); empty when there
// were none. Throws DbError.
QString cancelUnusedPaymentRecords(DbGateway &db, DbConnection &connection, const PaymentHandOver &handOver);

// The refusal of a customer who must pay first and whose dialog returned no payment (neither
// settlement nor point use nor prepayment); empty when the run may send.
QString missingPaymentMessage(const PaymentHandOver &handOver, const UserContext &user,
                              const QString &administratorContact);

} // namespace PaymentRegistration
