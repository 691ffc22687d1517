#pragma once

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The work and delivery status of an order in the status list, and the print partner
// Brisco's status and cancel codes. Pure rules: the partner's answers and the clock come in.
namespace StatusRules {

inline constexpr auto Cancellable = u"취소가능";
inline constexpr auto Working = u"작업중";
inline constexpr auto InDelivery = u"배송중";
inline constexpr auto Shipped = u"출고완료";
inline constexpr auto UserCancelled = u"사용자취소";
inline constexpr auto NotShipped = u"미출고";   // OutDate of an order not shipped yet
inline constexpr auto Brisco = u"Brisco";       // the print partner's company name as stored
inline constexpr auto PartnerB = u"Zentra";     // partner production service B; any other is A

// Orders of the quick-cancel product groups made by the lab may be cancelled only while at
// most this many whole minutes have passed since their registration.
inline constexpr int QuickCancelMinutes = 9;

// One result row of the status search (several rows of one order, one per partner post).
struct StatusRow
{
    qint32 AUID = 0;
    QString outDate;           // "미출고" until shipped
    QString sendDate;
    QString userMemo;          // as stored (encoded)
    QString item;
    QString estimateDate;
    QString orderType;
    QString doc;
    QString acptDate;
    bool delivery = false;
    QString orderName, orderTel, orderAddr1, orderAddr2;
    QString processDate, processTime;
    QString productCompanyName;
    qint32 bprint = 0;
    qint32 bprint1 = 0;
    qint32 acptTypeCode = 0;
    QString productAUID;       // the partner's order number; read as a number
    QString deliveryNo;
    QString endDate;           // registration time, "yyyy-mm-dd hh:mi:ss"
};

struct Status
{
    QString text;
    bool actionable = false;   // the user can act on it: drawn blue
    QString deliveryNo;        // kept for "배송중"

    bool operator==(const Status &) const = default;
};

// What the rules need besides the rows. partnerStatuses holds the answer of Brisco's status
// service per order (getBriscoStatusStr of its code, its error text, or empty when it could
// not be asked); an order missing from it counts as not answered.
struct Context
{
    bool cancelledView = false;        // "주문취소조회" ticked
    QSet<QString> quickCancelKinds;    // product groups of the employee lists 8001 and 8002
    QDateTime now;                     // the computer's clock
    QHash<qint32, QString> partnerStatuses;
};

// Brisco's status codes and cancel codes as the user reads them.
QString getBriscoStatusStr(const QString &code);
QString getBriscoCancelStatusStr(const QString &code);
// Statuses before production at Brisco, when an order may still be cancelled there; "N/A"
// (an order Brisco does not know) only counts when `withUnknown`.
bool isEarlyBriscoStatus(const QString &status, bool withUnknown);

// Whole minutes from `from` to `to` (negative when `to` is earlier).
qint64 wholeMinutesPassed(const QDateTime &from, const QDateTime &to);
// "yyyy-mm-dd hh:mi:ss" (or a date alone) in local time; invalid when unreadable.
QDateTime parseLabDateTime(const QString &text);
// A lab-made order of a quick-cancel group whose window has closed. An unreadable
// registration time counts as closed: the order is not offered for cancelling.
bool quickCancelClosed(const QString &orderType, const QString &endDate, const Context &context);

// The status of one result row, and of an order from all its rows (the last row's result
// stands; a shipped order is "출고완료" whatever its rows say).
Status rowStatus(const StatusRow &row, const Context &context);
Status orderStatus(const QList<StatusRow> &rows, const Context &context);
Status deliveryRule(const QString &deliveryNo);

// Blue for statuses the user can act on, black otherwise; the order number is red in the
// list of cancelled orders.
QColor statusColour(const Status &status);
inline QColor cancelledOrderColour() { return QColor(255, 0, 0); }

// "[name(tel)] addr1 addr2" when the order is delivered, else empty.
QString deliveryInfo(const StatusRow &row);
// The last processing time: the last five characters of the date, a blank, the first five of
// the time ("09-03 14:05"); empty without a stamped step.
QString lastProcessText(const StatusRow &row);

// Groups adjacent rows of one order (same AUID), keeping their order.
QList<QList<StatusRow>> groupByOrder(const QList<StatusRow> &rows);

} // namespace StatusRules
