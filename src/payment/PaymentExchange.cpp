/*
 * Maps each payment flow to its page addresses, the values written into its start form and the
 * names of the result page's hidden fields, and turns those fields into a GatewayResult.
 * PaymentPoll::decide is called once per poll of the payment window: it finds the result page
 * among the pages given, reads it through resultFromFields and checks the result code, then the
 * transaction id and method, in that order. Across polls, a PaymentPoll keeps only the transaction
 * ids whose unknown method it has already reported. The text helpers build the messages shown for
 * each outcome.
 */
#include "payment/PaymentExchange.h"

#include "core/UserContext.h"
#include "payment/PaymentRules.h"

#include <QUrl>

using namespace Qt::StringLiterals;

bool GatewayResult::isCard() const
{
    // Upper-casing first lets "card", "vCard" and similar spellings count as card payments.
    const QString m = payMethod.toUpper();
    return m == u"CARD" || m == u"VCARD";
}

bool GatewayResult::isBankTransfer() const
{
    return payMethod.toUpper() == u"DIRECTBANK";
}

QString GatewayResult::docText() const
{
    if (isCard())
        return u"카드결제("_s + cardNumber + u')';
    if (isBankTransfer())
        return u"실시간계좌이체("_s + bankCode + u')';
    // Any other method, including an empty one, gives no text.
    return {};
}

QString GatewayResult::cardOrBank() const
{
    // Every method except a bank transfer gives the card number. resultFromFields fills that
    // number only for card payments, so for other methods it stays empty.
    return isBankTransfer() ? bankCode : cardNumber;
}

QString GatewayResult::incomeDate(const QString &fallback) const
{
    // Only the part before the first blank of the trimmed value is used. For example, "12345678
    // 000000" gives "1234-56-78", while "1234567" (seven characters) or any non-digit gives
    // `fallback`.
    const QString date = authDateTime.trimmed().section(u' ', 0, 0);
    if (date.size() != 8)
        return fallback;
    for (const QChar c : date)
        if (!c.isDigit())
            return fallback;
    return date.left(4) + u'-' + date.mid(4, 2) + u'-' + date.mid(6, 2);
}

namespace PaymentExchange {

QString startPath(PaymentFlow flow, qint64 amount)
{
    // The point charge ignores `amount`; the other flows pass it in the query, so 15000 gives
    // "?price=15000".
    if (flow == PaymentFlow::PointCharge)
        return u"/pelm_cart.asp"_s;
    return u"/cart/kivo_paystart.asp?price="_s + QString::number(amount);
}

QString resultPath(PaymentFlow flow)
{
    return flow == PaymentFlow::PointCharge ? u"/cart/pelm_inisecurepay_user.asp"_s : u"/cart/kivo_Secureresult.asp"_s;
}

QString formPath(PaymentFlow flow)
{
    return flow == PaymentFlow::PointCharge ? u"/cart/pelm_user_payment.html"_s : QString();
}

QString busyTitle(PaymentFlow flow, const QString &labCompany)
{
    return flow == PaymentFlow::PointCharge ? labCompany + u"(포인트충전)"_s : u"결제-"_s + labCompany;
}

QList<FormStep> formSteps(PaymentFlow flow, const UserContext &user, qint64 amount)
{
    using K = FormStep::Kind;
    QList<FormStep> steps;
    // Only the user and point charge flows use this id; the order flow writes a fixed oid. The
    // copy keeps user.serverDate unchanged while its dashes are removed.
    const QString orderId = u"-"_s + QString(user.serverDate).remove(u'-');
    switch (flow) {
    case PaymentFlow::Order:
        steps = {{K::Field, u"buyername"_s, user.customerName},
                 {K::Field, u"buyeremail"_s, user.Email},
                 {K::Field, u"buyertel"_s, user.Htel},
                 {K::Field, u"oid"_s, u"tmp_01"_s},
                 {K::Field, u"kivopaymentflag"_s, u"0"_s},
                 {K::Field, u"customeruid"_s, QString::number(user.UID)}};
        break;
    case PaymentFlow::User:
        steps = {{K::Title, QString(), user.LabCompany + u"(사용자결제)"_s},
                 {K::InnerText, u"cname"_s, user.LabCompany + u"  사용자결제"_s}};
        // With no payment code, no "mid" step is written at all.
        if (!user.PaymentCode.isEmpty())
            steps.append({K::Field, u"mid"_s, user.PaymentCode});
        steps += QList<FormStep>{{K::Field, u"buyername"_s, user.customerName},
                                 {K::Field, u"buyeremail"_s, user.Email},
                                 {K::Field, u"buyertel"_s, user.Htel},
                                 {K::Field, u"oid"_s, orderId},
                                 {K::Field, u"kivopaymentflag"_s, u"1"_s},
                                 {K::Field, u"customeruid"_s, QString::number(user.UID)}};
        break;
    case PaymentFlow::PointCharge:
        steps = {{K::Title, QString(), user.LabCompany + u"(포인트충전)"_s},
                 {K::InnerText, u"cname"_s, user.LabCompany + u"  포인트충전"_s}};
        if (!user.PaymentCode.isEmpty())
            steps.append({K::Field, u"mid"_s, user.PaymentCode});
        // Only the point charge writes the price into the form; the order flow carries it in its
        // start address.
        steps += QList<FormStep>{{K::Field, u"goodname"_s, u"인화료"_s},
                                 {K::Field, u"price"_s, QString::number(amount)},
                                 {K::Field, u"buyername"_s, user.customerName},
                                 {K::Field, u"buyeremail"_s, user.Email},
                                 {K::Field, u"buyertel"_s, user.Htel},
                                 {K::Field, u"oid"_s, orderId}};
        break;
    }
    return steps;
}

namespace {
QString prefix(PaymentFlow flow)
{
    return flow == PaymentFlow::PointCharge ? u"pelm_"_s : u"kivo_"_s;
}
}

QString resultCodeField(PaymentFlow flow)
{
    // decide treats the presence of this field as the sign that the result page has finished
    // loading.
    return prefix(flow) + u"resultcode"_s;
}

QStringList resultFieldNames(PaymentFlow flow)
{
    const QString p = prefix(flow);
    QStringList names{p + u"resultcode"_s, p + u"tid"_s,       p + u"paymethod"_s, p + u"cardnumber"_s,
                      p + u"pgauthdatetime"_s, p + u"authcode"_s, p + u"cardquota"_s, p + u"cardcode"_s,
                      p + u"bankcode"_s};
    // The names must cover everything resultFromFields reads. The point charge adds its
    // differently spelled transfer date-time field; the other flows add the check UID.
    if (flow == PaymentFlow::PointCharge)
        names << u"pelm_paguthdatetime"_s;
    else
        names << u"kivo_chkpaymenterroruid"_s;
    return names;
}

GatewayResult resultFromFields(PaymentFlow flow, const QMap<QString, QString> &fields)
{
    const QString p = prefix(flow);
    // A field that is absent reads as an empty string.
    const auto f = [&](const QString &name) { return fields.value(p + name); };
    GatewayResult r;
    r.resultCode = f(u"resultcode"_s);
    r.tid = f(u"tid"_s);
    r.payMethod = f(u"paymethod"_s);
    // Only the current method's fields are read, so the other method's fields stay empty.
    if (r.isCard()) {
        r.cardNumber = f(u"cardnumber"_s);
        r.authDateTime = f(u"pgauthdatetime"_s);
        r.authCode = f(u"authcode"_s);
        r.cardQuota = f(u"cardquota"_s);
        r.cardCode = f(u"cardcode"_s);
    } else if (r.isBankTransfer()) {
        r.bankCode = f(u"bankcode"_s);
        // the point charge page names the transfer's date-time field differently
        r.authDateTime = flow == PaymentFlow::PointCharge ? fields.value(u"pelm_paguthdatetime"_s)
                                                          : f(u"pgauthdatetime"_s);
    }
    if (flow != PaymentFlow::PointCharge)
        r.paymentCheckUid = fields.value(u"kivo_chkpaymenterroruid"_s);
    return r;
}

QString failedText()
{
    return u"결제 실패"_s;
}

QString unknownMethodText(const QString &method)
{
    return method + u"결제 실패"_s;
}

QString successText()
{
    return u"결제 성공"_s;
}

QString takenNotRecordedText(const GatewayResult &result, qint64 amount, bool keptForLater)
{
    QString text = u"결제는 승인되었으나 결제내역을 저장하지 못했습니다."_s + u"\r\n\r\n"_s + u"거래번호: "_s + result.tid
        + u"\r\n"_s + u"결제금액: "_s + PaymentRules::amountText(amount) + u"원\r\n"_s + u"결제수단: "_s
        + result.payMethod + u"\r\n\r\n"_s;
    // The message always gives the tid, the amount and the method. `keptForLater` chooses between
    // saying the record is kept on this computer and asking for the tid to be reported.
    if (keptForLater)
        text += u"결제내역은 이 컴퓨터에 보관되어 다음 결제 또는 로그인 때 한 번만 저장됩니다."_s + u"\r\n"_s
            + u"같은 금액을 다시 결제하지 마세요."_s;
    else
        text += u"결제내역을 보관하지도 못했습니다. 위 거래번호를 관리자에게 알려 주세요."_s;
    return text;
}

} // namespace PaymentExchange

PaymentPoll::PaymentPoll(PaymentFlow flow, QString webBaseUrl)
    : m_flow(flow), m_resultUrl(webBaseUrl + PaymentExchange::resultPath(flow))
{
}

bool PaymentPoll::isResultPage(const QString &url) const
{
    // Both sides drop their query and fragment, so extra parameters on the loaded page do not stop
    // a match.
    const QString page = QUrl(url).toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    return page.compare(QUrl(m_resultUrl).toString(QUrl::RemoveQuery | QUrl::RemoveFragment), Qt::CaseInsensitive)
        == 0;
}

PaymentPoll::Decision PaymentPoll::decide(bool windowOpen, bool formFilled, const QList<PaymentPageState> &pages)
{
    Decision d;
    // A closed window ends the attempt even if the form was never filled.
    if (!windowOpen) {
        d.action = Action::WindowLost;
        return d;
    }
    if (!formFilled)
        return d;
    // the point charge's result may come in any browser window; the others' in the payment window
    const qsizetype considered = m_flow == PaymentFlow::PointCharge ? pages.size() : qMin<qsizetype>(pages.size(), 1);
    const PaymentPageState *page = nullptr;
    for (qsizetype i = 0; i < considered && !page; ++i)
        if (isResultPage(pages[i].url))
            page = &pages[i];
    if (!page)
        return d;

    const QString codeField = PaymentExchange::resultCodeField(m_flow);
    if (!page->fields.contains(codeField))
        return d;  // the page is still loading
    d.result = PaymentExchange::resultFromFields(m_flow, page->fields);
    // A refusal is decided before any check on the tid or method, and it is returned again at each
    // poll while the page shows it.
    if (d.result.resultCode != u"00") {
        d.action = Action::Refused;
        return d;
    }
    const QString p = m_flow == PaymentFlow::PointCharge ? u"pelm_"_s : u"kivo_"_s;
    // An approved page without a tid field or a method is treated as not ready yet, and the poll
    // waits.
    if (!page->fields.contains(p + u"tid"_s) || d.result.payMethod.isEmpty())
        return d;
    if (d.result.isCard() || d.result.isBankTransfer()) {
        d.action = Action::Record;
        return d;
    }
    d.action = Action::UnknownMethod;
    // The first poll that sees an unknown method for a tid tells the customer; the insert after
    // the check makes later polls for the same tid return false.
    d.tell = !m_toldUnknown.contains(d.result.tid);
    m_toldUnknown.insert(d.result.tid);
    return d;
}
