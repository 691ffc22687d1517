#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

struct UserContext;

// The online payment on the lab's payment pages: which page each flow opens, what the client
// writes into its form, which hidden fields of the result page it reads and what a poll of the
// payment window decides. The window itself is driven by OnlinePaymentWindow.

enum class PaymentFlow {
    Order,        // the orders of a transmission (frmPayment)
    User,         // a free payment against the open balance (frmUserPayment)
    PointCharge,  // points bought (frmUserPrePayment)
};

// The outcome of a payment as the result page gives it.
struct GatewayResult
{
    QString resultCode;        // "00" = approved
    QString tid;               // the transaction id; a payment is recorded once per tid
    QString payMethod;         // "CARD", "VCARD", "DIRECTBANK" (any case)
    QString cardNumber;
    QString authDateTime;      // "yyyymmdd hhmmss"
    QString authCode;
    QString cardQuota;         // instalment months
    QString cardCode;
    QString bankCode;
    QString paymentCheckUid;   // chkpaymenterror UID; order and user payments only

    bool isCard() const;
    bool isBankTransfer() const;
    // "카드결제(card number)" or "실시간계좌이체(bank code)"
    QString docText() const;
    // The card number or the bank code: what the records keep as ReturnInfo2.
    QString cardOrBank() const;
    // yyyy-mm-dd from the date part (before the first blank) of the authorisation date-time;
    // `fallback` when that is not a date of eight digits.
    QString incomeDate(const QString &fallback) const;
};

namespace PaymentExchange {

// The start address below the web base, and the address of the page whose fields give the result.
QString startPath(PaymentFlow flow, qint64 amount);
QString resultPath(PaymentFlow flow);
// The point charge's form page, reached from its start address; empty for the other flows.
QString formPath(PaymentFlow flow);
// The title of a page that is taking a payment: while a browser window shows it, the dialog of
// the flow refuses to close.
QString busyTitle(PaymentFlow flow, const QString &labCompany);

// One thing to write into the start page, in order.
struct FormStep
{
    enum Kind { Title, InnerText, Field };
    Kind kind = Field;
    QString name;   // element id (InnerText) or name (Field)
    QString value;
};
QList<FormStep> formSteps(PaymentFlow flow, const UserContext &user, qint64 amount);

// The names of the result page's hidden fields the client reads.
QString resultCodeField(PaymentFlow flow);
QStringList resultFieldNames(PaymentFlow flow);
// The result from the fields read (a missing field reads as empty).
GatewayResult resultFromFields(PaymentFlow flow, const QMap<QString, QString> &fields);

// "결제 실패" for a refused payment; the method + "결제 실패" for one that cannot be recorded.
QString failedText();
QString unknownMethodText(const QString &method);
QString successText();
// The plain statement for a payment the gateway took while its record failed.
QString takenNotRecordedText(const GatewayResult &result, qint64 amount, bool keptForLater);

} // namespace PaymentExchange

// What one page of the payment (a browser window) shows at a poll.
struct PaymentPageState
{
    QString url;
    QMap<QString, QString> fields;   // the result fields the page has, by name
};

// One poll of the payment window: what the client does next.
class PaymentPoll
{
public:
    enum class Action {
        Wait,           // nothing to do yet; poll again
        WindowLost,     // the payment window is gone: the attempt ends quietly
        Refused,        // the result code is not "00"
        UnknownMethod,  // approved with a method the client cannot record; told once per payment
        Record,         // record `result`
    };
    struct Decision
    {
        Action action = Action::Wait;
        GatewayResult result;
        bool tell = false;  // UnknownMethod: show the message this time
    };

    PaymentPoll(PaymentFlow flow, QString webBaseUrl);

    // `windowOpen`: the payment window still exists; `formFilled`: the start form was filled;
    // `pages`: the payment window first, then (point charge) every other browser window.
    Decision decide(bool windowOpen, bool formFilled, const QList<PaymentPageState> &pages);
    // True when `url` is the flow's result page (compared ignoring case, without query).
    bool isResultPage(const QString &url) const;

private:
    PaymentFlow m_flow;
    QString m_resultUrl;
    QSet<QString> m_toldUnknown;  // transaction ids whose method was reported
};
