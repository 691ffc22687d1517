/*
 * Turns search rows and partner answers into the status shown per order, and maps the partner's
 * status and cancel codes to readable text. groupByOrder cuts the result into orders, orderStatus
 * runs rowStatus over each order's rows, and rowStatus picks its rule by the row's production
 * company; the clock and partner answers arrive in Context.
 */
#include "tracking/StatusRules.h"

using namespace Qt::StringLiterals;

namespace StatusRules {

QString getBriscoStatusStr(const QString &code)
{
    static const QHash<QString, QString> texts = {
        {u"A9"_s, u"입금미확인"_s}, {u"A0"_s, u"주문접수"_s}, {u"A6"_s, u"파일전송"_s}, {u"A7"_s, u"파일접수"_s},
        {u"A1"_s, u"생산접수"_s},   {u"A3"_s, u"인쇄중"_s},   {u"A4"_s, u"후가공"_s},   {u"A5"_s, u"포장"_s},
        {u"A8"_s, u"납품"_s},       {u"A2"_s, u"완료"_s},
    };
    // A code not in the table reads as N/A, which isEarlyBriscoStatus counts as early when asked
    // to.
    return texts.value(code, u"N/A"_s);
}

QString getBriscoCancelStatusStr(const QString &code)
{
    static const QHash<QString, QString> texts = {
        {u"XXXX"_s, u"(Brisco)취소처리 오류"_s},
        {u"0000"_s, u"(Brisco)처리완료"_s},
        {u"0011"_s, u"(Brisco)주문 내역을 찾을 수 없습니다."_s},
        {u"0012"_s, u"(Brisco)주문을 취소할 수 없는 상태입니다."_s},
        {u"0013"_s, u"(Brisco)주문 취소 처리 중 오류가 발생하였습니다."_s},
    };
    return texts.value(code, u"(Brisco)N/A"_s);
}

bool isEarlyBriscoStatus(const QString &status, bool withUnknown)
{
    static const QSet<QString> early = {u"입금미확인"_s, u"주문접수"_s, u"파일전송"_s, u"파일접수"_s};
    // An empty answer, for an order the partner could not be asked about, is never early, so such
    // an order falls to the delivery rule.
    return early.contains(status) || (withUnknown && status == u"N/A");
}

qint64 wholeMinutesPassed(const QDateTime &from, const QDateTime &to)
{
    // secsTo divided by 60 truncates toward zero: 599 seconds give 9, and 59 seconds in the past
    // give 0, not -1.
    return from.secsTo(to) / 60;
}

QDateTime parseLabDateTime(const QString &text)
{
    const QString t = text.trimmed();
    // Only the first 19 characters are read, so trailing fractions of a second are ignored;
    // failing that, the first 10 give a date at midnight, and an unreadable date leaves the result
    // invalid.
    QDateTime when = QDateTime::fromString(t.left(19), u"yyyy-MM-dd HH:mm:ss"_s);
    if (!when.isValid())
        when = QDateTime(QDate::fromString(t.left(10), u"yyyy-MM-dd"_s), QTime(0, 0));
    return when;
}

bool quickCancelClosed(const QString &orderType, const QString &endDate, const Context &context)
{
    if (!context.quickCancelKinds.contains(orderType))
        return false;
    const QDateTime registered = parseLabDateTime(endDate);
    if (!registered.isValid())
        return true;
    // Strictly greater: at 9 whole minutes the order may still be cancelled, at 10 it may not.
    return wholeMinutesPassed(registered, context.now) > QuickCancelMinutes;
}

Status deliveryRule(const QString &deliveryNo)
{
    if (deliveryNo.trimmed().isEmpty())
        return {QString::fromUtf16(Working), false, {}};
    return {QString::fromUtf16(InDelivery), true, deliveryNo};
}

static Status cancellableOrCancelled(const Context &context)
{
    if (context.cancelledView)
        return {QString::fromUtf16(UserCancelled), false, {}};
    return {QString::fromUtf16(Cancellable), true, {}};
}

Status rowStatus(const StatusRow &row, const Context &context)
{
    const QString company = row.productCompanyName.trimmed();
    // Three cases by company: the partner, the lab itself (an empty name), and any other
    // production company.
    if (company == QStringView(Brisco)) {
        // an order Brisco could not be asked about follows the delivery rule
        const QString partner = context.partnerStatuses.value(row.AUID);
        if (isEarlyBriscoStatus(partner, true))
            return cancellableOrCancelled(context);
        return deliveryRule(row.deliveryNo);
    }
    if (company.isEmpty()) {
        // For quick-cancel groups neither the print flag nor the cancelled view matters; only the
        // time window decides.
        if (context.quickCancelKinds.contains(row.orderType)) {
            if (quickCancelClosed(row.orderType, row.endDate, context))
                return {QString::fromUtf16(Working), false, {}};
            return {QString::fromUtf16(Cancellable), true, {}};
        }
        if (row.bprint != 0)
            return deliveryRule(row.deliveryNo);
        if (context.cancelledView)
            return {QString::fromUtf16(UserCancelled), false, {}};
        // An accept type code of 1 is shown as in work and never offered for cancelling.
        if (row.acptTypeCode == 1)
            return {QString::fromUtf16(Working), false, {}};
        return {QString::fromUtf16(Cancellable), true, {}};
    }
    // Another company's order with a partner order number above 0, or with bprint1 set, follows
    // the delivery rule; a non-numeric productAUID reads as 0.
    if (row.productAUID.trimmed().toLongLong() > 0 || row.bprint1 != 0)
        return deliveryRule(row.deliveryNo);
    return cancellableOrCancelled(context);
}

Status orderStatus(const QList<StatusRow> &rows, const Context &context)
{
    Status status;
    // Each row overwrites the result, so the last row's status stands; no rows leave a default
    // Status with empty text.
    for (const StatusRow &row : rows)
        status = rowStatus(row, context);
    // Only the first row's OutDate decides shipping, and any trimmed value other than NotShipped,
    // an empty one included, makes the order Shipped.
    if (!rows.isEmpty() && rows.first().outDate.trimmed() != QStringView(NotShipped))
        status = {QString::fromUtf16(Shipped), true, {}};
    return status;
}

QColor statusColour(const Status &status)
{
    return status.actionable ? QColor(0, 0, 255) : QColor(0, 0, 0);
}

QString deliveryInfo(const StatusRow &row)
{
    if (!row.delivery)
        return {};
    return u'[' + row.orderName + u'(' + row.orderTel + u")] "_s + row.orderAddr1 + u' ' + row.orderAddr2;
}

QString lastProcessText(const StatusRow &row)
{
    if (row.processDate.isEmpty() && row.processTime.isEmpty())
        return {};
    // A row with only one of the two stamps still gives text, with the other side empty around the
    // blank.
    return row.processDate.right(5) + u' ' + row.processTime.left(5);
}

QList<QList<StatusRow>> groupByOrder(const QList<StatusRow> &rows)
{
    QList<QList<StatusRow>> orders;
    for (const StatusRow &row : rows) {
        // Only adjacent rows join: rows of AUID 5, 7, 5 give three groups, not two.
        if (orders.isEmpty() || orders.last().first().AUID != row.AUID)
            orders.append(QList<StatusRow>());
        orders.last().append(row);
    }
    return orders;
}

} // namespace StatusRules
