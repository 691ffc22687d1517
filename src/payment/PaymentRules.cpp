/*
 * Holds the payment dialogs' calculations and texts, with no database access. A delivery-method
 * entry carries its code after a run of 100 blanks, and deliveryMethodCode and deliveryMethodName
 * split the entry there again. The fee, label and question functions compute what the dialogs show
 * and ask. UserPaymentRules checks the amounts of free payments and point charges and prices the
 * charges.
 */
#include "payment/PaymentRules.h"

#include "catalog/CatalogMath.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace PaymentRules {

namespace {
// A name holding 100 blanks in a row would be split at the wrong place, since the first match is
// taken.
const QString kCodeSeparator = QString(100, u' ');
const QString kBreak = u"\r\n\r\n"_s;
}

QStringList deliveryMethodEntries()
{
    return {u"택배선불"_s + kCodeSeparator + u'0', u"택배착불"_s + kCodeSeparator + u'1',
            u"직접수령"_s + kCodeSeparator + u'2'};
}

int deliveryMethodCode(const QString &entry)
{
    const qsizetype at = entry.indexOf(kCodeSeparator);
    if (at < 0)
        return -1;
    bool ok = false;
    // Text after the separator that is not a number gives -1, as does an entry without the
    // separator; "택배착불" plus the blanks plus "1" gives 1.
    const int code = entry.mid(at + kCodeSeparator.size()).trimmed().toInt(&ok);
    return ok ? code : -1;
}

QString deliveryMethodName(const QString &entry)
{
    const qsizetype at = entry.indexOf(kCodeSeparator);
    return at < 0 ? entry : entry.left(at);
}

qint64 deliveryFee(int method, qint64 goodsTotal, qint64 freeDeliveryAmount, qint64 deliveryAmount)
{
    // Only the prepaid courier is charged, and a threshold of 0 or less never waives the fee; with
    // threshold 50000, goods of 50000 pay 0.
    if (method != PrepaidCourier)
        return 0;
    if (freeDeliveryAmount > 0 && goodsTotal >= freeDeliveryAmount)
        return 0;
    return deliveryAmount;
}

qint64 openingFee(qint64 goodsTotal, qint64 freeDeliveryAmount, qint64 deliveryAmount)
{
    // Unlike deliveryFee, this ignores the method and treats a threshold of 0 as already met:
    // goods 0 against threshold 0 give no fee.
    return goodsTotal < freeDeliveryAmount ? deliveryAmount : 0;
}

QString freeDeliveryNote(qint64 freeDeliveryAmount)
{
    if (freeDeliveryAmount < 1)
        return {};
    return u"[택배]배송은 주문금액 "_s + QString::number(freeDeliveryAmount) + u"원 이상 무료입니다."_s;
}

QString addressLine(const QString &zip, const QString &addr1, const QString &addr2, const QString &name,
                    const QString &tel)
{
    QString line;
    const auto add = [&line](const QString &value, const QString &separator) {
        const QString v = value.trimmed();
        if (v.isEmpty())
            return;
        if (!line.isEmpty())
            line += separator;
        line += v;
    };
    add(zip, u","_s);
    add(addr1, u","_s);
    // Zip "123", addr1 "A" and addr2 "B" give "123,A B"; with addr1 blank they give "123,B".
    add(addr2, addr1.trimmed().isEmpty() ? u","_s : u" "_s);  // the blank belongs to addr2
    add(name, u","_s);
    add(tel, u","_s);
    return line;
}

QString enteredAddressFeeLabel(const QString &adscode)
{
    return adscode.left(3) == u"600" ? u"5500"_s : u"6000"_s;
}

Labels computeLabels(qint64 total, qint64 discount, qint64 balance, qint64 points, int mustPayment)
{
    Labels l;
    l.amount = total;
    l.discount = discount;
    l.payAmount = total - discount;

    // Prepaid payment is offered only when the credit covers the undiscounted total, e.g. balance
    // -20000 against total 15000 and discount 500 pays 14500 and leaves 5000.
    if (balance < 0) {
        const qint64 credit = -balance;
        l.prepaidCurrent = credit;
        if (credit >= total) {
            l.prepaidToPay = total - discount;
            l.prepaidAfter = credit - total;
            l.prepaidEnabled = true;
            l.orderPartEnabled = false;
            // onlineEnabled is set false only for mustPayment 1, and only when the credit covers
            // the order.
            l.onlineEnabled = mustPayment != 1;
        }
    }

    l.pointCurrent = points;
    // Points pay the whole undiscounted total, and only when they cover it.
    if (total <= points) {
        l.pointToPay = total;
        l.pointAfter = points - total;
        l.pointEnabled = true;
    }
    return l;
}

QString onlinePaymentRefusal(qint64 total, qint64 payAmount)
{
    // The order-total check comes first, so an amount failing both checks gets the order-total
    // message.
    if (payAmount < total)
        return u"결제금액이 주문 금액보다 작습니다."_s;
    if (payAmount < UserPaymentRules::MinimumPayment)
        return u"결제금액이 1000이하 입니다."_s + kBreak + u"1000원 이하는 결제하실 수 없습니다."_s;
    return {};
}

QString onlinePaymentQuestion(qint64 payAmount)
{
    return amountText(payAmount) + u"원이 결제 처리 됩니다."_s + kBreak + u"결제 하시겠습니까?"_s;
}

QString prepaidQuestion(qint64 toPay)
{
    return amountText(toPay) + u"원이 [선입금]으로 결제 처리 됩니다."_s + kBreak + u"결제 하시겠습니까?"_s;
}

QString pointQuestion(qint64 toPay)
{
    return amountText(toPay) + u"원이 [적립금]으로 결제 처리 됩니다."_s + kBreak + u"결제 하시겠습니까?"_s;
}

QString amountText(qint64 amount)
{
    return CatalogMath::thousands(amount);
}

QString rateText(double rate)
{
    return CatalogMath::numberText(rate);
}

} // namespace PaymentRules

namespace UserPaymentRules {

QString paymentRefusal(qint64 amount)
{
    if (amount < MinimumPayment)
        return u"결제금액이 1000이하 입니다.\r\n\r\n1000원 이하는 결제하실 수 없습니다."_s;
    return {};
}

QString chargeRefusal(qint64 amount)
{
    if (amount < ChargeUnit)
        return u"충전금액이 10000이하 입니다.\r\n\r\n10000원 이하는 충전하실 수 없습니다."_s;
    // A charge must be at least one ChargeUnit and a whole multiple of it.
    if (amount % ChargeUnit != 0)
        return u"충전금액은 만원 단위로만 입력 하실수 있습니다."_s;
    return {};
}

qint64 chargedPoints(qint64 amount, double addPercent)
{
    // The bonus is rounded to four decimals before the half-even rounding of amount plus bonus,
    // e.g. 12345 at 3 percent gives bonus 370.35, and 12715.35 rounds to 12715.
    const double bonus = std::round(double(amount) * addPercent / 100.0 * 10000.0) / 10000.0;
    return CatalogMath::roundHalfEven(double(amount) + bonus);
}

} // namespace UserPaymentRules
