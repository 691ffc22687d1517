/*
 * Maps view keys to a static table of captions, icons and kinds, and turns a key into an Opening.
 * Lookup scans the table in order, so the first entry with a matching key wins. open() adds two
 * things: the order-entry guard, and for the report keys a shared name and a report kind read from
 * the key.
 */
#include "app/ViewTable.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "core/ViewIconIndex.h"

using namespace Qt::StringLiterals;

namespace ViewTable {

namespace {

constexpr auto OrderEntryKey = u"frmAcceptNew_new";
constexpr auto ReportKeyPrefix = u"frmRptDayList";

} // namespace

// Built once on the first call; the returned reference stays valid for the rest of the run.
const QList<Entry> &entries()
{
    // The two payment dialogs carry their own caption and icon.
    static const QList<Entry> table = {
        {u"frmAcceptNew_new"_s, u"주문접수"_s, ViewIcons::Order, Kind::Child},
        {u"frmStatusView"_s, u"주문진행상태"_s, ViewIcons::Status, Kind::Child},
        {u"frmTransactionView"_s, u"거래내역 조회"_s, ViewIcons::Transactions, Kind::Child},
        {u"frmPointView"_s, u"포인트거래내역 조회"_s, ViewIcons::Points, Kind::Child},
        {u"frmDown"_s, u"다운로드"_s, ViewIcons::Download, Kind::Child},
        {u"frmDownFile"_s, u"포맷 다운로드"_s, ViewIcons::Download, Kind::Child},
        {u"frmRptDayList0"_s, u"날짜별집계(명세서)"_s, ViewIcons::Reports, Kind::Modal},
        {u"frmRptDayList1"_s, u"규격별집계(업체합계)"_s, ViewIcons::Reports, Kind::Modal},
        {u"frmCompany"_s, u"업체정보"_s, ViewIcons::Company, Kind::Modal},
        {u"frmUserPayment"_s, u"사용자결제"_s, ViewIcons::Payment, Kind::Modal},
        {u"frmUserPrePayment"_s, u"포인트충전"_s, ViewIcons::Payment, Kind::Modal},
        {u"frmWebNotice"_s, u"공지사항"_s, ViewIcons::Notice, Kind::Modal},
        {u"frmPasswdChange"_s, u"비밀번호 변경"_s, ViewIcons::Password, Kind::Modal},
        {u"frmConfig"_s, u"환경설정"_s, ViewIcons::Settings, Kind::Modal},
    };
    return table;
}

std::optional<Entry> find(const QString &key)
{
    for (const Entry &entry : entries())
        if (entry.key == key)
            return entry;
    return std::nullopt;
}

std::optional<Opening> open(const QString &key, const std::function<bool()> &orderGuard)
{
    const std::optional<Entry> entry = find(key);
    if (!entry)
        return std::nullopt;
    // The guard runs only for the order entry key and only when one is given, so an empty guard
    // lets that view open.
    if (key == QStringView(OrderEntryKey) && orderGuard && !orderGuard())
        return std::nullopt;
    Opening opening{*entry, key, std::nullopt};
    // Only keys found in the table reach this point, so only the two report entries take this
    // branch.
    if (key.startsWith(QStringView(ReportKeyPrefix))) {
        opening.meName = QString::fromUtf16(ReportKeyPrefix);
        // The last character gives the report kind: "frmRptDayList1" gives 1, and "frmRptDayList0"
        // gives 0.
        opening.rptType = key.right(1).toInt();
    }
    return opening;
}

std::optional<QString> chargePoints(const UserContext &user, Prompter &prompter)
{
    // Any nonzero UsedPoint allows the charge; only zero shows the refusal.
    if (user.UsedPoint != 0)
        return u"frmUserPrePayment"_s;
    prompter.information(QString(), u"이 기능은 사용하실 수 없습니다."_s);
    return std::nullopt;
}

} // namespace ViewTable
