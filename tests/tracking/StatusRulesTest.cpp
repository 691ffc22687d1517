// The status of an order in the status list and the print partner's codes and replies.
#include "tracking/BriscoService.h"
#include "tracking/StatusRules.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace StatusRules;

namespace {

// The registration time; labRow writes it as text into endDate, and the quick-cancel window is
// measured from it.
const QDateTime kRegistered(QDate(2018, 9, 3), QTime(9, 4, 0));

// A lab-made order row: AUID 101, not shipped (outDate holds the unshipped text), of the given
// kind, registered at kRegistered.
StatusRow labRow(const QString &kind)
{
    StatusRow row;
    row.AUID = 101;
    row.outDate = u"미출고"_s;
    row.orderType = kind;
    row.endDate = u"2018-09-03 09:04:00"_s;
    return row;
}

// A partner order row. A productAUID of "0" is treated in the cases as not yet forwarded, and a
// nonzero one such as 88150 as forwarded.
StatusRow partnerRow(const QString &company, const QString &productAUID = u"0"_s)
{
    StatusRow row = labRow(u"앨범"_s);
    row.productCompanyName = company;
    row.productAUID = productAUID;
    return row;
}

// By default now is one minute after registration. quickCancelKinds lists the kinds that get the
// time-limited cancel window instead of the usual rules.
Context context(const QDateTime &now = kRegistered.addSecs(60), bool cancelledView = false)
{
    Context c;
    c.now = now;
    c.cancelledView = cancelledView;
    c.quickCancelKinds = {u"출력"_s, u"E-출력"_s, u"기타상품"_s};
    return c;
}

// One table case: the rows of one order, the context, the expected status text, whether the status
// is actionable (drawn blue), and the expected delivery number, empty by default.
struct StatusCase
{
    const char *name;
    QList<StatusRow> rows;
    Context context;
    QString status;
    bool blue;
    QString deliveryNo = {};
};

} // namespace

TEST(StatusRules, OrderStatusFromItsRows)
{
    StatusRow printed = labRow(u"앨범"_s);
    printed.bprint = 1;
    StatusRow sending = printed;
    sending.deliveryNo = u"612345680011"_s;
    StatusRow started = labRow(u"앨범"_s);
    started.acptTypeCode = 1;
    StatusRow shipped = partnerRow(u"Brisco"_s);
    shipped.outDate = u"2018-09-05"_s;
    StatusRow forwarded = partnerRow(u"Zentra"_s, u"88150"_s);
    StatusRow partnerStarted = partnerRow(u"Corvel"_s);
    partnerStarted.bprint1 = 1;
    StatusRow packing = partnerRow(u"Brisco"_s);
    packing.deliveryNo = u"38012345699"_s;
    StatusRow unreadable = labRow(u"출력"_s);
    unreadable.endDate = u"어제"_s;

    // partnerStatuses maps an AUID to the text the partner gave. That is a status text, N/A for an
    // order unknown to the partner, or an error text it sent back.
    Context briscoAnswers = context();
    briscoAnswers.partnerStatuses = {{101, u"파일접수"_s}};
    Context packed = context();
    packed.partnerStatuses = {{101, getBriscoStatusStr(u"A5"_s)}};
    Context unknown = context();
    unknown.partnerStatuses = {{101, u"N/A"_s}};
    Context errorText = context();
    errorText.partnerStatuses = {{101, u"등록되지 않은 사이트 코드입니다."_s}};
    Context cancelledUnknown = unknown;
    cancelledUnknown.cancelledView = true;

    // Window bounds: 9 * 60 + 59 = 599 seconds after registration still gives 취소가능, and 600
    // seconds no longer does. A now 300 seconds before registration also counts as inside the
    // window.
    const StatusCase cases[] = {
        // the quick-cancel window of lab-made orders: 9 whole minutes after registration
        {"quick-cancel, just registered", {labRow(u"출력"_s)}, context(kRegistered), u"취소가능"_s, true},
        {"quick-cancel, 9 minutes", {labRow(u"출력"_s)}, context(kRegistered.addSecs(9 * 60)), u"취소가능"_s, true},
        {"quick-cancel, 9 minutes 59", {labRow(u"출력"_s)}, context(kRegistered.addSecs(9 * 60 + 59)), u"취소가능"_s, true},
        {"quick-cancel, 10 minutes", {labRow(u"출력"_s)}, context(kRegistered.addSecs(10 * 60)), u"작업중"_s, false},
        {"quick-cancel, 12 minutes", {labRow(u"기타상품"_s)}, context(kRegistered.addSecs(12 * 60)), u"작업중"_s, false},
        {"quick-cancel, clock behind the lab", {labRow(u"출력"_s)}, context(kRegistered.addSecs(-300)), u"취소가능"_s, true},
        {"quick-cancel, unreadable registration", {unreadable}, context(), u"작업중"_s, false},
        // quick-cancel groups keep their window in the list of cancelled orders
        {"quick-cancel, cancelled list", {labRow(u"출력"_s)}, context(kRegistered, true), u"취소가능"_s, true},
        // other lab-made orders
        {"lab order, not started", {labRow(u"앨범"_s)}, context(), u"취소가능"_s, true},
        {"lab order, cancelled list", {labRow(u"앨범"_s)}, context(kRegistered, true), u"사용자취소"_s, false},
        {"lab order, work started", {started}, context(), u"작업중"_s, false},
        {"lab order, printing", {printed}, context(), u"작업중"_s, false},
        {"lab order, parcel sent", {sending}, context(), u"배송중"_s, true, u"612345680011"_s},
        // partner production services
        {"partner, not forwarded", {partnerRow(u"Zentra"_s)}, context(), u"취소가능"_s, true},
        {"partner, not forwarded, cancelled list", {partnerRow(u"Zentra"_s)}, context(kRegistered, true),
         u"사용자취소"_s, false},
        {"partner, forwarded", {forwarded}, context(), u"작업중"_s, false},
        {"partner, started", {partnerStarted}, context(), u"작업중"_s, false},
        // the print partner: its own status decides while it is early
        {"Brisco, files received", {partnerRow(u"Brisco"_s)}, briscoAnswers, u"취소가능"_s, true},
        {"Brisco, unknown to Brisco", {partnerRow(u"Brisco"_s)}, unknown, u"취소가능"_s, true},
        {"Brisco, unknown, cancelled list", {partnerRow(u"Brisco"_s)}, cancelledUnknown, u"사용자취소"_s, false},
        {"Brisco, A5 is packing", {partnerRow(u"Brisco"_s)}, packed, u"작업중"_s, false},
        {"Brisco, A5 with a parcel", {packing}, packed, u"배송중"_s, true, u"38012345699"_s},
        {"Brisco, error text", {partnerRow(u"Brisco"_s)}, errorText, u"작업중"_s, false},
        {"Brisco, not answered", {partnerRow(u"Brisco"_s)}, context(), u"작업중"_s, false},
        // shipped wins over everything the rows say
        {"shipped over files received", {shipped}, briscoAnswers, u"출고완료"_s, true},
        // the last row of an order stands
        {"last row stands", {partnerRow(u"Zentra"_s), forwarded}, context(), u"작업중"_s, false},
        {"last row stands, other way", {forwarded, partnerRow(u"Corvel"_s)}, context(), u"취소가능"_s, true},
    };
    // SCOPED_TRACE adds the case name to any failure reported inside this loop.
    for (const StatusCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Status status = orderStatus(c.rows, c.context);
        EXPECT_EQ(status.text, c.status);
        EXPECT_EQ(status.actionable, c.blue);
        EXPECT_EQ(status.deliveryNo, c.deliveryNo);
        // Actionable statuses are drawn blue (0, 0, 255) and all others black. Cancelled orders
        // get red from their own function.
        EXPECT_EQ(statusColour(status), c.blue ? QColor(0, 0, 255) : QColor(0, 0, 0));
    }
    EXPECT_EQ(cancelledOrderColour(), QColor(255, 0, 0));
}

TEST(StatusRules, ListColumnsOfAnOrder)
{
    StatusRow row = labRow(u"출력"_s);
    // With delivery unset the delivery column is empty, whatever the name and address fields hold.
    EXPECT_EQ(deliveryInfo(row), QString());
    row.delivery = true;
    row.orderName = u"햇살사진관"_s;
    row.orderTel = u"02-3445-1018"_s;
    row.orderAddr1 = u"서울특별시 강남구 가로수길 45"_s;
    row.orderAddr2 = u"2층"_s;
    // The format is [name(tel)] addr1 addr2.
    EXPECT_EQ(deliveryInfo(row), u"[햇살사진관(02-3445-1018)] 서울특별시 강남구 가로수길 45 2층"_s);
    row.processDate = u"2018-09-03"_s;
    row.processTime = u"14:05:00"_s;
    // Date and time are joined as MM-dd HH:mm, so the year and seconds are dropped.
    EXPECT_EQ(lastProcessText(row), u"09-03 14:05"_s);

    // a and b share AUID 101 and differ only in company, while c has AUID 100. Grouping is by
    // AUID, so the first group holds a and b and the second holds c.
    StatusRow a = labRow(u"출력"_s), b = a, c = a;
    b.productCompanyName = u"Zentra"_s;
    c.AUID = 100;
    const auto orders = groupByOrder({a, b, c});
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0].size(), 2);
    EXPECT_EQ(orders[1].first().AUID, 100);
}

TEST(StatusRules, BriscoCodes)
{
    // The lookup is exact: the lowercase a0 and the empty code both give N/A.
    const std::pair<const char16_t *, const char16_t *> statuses[] = {
        {u"A9", u"입금미확인"}, {u"A0", u"주문접수"}, {u"A6", u"파일전송"}, {u"A7", u"파일접수"},
        {u"A1", u"생산접수"},   {u"A3", u"인쇄중"},   {u"A4", u"후가공"},   {u"A5", u"포장"},
        {u"A8", u"납품"},       {u"A2", u"완료"},     {u"", u"N/A"},        {u"a0", u"N/A"},
    };
    for (const auto &[code, text] : statuses)
        EXPECT_EQ(getBriscoStatusStr(QString::fromUtf16(code)), QString::fromUtf16(text));
    // Each cancel process code gets its own prefixed text. XXXX has a distinct error text, and an
    // unlisted code such as 9999 falls back to the prefixed N/A.
    const std::pair<const char16_t *, const char16_t *> cancels[] = {
        {u"XXXX", u"(Brisco)취소처리 오류"},
        {u"0000", u"(Brisco)처리완료"},
        {u"0011", u"(Brisco)주문 내역을 찾을 수 없습니다."},
        {u"0012", u"(Brisco)주문을 취소할 수 없는 상태입니다."},
        {u"0013", u"(Brisco)주문 취소 처리 중 오류가 발생하였습니다."},
        {u"9999", u"(Brisco)N/A"},
    };
    for (const auto &[code, text] : cancels)
        EXPECT_EQ(getBriscoCancelStatusStr(QString::fromUtf16(code)), QString::fromUtf16(text));
    // N/A lets the status list offer the cancel, but takes no cancel request
    EXPECT_TRUE(isEarlyBriscoStatus(u"N/A"_s, true));
    EXPECT_FALSE(isEarlyBriscoStatus(u"N/A"_s, false));
    // A later status such as 포장 is not early even in the status-list use.
    EXPECT_FALSE(isEarlyBriscoStatus(u"포장"_s, true));
}

TEST(StatusRules, BriscoReplies)
{
    // The JSON object is found inside the HTML page even with line breaks inside it. OrderID is
    // ignored, and status A5 maps to its text.
    const QByteArray page = "<HTML>\r\n<HEAD></HEAD>\r\n<BODY>\r\n{\"OrderID\":\"7\",\r\n\"status\":\"A5\"}\r\n</BODY>\r\n</HTML>";
    EXPECT_EQ(BriscoService::statusFromReply(false, 200, page), u"포장"_s);
    // A null status and a missing status both mean N/A.
    EXPECT_EQ(BriscoService::statusFromReply(false, 200, "<BODY>{\"status\":null}</BODY>"), u"N/A"_s);
    EXPECT_EQ(BriscoService::statusFromReply(false, 200, "<BODY>{\"OrderID\":\"7\"}</BODY>"), u"N/A"_s);
    // a reply that holds no JSON object is no answer: the order is not made cancellable by it
    EXPECT_EQ(BriscoService::statusFromReply(false, 200, "<BODY>점검중</BODY>"), QString());
    // A network error (first argument true) gives an empty string, the same no-answer value as a
    // reply without JSON.
    EXPECT_EQ(BriscoService::statusFromReply(true, 0, {}), QString());
    QStringEncoder cp949("windows-949");
    const QByteArray error = cp949(u"등록되지 않은 사이트 코드입니다."_s);
    // A non-200 reply is decoded from windows-949 and returned as the status itself. orderStatus
    // treats such a text as not early, as the error-text case above shows.
    EXPECT_EQ(BriscoService::statusFromReply(false, 403, error), u"등록되지 않은 사이트 코드입니다."_s);

    // The arguments are the network error flag, its text, the HTTP status and the body. On 200 the
    // process code is read from the JSON in the page, even when the closing HTML tag is missing.
    const BriscoService::CancelReply done =
        BriscoService::cancelFromReply(false, {}, 200, "<HTML>\r\n<BODY>\r\n{\"process\":\"0012\"}\r\n</BODY>");
    EXPECT_FALSE(done.error);
    EXPECT_EQ(done.process, u"0012"_s);
    // A non-200 reply is an error whose text is the decoded body.
    const BriscoService::CancelReply refused = BriscoService::cancelFromReply(false, {}, 403, error);
    EXPECT_TRUE(refused.error);
    EXPECT_EQ(refused.text, u"등록되지 않은 사이트 코드입니다."_s);
    // A network failure is an error carrying the network's own message text.
    const BriscoService::CancelReply failed = BriscoService::cancelFromReply(true, u"Connection refused"_s, 0, {});
    EXPECT_TRUE(failed.error);
    EXPECT_EQ(failed.text, u"Connection refused"_s);

    // The site code is percent-encoded in both the status URL and the cancel body, so the space in
    // QLR 01 becomes %20. The cancel body here ends with OrderType=0.
    const BriscoService service(u"partner.example:8080"_s, u"QLR 01"_s);
    EXPECT_EQ(service.statusUrl(123).toEncoded(),
              QByteArray("http://partner.example:8080/order_result/order_result_w2b_check.php?SITE=QLR%2001&OrderID=123"));
    EXPECT_EQ(service.cancelBody(123), QByteArray("SITE=QLR%2001&OrderID=123&OrderType=0"));
}
