#pragma once

#include <QString>
#include <QStringList>

struct UserContext;

// The rules of the order payment dialog that need no window: delivery methods and fee, the
// amounts of its three payment frames, and its texts.
namespace PaymentRules {

enum DeliveryMethod { PrepaidCourier = 0, CollectCourier = 1, Pickup = 2 };

// The list entries: the name, 100 blanks and the code ("택배선불" … "0").
QStringList deliveryMethodEntries();
// The code after the 100 blanks of an entry; -1 when there is none.
int deliveryMethodCode(const QString &entry);
// The visible part of an entry.
QString deliveryMethodName(const QString &entry);

// The fee of a delivery method: the prepaid courier charges the lab's fee unless the goods
// reach a free-delivery amount above 0; the other methods charge nothing.
qint64 deliveryFee(int method, qint64 goodsTotal, qint64 freeDeliveryAmount, qint64 deliveryAmount);
// The fee the dialog opens with, before a method is chosen: the lab's fee while the goods are
// below the free-delivery amount.
qint64 openingFee(qint64 goodsTotal, qint64 freeDeliveryAmount, qint64 deliveryAmount);

// "[택배]배송은 주문금액 50000원 이상 무료입니다."; empty (note hidden) below 1.
QString freeDeliveryNote(qint64 freeDeliveryAmount);
// "zip,addr1 addr2,name,tel": values trimmed, an empty one left out with its separator.
QString addressLine(const QString &zip, const QString &addr1, const QString &addr2, const QString &name,
                    const QString &tel);
// The fee label shown once a delivery address was entered: "5500" in area 600, else "6000".
QString enteredAddressFeeLabel(const QString &adscode);

// What the three payment frames show for the total T (goods and fee) and the discount D.
struct Labels
{
    qint64 amount = 0;        // "금액:" T
    qint64 discount = 0;      // "DC(rate%):" D
    qint64 payAmount = 0;     // "결제금액:" T - D
    bool orderPartEnabled = true;

    qint64 prepaidCurrent = 0;  // "현재 선입금:"
    qint64 prepaidToPay = 0;    // "결제할 금액:"
    qint64 prepaidAfter = 0;    // "결제후 선입금:"
    bool prepaidEnabled = false;
    bool onlineEnabled = true;

    qint64 pointCurrent = 0;    // "현재 적립금:"
    qint64 pointToPay = 0;      // "결제할 적립금:"
    qint64 pointAfter = 0;      // "결제후 적립금:"
    bool pointEnabled = false;
};

// `balance` is the customer's open amount (negative: prepaid credit), `points` the point
// balance. The point payment removes the order amounts and the fee (T) from the points, so
// the frame shows T and allows it only when the points cover T.
Labels computeLabels(qint64 total, qint64 discount, qint64 balance, qint64 points, int mustPayment);

// Why "결제하기" may not pay online; empty when it may.
QString onlinePaymentRefusal(qint64 total, qint64 payAmount);
// The online payment's question, the prepaid and the point payment's questions.
QString onlinePaymentQuestion(qint64 payAmount);
QString prepaidQuestion(qint64 toPay);
QString pointQuestion(qint64 toPay);

// "1,234,567"
QString amountText(qint64 amount);
// "2", "2.5": the discount rate as the captions show it.
QString rateText(double rate);

} // namespace PaymentRules

// The free payment and the point charge: their amount checks and the points a charge credits.
namespace UserPaymentRules {

constexpr qint64 MinimumPayment = 1000;
constexpr qint64 ChargeUnit = 10000;

// Why the amount cannot be paid; empty when it can (1000 itself can).
QString paymentRefusal(qint64 amount);
// Why the amount cannot be charged; empty when it can.
QString chargeRefusal(qint64 amount);
// The points a charge credits: amount + amount x percent / 100, the bonus kept to four
// decimals and the sum made whole (halves to even).
qint64 chargedPoints(qint64 amount, double addPercent);

} // namespace UserPaymentRules
