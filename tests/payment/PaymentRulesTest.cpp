// The payment rules that need neither a window nor the lab: the order grid and its discount,
// delivery fees, the three payment frames, the amount checks, the exchange's form and result
// fields, the poll decisions, the hand-over as registration consumes it, and the store of
// payments kept for later.
#include "core/UserContext.h"
#include "payment/DeliveryAddress.h"
#include "payment/PaymentExchange.h"
#include "payment/PaymentGrid.h"
#include "payment/PaymentHandOver.h"
#include "payment/PaymentRegistration.h"
#include "payment/PaymentRules.h"
#include "payment/PendingPayments.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Lets googletest print a QString as quoted text in failure messages.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Line = PaymentOrderLine;

// Builds a print line with a code, a catalog name and an amount, and no option value.
Line print(const QString &code, const QString &name, qint64 amount)
{
    return {Line::PrintKind, code, name, QString(), amount};
}
// Builds an option line with a value and an amount, and no code or name.
Line option(const QString &value, qint64 amount)
{
    return {Line::OptionKind, QString(), QString(), value, amount};
}

TEST(PaymentGridRules, NamesAmountsAndTheRunningDiscountOfTheIncludedOrders)
{
    // The first order mixes in lines the grid drops: a print without a code (999), an option
    // without a value (777) and a line of kind 7 (100). Only 3000 + 500 are counted.
    const QList<PaymentOrder> orders{
        {{print(u"P46"_s, u"4x6"_s, 3000), print(QString(), u"unused"_s, 999), option(u"유광"_s, 500),
          option(QString(), 777), {7, u"X"_s, u"x"_s, u"y"_s, 100}}},
        {{option(u"앨범A"_s, 50)}},
        {{option(u"skipped"_s, 1000)}},
        {{print(u"P57"_s, QString(), 25)}},  // a size the catalog does not show keeps its amount
    };
    // The flags {1,1,0,1} include every order but the third; 2 is the discount percent.
    const PaymentGrid grid = buildPaymentGrid(orders, {1, 1, 0, 1}, 2);
    ASSERT_EQ(grid.rows.size(), 3);
    // The name joins the print's catalog name and its option values with '/'.
    EXPECT_EQ(grid.rows[0].product, u"4x6/유광"_s);
    EXPECT_EQ(grid.rows[0].amount, 3500);
    // 3500 × 2% = 70, so the row pays 3500 - 70 = 3430.
    EXPECT_EQ(grid.rows[0].dc, 70);
    EXPECT_EQ(grid.rows[0].payAmount(), 3430);
    EXPECT_EQ(grid.rows[1].product, u"앨범A"_s);
    // 50 × 2% = 1.
    EXPECT_EQ(grid.rows[1].dc, 1);
    // P57 was given no name, so the row's name is empty, but its amount is kept.
    EXPECT_EQ(grid.rows[2].product, u""_s);
    EXPECT_EQ(grid.rows[2].amount, 25);
    EXPECT_EQ(grid.rows[2].dc, 0);  // 0.5 to the even 0
    // 3500 + 50 + 25; the excluded order's 1000 is not counted.
    EXPECT_EQ(grid.goodsTotal, 3575);
    // 70, then 71, then 71.5 made whole to the even 72: the total is not the sum of the shares
    EXPECT_EQ(grid.discountTotal, 72);

    // An empty flag list includes every order, which gives four rows, and a rate of 0 gives no
    // discount.
    const PaymentGrid noRate = buildPaymentGrid(orders, {}, 0);
    EXPECT_EQ(noRate.rows.size(), 4);
    EXPECT_EQ(noRate.discountTotal, 0);
}

TEST(PaymentGridRules, PrintSizeNamesHideSizesNotInUseOnlyWhilePrintsAreOpen)
{
    // Only the last field differs here: P46 carries true and P57 carries false.
    const QList<PrintSpec> specs{{u"P46"_s, u"4x6"_s, 0, false, 4, 6, true}, {u"P57"_s, u"5x7"_s, 0, false, 5, 7, false}};
    // With the third argument true, P57 is hidden; with false, its name shows. An unknown code
    // names nothing either way.
    EXPECT_EQ(paymentSpecName(specs, u"P46"_s, true), u"4x6"_s);
    EXPECT_EQ(paymentSpecName(specs, u"P57"_s, true), u""_s);
    EXPECT_EQ(paymentSpecName(specs, u"P57"_s, false), u"5x7"_s);
    EXPECT_EQ(paymentSpecName(specs, u"P99"_s, false), u""_s);
}

TEST(PaymentDeliveryRules, FeeByMethodGoodsAndFreeDeliveryAmount)
{
    using namespace PaymentRules;
    struct Case {
        int method;
        qint64 goods, free, fee, expected;
    };
    // A prepaid courier charges the fee while goods are below the free amount, and goods equal to
    // it ride free. A free amount of 0 means delivery is never free. The other two methods charge
    // nothing.
    const Case cases[] = {
        {PrepaidCourier, 48000, 50000, 3000, 3000},
        {PrepaidCourier, 50000, 50000, 3000, 0},
        {PrepaidCourier, 90000, 0, 3000, 3000},   // no free delivery at all
        {PrepaidCourier, 0, 0, 4000, 4000},
        {CollectCourier, 1000, 50000, 3000, 0},
        {Pickup, 1000, 50000, 3000, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(deliveryFee(c.method, c.goods, c.free, c.fee), c.expected) << c.method << ' ' << c.goods;
    // choosing the method again changes nothing
    EXPECT_EQ(deliveryFee(PrepaidCourier, 48000, 50000, 3000) + 48000, 51000);
    // The opening fee charges 3000 below the threshold. With no free amount, however, it opens at
    // 0, whereas deliveryFee charges 3000 in that case.
    EXPECT_EQ(openingFee(48000, 50000, 3000), 3000);
    EXPECT_EQ(openingFee(48000, 0, 3000), 0);

    // Each entry is a name, 100 spaces, then the code, and the code equals the entry's index.
    const QStringList entries = deliveryMethodEntries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1], u"택배착불"_s + QString(100, u' ') + u"1"_s);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(deliveryMethodCode(entries[i]), i);
    EXPECT_EQ(deliveryMethodName(entries[2]), u"직접수령"_s);
    // With a single space, the text is not read as an entry and the code is -1.
    EXPECT_EQ(deliveryMethodCode(u"택배선불 0"_s), -1);

    EXPECT_EQ(freeDeliveryNote(50000), u"[택배]배송은 주문금액 50000원 이상 무료입니다."_s);
    // A free amount of 0 produces no note.
    EXPECT_EQ(freeDeliveryNote(0), u""_s);
    // The zip is trimmed, addr1 and addr2 are joined by a space, blank parts are dropped, and the
    // rest are joined by commas.
    EXPECT_EQ(addressLine(u" 06035 "_s, u"서울 강남구"_s, u"2층"_s, u"햇살"_s, u"02-1"_s), u"06035,서울 강남구 2층,햇살,02-1"_s);
    EXPECT_EQ(addressLine(u""_s, u"서울"_s, u" "_s, u"햇살"_s, u""_s), u"서울,햇살"_s);
    // The fee label depends on the adscode.
    EXPECT_EQ(enteredAddressFeeLabel(u"6000031"_s), u"5500"_s);
    EXPECT_EQ(enteredAddressFeeLabel(u"3010018"_s), u"6000"_s);
}

TEST(PaymentLabelRules, PrepaidAndPointFramesFollowBalanceAndTotal)
{
    using namespace PaymentRules;
    // prepaid credit exactly the total: allowed, nothing left; the order part is greyed
    Labels l = computeLabels(51000, 1000, -51000, 0, 0);
    // The arguments are total, discount, balance, points and, as the line below shows, the
    // must-pay flag. A balance of -51000 is a credit of 51000, equal to the total, and the pay
    // amount is 51000 - 1000 = 50000.
    EXPECT_EQ(l.payAmount, 50000);
    EXPECT_TRUE(l.prepaidEnabled);
    EXPECT_EQ(l.prepaidCurrent, 51000);
    EXPECT_EQ(l.prepaidToPay, 50000);
    EXPECT_EQ(l.prepaidAfter, 0);
    EXPECT_FALSE(l.orderPartEnabled);
    EXPECT_TRUE(l.onlineEnabled);
    EXPECT_FALSE(computeLabels(51000, 0, -51000, 0, 1).onlineEnabled);  // must pay: the prepaid balance pays

    // A credit of 20000 is below the 51000 total, so the frame is disabled and both pay and after
    // are 0.
    l = computeLabels(51000, 0, -20000, 0, 1);  // some credit, not enough
    EXPECT_EQ(l.prepaidCurrent, 20000);
    EXPECT_EQ(l.prepaidToPay, 0);
    EXPECT_EQ(l.prepaidAfter, 0);
    EXPECT_FALSE(l.prepaidEnabled);
    EXPECT_TRUE(l.orderPartEnabled);
    EXPECT_TRUE(l.onlineEnabled);

    // A positive balance of 7000 shows no credit at all.
    l = computeLabels(51000, 0, 7000, 0, 0);  // owes money: no credit
    EXPECT_EQ(l.prepaidCurrent, 0);
    EXPECT_FALSE(l.prepaidEnabled);

    // points pay the orders and the fee; the discount does not lower what they remove
    struct Case {
        qint64 total, discount, points;
        bool enabled;
        qint64 toPay, after;
    };
    // The amount to pay in points is the whole total even when there is a discount. 9900 covers
    // 10000 - 200 = 9800 but not the 10000 removed, so points are disabled. 40337 - 10000 = 30337
    // is left after paying.
    const Case cases[] = {
        {10000, 0, 10000, true, 10000, 0},
        {10000, 200, 10000, true, 10000, 0},
        {10000, 200, 9900, false, 0, 0},  // covers T - D but not what is removed
        {10000, 0, 9999, false, 0, 0},
        {10000, 0, 40337, true, 10000, 30337},
    };
    for (const Case &c : cases) {
        l = computeLabels(c.total, c.discount, 0, c.points, 0);
        EXPECT_EQ(l.pointEnabled, c.enabled) << c.points;
        EXPECT_EQ(l.pointCurrent, c.points);
        EXPECT_EQ(l.pointToPay, c.toPay) << c.points;
        EXPECT_EQ(l.pointAfter, c.after) << c.points;
    }
    // The amount is shown with thousands separators.
    EXPECT_EQ(pointQuestion(10000), u"10,000원이 [적립금]으로 결제 처리 됩니다.\r\n\r\n결제 하시겠습니까?"_s);
}

TEST(PaymentLabelRules, OnlinePaymentNeedsTheFullAmountOfAtLeast1000)
{
    using PaymentRules::onlinePaymentRefusal;
    // An entered amount below the order amount is refused, and so is any amount under 1000;
    // exactly 1000 passes.
    EXPECT_EQ(onlinePaymentRefusal(10000, 9800), u"결제금액이 주문 금액보다 작습니다."_s);
    EXPECT_EQ(onlinePaymentRefusal(900, 900), u"결제금액이 1000이하 입니다.\r\n\r\n1000원 이하는 결제하실 수 없습니다."_s);
    EXPECT_EQ(onlinePaymentRefusal(1000, 1000), u""_s);
    EXPECT_EQ(PaymentRules::onlinePaymentQuestion(13000), u"13,000원이 결제 처리 됩니다.\r\n\r\n결제 하시겠습니까?"_s);
}

TEST(UserPaymentRulesTest, AmountChecksAndChargedPoints)
{
    using namespace UserPaymentRules;
    // 999 is refused and 1000 passes.
    EXPECT_NE(paymentRefusal(999), u""_s);
    EXPECT_EQ(paymentRefusal(1000), u""_s);
    // A charge must be at least 10000 and a multiple of 10000: 9000 is too low and 15000 is not a
    // multiple.
    EXPECT_EQ(chargeRefusal(10000), u""_s);
    EXPECT_EQ(chargeRefusal(9000), u"충전금액이 10000이하 입니다.\r\n\r\n10000원 이하는 충전하실 수 없습니다."_s);
    EXPECT_EQ(chargeRefusal(15000), u"충전금액은 만원 단위로만 입력 하실수 있습니다."_s);
    // 50000 + 3% = 51500 and 10000 + 2.5% = 10250. Halves round to even: 0.005% of 10000 is 0.5,
    // which gives 0, and 0.015% is 1.5, which gives 2.
    EXPECT_EQ(chargedPoints(50000, 3), 51500);
    EXPECT_EQ(chargedPoints(50000, 0), 50000);
    EXPECT_EQ(chargedPoints(10000, 2.5), 10250);
    EXPECT_EQ(chargedPoints(10000, 0.005), 10000);  // a bonus of 0.5 goes to the even sum
    EXPECT_EQ(chargedPoints(10000, 0.015), 10002);
}

TEST(PaymentExchangeRules, DocTextAndIncomeDateOfResults)
{
    GatewayResult card;
    // The lower-case "vcard" still counts as a card.
    card.payMethod = u"vcard"_s;
    card.cardNumber = u"94101234****0007"_s;
    card.authDateTime = u"20150124 101010"_s;
    EXPECT_TRUE(card.isCard());
    EXPECT_EQ(card.docText(), u"카드결제(94101234****0007)"_s);
    EXPECT_EQ(card.cardOrBank(), u"94101234****0007"_s);
    // The date comes from the first eight digits of the auth time, not from the fallback given as
    // the argument.
    EXPECT_EQ(card.incomeDate(u"2018-09-03"_s), u"2015-01-24"_s);

    GatewayResult bank;
    bank.payMethod = u"DIRECTBANK"_s;
    bank.bankCode = u"088"_s;
    EXPECT_EQ(bank.docText(), u"실시간계좌이체(088)"_s);
    EXPECT_EQ(bank.cardOrBank(), u"088"_s);
    // Of these four, only the bare 20150124 gives its own date; the seven-digit, empty and dashed
    // forms all give the fallback.
    for (const QString &odd : {u"20150124"_s, u"2015012 1010"_s, u""_s, u"2015-01-24 10:10"_s}) {
        GatewayResult r;
        r.authDateTime = odd;
        EXPECT_EQ(r.incomeDate(u"2018-09-03"_s), odd == u"20150124" ? u"2015-01-24"_s : u"2018-09-03"_s)
            << odd.toStdString();
    }
}

TEST(PaymentExchangeRules, FormStepsOfEachFlowInOrder)
{
    UserContext user;
    user.UID = 8;
    user.customerName = u"꽃담스튜디오"_s;
    user.Email = u"flower@kkotdam.kr"_s;
    user.Htel = u"010-3030-2020"_s;
    user.LabCompany = u"퀼라로 현상소"_s;
    user.serverDate = u"2018-09-03"_s;
    // Writes each step as kind:name=value and joins them with " | ".
    const auto describe = [](const QList<PaymentExchange::FormStep> &steps) {
        QStringList out;
        for (const auto &s : steps)
            out << QString::number(s.kind) + u':' + s.name + u'=' + s.value;
        return out.join(u" | "_s);
    };
    // The order flow sends only kind 2 steps, with oid tmp_01, flag 0 and the customer uid.
    EXPECT_EQ(describe(PaymentExchange::formSteps(PaymentFlow::Order, user, 13000)),
              u"2:buyername=꽃담스튜디오 | 2:buyeremail=flower@kkotdam.kr | 2:buyertel=010-3030-2020 | 2:oid=tmp_01 | "
              u"2:kivopaymentflag=0 | 2:customeruid=8"_s);
    // The user flow opens with steps of kind 0 and 1 that name the lab and the flow. Its oid is
    // "-" followed by serverDate without dashes, and its flag is 1.
    EXPECT_EQ(describe(PaymentExchange::formSteps(PaymentFlow::User, user, 5000)),
              u"0:=퀼라로 현상소(사용자결제) | 1:cname=퀼라로 현상소  사용자결제 | 2:buyername=꽃담스튜디오 | "
              u"2:buyeremail=flower@kkotdam.kr | 2:buyertel=010-3030-2020 | 2:oid=-20180903 | 2:kivopaymentflag=1 | "
              u"2:customeruid=8"_s);
    user.PaymentCode = u"QLR301PAY"_s;
    // The point charge sends mid from PaymentCode, a fixed goodname and the price, and leaves out
    // the flag and customeruid.
    EXPECT_EQ(describe(PaymentExchange::formSteps(PaymentFlow::PointCharge, user, 50000)),
              u"0:=퀼라로 현상소(포인트충전) | 1:cname=퀼라로 현상소  포인트충전 | 2:mid=QLR301PAY | 2:goodname=인화료 | "
              u"2:price=50000 | 2:buyername=꽃담스튜디오 | 2:buyeremail=flower@kkotdam.kr | 2:buyertel=010-3030-2020 | "
              u"2:oid=-20180903"_s);
    // Only the order path carries the price in its query.
    EXPECT_EQ(PaymentExchange::startPath(PaymentFlow::Order, 13000), u"/cart/kivo_paystart.asp?price=13000"_s);
    EXPECT_EQ(PaymentExchange::startPath(PaymentFlow::PointCharge, 50000), u"/pelm_cart.asp"_s);
    // The title's form depends on the flow.
    EXPECT_EQ(PaymentExchange::busyTitle(PaymentFlow::User, user.LabCompany), u"결제-퀼라로 현상소"_s);
    EXPECT_EQ(PaymentExchange::busyTitle(PaymentFlow::PointCharge, user.LabCompany), u"퀼라로 현상소(포인트충전)"_s);
}

QMap<QString, QString> kivoResult(const QString &code, const QString &method)
{
    // A complete result page under kivo_ keys with the given code and method, and check uid 9.
    return {{u"kivo_resultcode"_s, code},         {u"kivo_tid"_s, u"T1"_s},
            {u"kivo_paymethod"_s, method},        {u"kivo_cardnumber"_s, u"9410"_s},
            {u"kivo_pgauthdatetime"_s, u"20180903 101530"_s}, {u"kivo_authcode"_s, u"A1"_s},
            {u"kivo_cardquota"_s, u"00"_s},       {u"kivo_cardcode"_s, u"11"_s},
            {u"kivo_bankcode"_s, u"088"_s},       {u"kivo_chkpaymenterroruid"_s, u"9"_s}};
}

TEST(PaymentPollRules, EachTickDecidesFromTheWindowAndItsResultPage)
{
    const QString base = u"http://127.0.0.1:8080"_s;
    const QString result = base + u"/cart/kivo_Secureresult.asp"_s;
    // The poll keeps state between ticks; the tell flag below depends on it.
    PaymentPoll poll(PaymentFlow::Order, base);
    using A = PaymentPoll::Action;
    // A false first argument gives WindowLost whatever the pages hold.
    EXPECT_EQ(poll.decide(false, true, {}).action, A::WindowLost);
    // A false second argument waits, even when a full result is present.
    EXPECT_EQ(poll.decide(true, false, {{result, kivoResult(u"00"_s, u"CARD"_s)}}).action, A::Wait);
    EXPECT_EQ(poll.decide(true, true, {{base + u"/cart/kivo_gateway.asp"_s, {}}}).action, A::Wait);
    // The result URL without any fields yet still waits.
    EXPECT_EQ(poll.decide(true, true, {{result, {}}}).action, A::Wait);  // still loading
    // Any code other than "00" is refused.
    EXPECT_EQ(poll.decide(true, true, {{result, kivoResult(u"01"_s, u"CARD"_s)}}).action, A::Refused);
    // A successful code with an empty method keeps waiting.
    EXPECT_EQ(poll.decide(true, true, {{result, kivoResult(u"00"_s, u""_s)}}).action, A::Wait);

    // The URL matches regardless of case and query string. VCARD is recorded as a card, and the
    // bank code is dropped even though the page sent 088.
    const auto card = poll.decide(true, true, {{result.toUpper() + u"?x=1"_s, kivoResult(u"00"_s, u"VCARD"_s)}});
    EXPECT_EQ(card.action, A::Record);
    EXPECT_EQ(card.result.authCode, u"A1"_s);
    EXPECT_EQ(card.result.bankCode, u""_s);
    EXPECT_EQ(card.result.paymentCheckUid, u"9"_s);

    // For a bank transfer, the card fields come back empty and the bank code is kept.
    const auto bank = poll.decide(true, true, {{result, kivoResult(u"00"_s, u"DIRECTBANK"_s)}});
    EXPECT_EQ(bank.action, A::Record);
    EXPECT_EQ(bank.result.bankCode, u"088"_s);
    EXPECT_EQ(bank.result.authDateTime, u"20180903 101530"_s);
    for (const QString &empty : {bank.result.authCode, bank.result.cardQuota, bank.result.cardCode, bank.result.cardNumber})
        EXPECT_EQ(empty, u""_s);

    // a method the client cannot record is told once, however often the page is read
    const auto first = poll.decide(true, true, {{result, kivoResult(u"00"_s, u"HPP"_s)}});
    // The first read tells the user, and every later read of the same method stays silent.
    EXPECT_EQ(first.action, A::UnknownMethod);
    EXPECT_TRUE(first.tell);
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_FALSE(poll.decide(true, true, {{result, kivoResult(u"00"_s, u"HPP"_s)}}).tell);
    EXPECT_EQ(PaymentExchange::unknownMethodText(u"HPP"_s), u"HPP결제 실패"_s);

    // only the point charge takes its result from another browser window
    EXPECT_EQ(poll.decide(true, true, {{base + u"/x"_s, {}}, {result, kivoResult(u"00"_s, u"CARD"_s)}}).action, A::Wait);
    PaymentPoll charge(PaymentFlow::PointCharge, base);
    const QMap<QString, QString> pelm{{u"pelm_resultcode"_s, u"00"_s}, {u"pelm_tid"_s, u"T2"_s},
                                      {u"pelm_paymethod"_s, u"DIRECTBANK"_s}, {u"pelm_bankcode"_s, u"020"_s},
                                      {u"pelm_pgauthdatetime"_s, u""_s}, {u"pelm_paguthdatetime"_s, u"20180903 1015"_s}};
    // The point charge finds its result in any window, under pelm_ keys.
    const auto charged = charge.decide(true, true, {{base + u"/x"_s, {}}, {base + u"/cart/pelm_inisecurepay_user.asp"_s, pelm}});
    EXPECT_EQ(charged.action, A::Record);
    // The auth time comes from pelm_paguthdatetime when pelm_pgauthdatetime is empty.
    EXPECT_EQ(charged.result.authDateTime, u"20180903 1015"_s);
}

TEST(PaymentHandOverRules, RegistrationTakesOneRecordPerOrderAndTheFeeOnce)
{
    using namespace PaymentRegistration;
    QString list = u"12,13"_s;
    // takeFirstUid removes the first comma-separated uid from the list and returns it.
    EXPECT_EQ(takeFirstUid(list), u"12"_s);
    EXPECT_EQ(list, u"13"_s);
    EXPECT_EQ(takeFirstUid(list), u"13"_s);
    EXPECT_EQ(list, u""_s);

    PaymentHandOver handOver;
    handOver.SettlementUID = u"12,13"_s;
    handOver.PointUID = u"70"_s;
    handOver.DeliveryAmount = 3000;
    const Booking failed = planOrderPayment(handOver, 10000, 3);
    // Planning leaves the hand-over unchanged, so the next call plans the same first booking.
    Q_UNUSED(failed);  // an attempt that does not commit leaves the hand-over as it was
    const Booking first = planOrderPayment(handOver, 10000, 3);
    // The fee goes onto the first order: 10000 + 3000 = 13000. It earns 10000 × 3% = 300 points.
    EXPECT_EQ(first.deliveryFee, 3000);
    EXPECT_EQ(first.orderTotal, 13000);
    EXPECT_EQ(first.settlementUid, u"12"_s);
    EXPECT_EQ(first.earnedPoints, 300);  // the fee earns none
    EXPECT_EQ(first.pointUid, u"70"_s);
    handOver = first.after;
    const Booking second = planOrderPayment(handOver, 4000, 3);
    // The first booking used up the fee and the point uid; this one takes settlement 13.
    EXPECT_EQ(second.deliveryFee, 0);
    EXPECT_EQ(second.orderTotal, 4000);
    EXPECT_EQ(second.settlementUid, u"13"_s);
    EXPECT_EQ(second.pointUid, u""_s);
    handOver = second.after;
    const Booking third = planOrderPayment(handOver, 2500, 3);
    // With the list empty, there is no settlement and no points are earned.
    EXPECT_EQ(third.settlementUid, u""_s);
    EXPECT_EQ(third.earnedPoints, 0);
    // Builds a default hand-over changed by one lambda.
    const auto with = [](auto set) {
        PaymentHandOver h;
        set(h);
        return h;
    };
    // 250 × 1% = 2.5, which rounds to the even 2.
    EXPECT_EQ(planOrderPayment(with([](PaymentHandOver &h) { h.SettlementUID = u"5"_s; }), 250, 1).earnedPoints,
              2);  // 2.5 to even

    UserContext user;
    user.MustPayment = 1;
    // A must-pay user with an empty hand-over gets the error text, with the given phone number
    // appended.
    EXPECT_EQ(missingPaymentMessage(PaymentHandOver{}, user, u"010-1234-5678"_s),
              u"결제내역 반환에 오류가 발생했습니다.\r\n\r\n----------------------------------\r\n\r\n관리자에게 연락 바랍니다.010-1234-5678"_s);
    // A prepayment or a point use each count as a payment.
    EXPECT_EQ(missingPaymentMessage(with([](PaymentHandOver &h) { h.bPrePayment = true; }), user, QString()), u""_s);
    EXPECT_EQ(missingPaymentMessage(with([](PaymentHandOver &h) { h.PointUID = u"1"_s; }), user, QString()), u""_s);
    user.MustPayment = 0;
    // Without must-pay, nothing is missing.
    EXPECT_EQ(missingPaymentMessage(PaymentHandOver{}, user, QString()), u""_s);

    PaymentHandOver run;
    run.bPaymentCancel = true;
    run.SettlementUID = u"1"_s;
    run.d_Name = u"받는분"_s;
    // Resets the payment state for a new run but keeps the delivery name.
    run.clearForRun();
    EXPECT_FALSE(run.bPaymentCancel);
    EXPECT_EQ(run.SettlementUID, u""_s);
    EXPECT_EQ(run.d_Name, u"받는분"_s);
}

TEST(DeliveryAddressRules, OpeningValuesAndChecksInOrder)
{
    UserContext user;
    user.customerName = u"햇살사진관"_s;
    user.Tel = u"02-1"_s;
    user.zip = u"06035"_s;
    user.Addr1 = u"서울"_s;
    // An empty entered address falls back to the user's own name and address.
    const DeliveryAddress own = DeliveryAddress::opening({}, user);
    EXPECT_EQ(own.name, u"햇살사진관"_s);
    EXPECT_EQ(own.addr1, u"서울"_s);
    const DeliveryAddress entered{u"받는분"_s, u"010"_s, u"63122"_s, u"제주"_s, u"1층"_s};
    EXPECT_EQ(DeliveryAddress::opening(entered, user).name, u"받는분"_s);  // the second opening

    using F = DeliveryAddress::Field;
    struct Case {
        DeliveryAddress address;
        QString message;
        F focus;
    };
    // Checks run in the order name, address, telephone. In the second case the address and the
    // telephone are both empty, yet the address is reported. Blank text counts as empty, and the
    // zip and addr2 are not required.
    const Case cases[] = {
        {{u"   "_s, u"010"_s, u""_s, u"제주"_s, u""_s}, u"받는사람이 입력되지 않았습니다."_s, F::Name},
        {{u"받는분"_s, u""_s, u""_s, u" "_s, u""_s}, u"배송지 주소가 입력되지 않았습니다."_s, F::Addr1},
        {{u"받는분"_s, u""_s, u""_s, u"제주"_s, u""_s}, u"전화번호가 입력되지 않았습니다."_s, F::Tel},
        {{u" 받는분 "_s, u"010"_s, u""_s, u"제주"_s, u""_s}, u""_s, F::None},
    };
    for (const Case &c : cases) {
        const auto refusal = c.address.check();
        EXPECT_EQ(refusal.message, c.message);
        EXPECT_EQ(refusal.focus, c.focus);
    }
}

PendingPayment pending(const QString &tid, qint32 customer)
{
    PendingPayment p;
    p.flow = PaymentFlow::Order;
    p.payer = {customer, u"3010020"_s, u"2018-09-03"_s};
    p.result.resultCode = u"00"_s;
    p.result.tid = tid;
    p.result.payMethod = u"CARD"_s;
    // 2^53 + 1 is the first integer a double cannot hold exactly, so it comes back intact only if
    // the store keeps it as an integer.
    p.amount = 9'007'199'254'740'993;  // beyond a double's whole numbers
    p.rows = {{u"4x6"_s, 6000, 120}, {u"앨범"_s, 4000, 80}};
    p.addPercent = 2.5;
    return p;
}

TEST(PendingPaymentStore, KeepsEachPaymentOnceExactlyAndSetsADamagedFileAside)
{
    QTemporaryDir dir;
    // The sub directory does not exist yet; keep has to create it.
    PendingPayments store(dir.filePath(u"sub/pending.json"_s));
    EXPECT_TRUE(store.all().isEmpty());
    ASSERT_TRUE(store.keep(pending(u"T1"_s, 8)));
    // Keeping the same transaction id twice stores it once.
    ASSERT_TRUE(store.keep(pending(u"T1"_s, 8)));
    ASSERT_TRUE(store.keep(pending(u"T2"_s, 7)));
    ASSERT_EQ(store.all().size(), 2);
    // Filters the kept payments by the payer's UID.
    const QList<PendingPayment> mine = store.of(8);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].amount, 9'007'199'254'740'993);
    ASSERT_EQ(mine[0].rows.size(), 2);
    EXPECT_EQ(mine[0].rows[1].dc, 80);
    EXPECT_EQ(mine[0].addPercent, 2.5);
    EXPECT_EQ(mine[0].payer.adscode, u"3010020"_s);
    // Forgets a payment by its transaction id.
    ASSERT_TRUE(store.forget(u"T1"_s));
    EXPECT_TRUE(store.of(8).isEmpty());
    EXPECT_EQ(store.all().size(), 1);

    QFile file(store.path());
    // Overwrites the store with text that is not JSON.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{ not json");
    file.close();
    // Keeping still succeeds. The damaged file is set aside as pending.json.damaged-*, and the new
    // file holds only T3, so T2 no longer appears.
    ASSERT_TRUE(store.keep(pending(u"T3"_s, 8)));
    EXPECT_EQ(store.all().size(), 1);
    EXPECT_EQ(QDir(dir.filePath(u"sub"_s)).entryList({u"pending.json.damaged-*"_s}, QDir::Files).size(), 1);
}

} // namespace
