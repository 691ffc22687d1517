// The transaction and point ledgers: the rules on rows of their own, and the demo studio's
// history in the seeded lab, whose balances must agree with the lab's own balance functions.
#include "../integration/LabGatewayFixture.h"
#include "../integration/LabUsers.h"
#include "PdfTools.h"

#include "ledger/PointLedger.h"
#include "ledger/TransactionLedger.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using TransactionLedger::Entry;
using TransactionLedger::GridRow;

namespace {

// caption or date | order | kind name | qty | amount | payment | DC | balance
QString describe(const GridRow &row)
{
    // Picks cells 0, 2 and 6 to 11 in the order of the header comment, leaving out cells 1, 3 to 5
    // and 12 onward.
    const QStringList &c = row.cells;
    return QStringList{c[0], c[2], c[6], c[7], c[8], c[9], c[10], c[11]}.join(u" | "_s);
}

QStringList describe(const QList<GridRow> &rows)
{
    QStringList out;
    for (const GridRow &row : rows)
        out << describe(row);
    return out;
}

// Builds a one-piece order line of type 출력. kind is the code kindName maps (0 정상, 1 서비스, 3 반품). A
// delivery amount counts toward the subtotal and the balance, but not toward the line's shown
// amount.
Entry order(const QString &day, const QString &auid, int kind, qint64 amount, qint64 dc = 0, qint64 delivery = 0)
{
    Entry e;
    e.outDate = day;
    e.auid = auid;
    e.orderType = u"출력"_s;
    e.kind = kind;
    e.qty = 1;
    e.amount = amount;
    e.deliveryAmount = delivery;
    e.dc = dc;
    return e;
}

// A payment line: auid "zzzz" is how payment rows show in the grid, and settleAmount, like dc,
// lowers the balance.
Entry payment(const QString &day, qint64 amount, qint64 dc = 0)
{
    Entry e;
    e.outDate = day;
    e.auid = u"zzzz"_s;
    e.orderType = u"결제"_s;
    e.qty = 1;
    e.settleAmount = amount;
    e.dc = dc;
    return e;
}

} // namespace

TEST(TransactionLedgerRules, GroupsSubtotalsAndBalances)
{
    const QString from = u"2024-05-01"_s, to = u"2024-05-31"_s;
    // Worked "two days" case: carried 1,000; the order's 10,000 plus 4,000 delivery less 500 DC
    // gives 14,500; the payment's 8,000 plus its 200 DC gives 6,300; the next day's 2,000 gives
    // 8,300. The day subtotal's orders are 14,000 and its DC is 700.
    struct Case
    {
        const char *name;
        QList<Entry> entries;
        qint64 carried;
        QStringList rows;
        qint64 ordersSum;
        qint64 dcSum;
        qint64 balance;
    } cases[] = {
        {"nothing, nothing carried", {}, 0, {u"2024-05-01~2024-05-31 합계 |  |  | 0 | 0 | 0 | 0 | 0"_s}, 0, 0, 0},
        {"nothing, something carried", {}, 5000,
         {u"전월이월 |  |  |  |  |  |  | 5,000"_s, u"2024-05-01~2024-05-31 합계 |  |  | 0 | 0 | 0 | 0 | 5,000"_s},
         0, 0, 5000},
        // a return shows its amount but lowers the balance and the sales; its quantity still counts
        {"return", {order(u"2024-05-02"_s, u"7"_s, 3, 10000)}, 0,
         {u"2024-05-02 | 7 | 반품 | 1 | 10,000 |  | 0 | -10,000"_s, u"2024-05-02 소계 |  |  | 1 | -10,000 | 0 | 0 | -10,000"_s,
          u"2024-05-01~2024-05-31 합계 |  |  | 1 | -10,000 | 0 | 0 | -10,000"_s},
         -10000, 0, -10000},
        // a service line moves nothing, but its DC is still summed
        {"service", {order(u"2024-05-02"_s, u"8"_s, 1, 3000, 300)}, 0,
         {u"2024-05-02 | 8 | 서비스 | 1 | 3,000 |  | 300 | 0"_s, u"2024-05-02 소계 |  |  | 1 | 0 | 0 | 300 | 0"_s,
          u"2024-05-01~2024-05-31 합계 |  |  | 1 | 0 | 0 | 300 | 0"_s},
         0, 0, 0},
        // D1, D1, D2: two lines and a subtotal, one line and a subtotal, the total
        {"two days", {order(u"2024-05-02"_s, u"1"_s, 0, 10000, 500, 4000), payment(u"2024-05-02"_s, 8000, 200),
                      order(u"2024-05-03"_s, u"2"_s, 0, 2000)},
         1000,
         {u"전월이월 |  |  |  |  |  |  | 1,000"_s, u"2024-05-02 | 1 | 정상 | 1 | 10,000 |  | 500 | 14,500"_s,
          u"2024-05-02 | zzzz | 정상 |  |  | 8,000 | 200 | 6,300"_s, u"2024-05-02 소계 |  |  | 1 | 14,000 | 8,000 | 700 | 6,300"_s,
          u"2024-05-03 | 2 | 정상 | 1 | 2,000 |  | 0 | 8,300"_s, u"2024-05-03 소계 |  |  | 1 | 2,000 | 0 | 0 | 8,300"_s,
          u"2024-05-01~2024-05-31 합계 |  |  | 2 | 16,000 | 8,000 | 700 | 8,300"_s},
         16000, 700, 8300},
    };
    for (const Case &c : cases) {
        // Names the failing case in the test output.
        SCOPED_TRACE(c.name);
        const auto result = TransactionLedger::build(c.entries, c.carried, 0, from, to);
        EXPECT_EQ(describe(result.rows), c.rows);
        EXPECT_EQ(result.summary.orders, c.ordersSum);
        EXPECT_EQ(result.summary.dc, c.dcSum);
        // the strip's balance is the grid's last balance
        EXPECT_EQ(result.summary.balance, c.balance);
        // The total row is the grid's last row, so its balance must match the summary.
        EXPECT_EQ(result.rows.last().balance, c.balance);
    }
}

TEST(TransactionLedgerRules, ItemTextsAndKinds)
{
    // itemText drops "없음" pieces between slashes; when every piece is "없음" the result is empty.
    EXPECT_EQ(TransactionLedger::itemText(u"8x10/없음/유광"_s), u"8x10/유광"_s);
    EXPECT_EQ(TransactionLedger::itemText(u"없음/없음"_s), u""_s);
    EXPECT_EQ(TransactionLedger::itemText(u"4x6=20,5x7=4"_s), u"4x6=20,5x7=4"_s);
    EXPECT_EQ(TransactionLedger::itemText(u"없음"_s), u"없음"_s);  // no "/": shown as it is
    const QStringList names = {TransactionLedger::kindName(0), TransactionLedger::kindName(1),
                               TransactionLedger::kindName(2), TransactionLedger::kindName(3),
                               TransactionLedger::kindName(4), TransactionLedger::kindName(9)};
    // Kind codes 0 to 4 have names, and any other code, such as 9, gives an empty name.
    EXPECT_EQ(names, (QStringList{u"정상"_s, u"서비스"_s, u"재작업"_s, u"반품"_s, u"포인트"_s, u""_s}));
}

// ---- the seeded demo studio --------------------------------------------------------------------

class SeededLedgers : public labtest::LabGatewaySuite<SeededLedgers>
{
public:
    // every seeded day of the demo studio lies before this one
    static QString labNow() { return u"2018-10-15 10:00:00"_s; }

protected:
    void SetUp() override
    {
        LabGatewaySuite::SetUp();
        labtest::useStudio1(m_user);
        // The server date is set to the end of the queried period and to labNow, so the ledger
        // ends on "today".
        m_user.serverDate = u"2018-10-15"_s;
    }
    UserContext m_user;
};

TEST_F(SeededLedgers, TransactionLedgerOfTheDemoStudio)
{
    TransactionLedger::Result result;
    ASSERT_TRUE(TransactionLedger::query(m_db, m_user, u"2018-09-01"_s, u"2018-10-15"_s, result));
    // Trace: -300,000 + 7,140 = -292,860. On 2018-09-28 the subtotal's 16,240 is 4,000 more than
    // the line's 12,240, and the balance moves by 16,240. 포인트 and 재작업 lines leave the balance
    // alone, while a 반품 line lowers it (-69,618 - 2,224 = -71,842).
    const QStringList expected = {
        u"전월이월 |  |  |  |  |  |  | -300,000"_s,
        u"2018-09-05 | 1 | 정상 | 1 | 7,140 |  | 0 | -292,860"_s,
        u"2018-09-05 소계 |  |  | 1 | 7,140 | 0 | 0 | -292,860"_s,
        u"2018-09-10 | 2 | 정상 | 1 | 53,550 |  | 0 | -239,310"_s,
        u"2018-09-10 | zzzz | 정상 |  |  | 60,690 | 0 | -300,000"_s,
        u"2018-09-10 소계 |  |  | 1 | 53,550 | 60,690 | 0 | -300,000"_s,
        u"2018-09-12 | 3 | 정상 | 1 | 76,100 |  | 1,522 | -225,422"_s,
        u"2018-09-12 | 4 | 정상 | 1 | 73,100 |  | 1,462 | -153,784"_s,
        u"2018-09-12 소계 |  |  | 2 | 149,200 | 0 | 2,984 | -153,784"_s,
        u"2018-09-15 | zzzz | 정상 |  |  | 50,000 | 1,000 | -204,784"_s,
        u"2018-09-15 소계 |  |  | 0 | 0 | 50,000 | 1,000 | -204,784"_s,
        u"2018-09-25 | 5 | 정상 | 1 | 15,000 |  | 0 | -189,784"_s,
        u"2018-09-25 소계 |  |  | 1 | 15,000 | 0 | 0 | -189,784"_s,
        u"2018-09-28 | 5 | 정상 | 1 | 12,240 |  | 0 | -173,544"_s,
        u"2018-09-28 소계 |  |  | 1 | 16,240 | 0 | 0 | -173,544"_s,
        u"2018-10-05 | 7 | 정상 | 1 | 20,400 |  | 0 | -153,144"_s,
        u"2018-10-05 | zzzz | 정상 |  |  | 20,400 | 0 | -173,544"_s,
        u"2018-10-05 소계 |  |  | 1 | 20,400 | 20,400 | 0 | -173,544"_s,
        u"2018-10-06 | 6 | 정상 | 1 | 17,000 |  | 0 | -156,544"_s,
        u"2018-10-06 | zzzz | 정상 |  |  | 30,000 | 0 | -186,544"_s,
        u"2018-10-06 소계 |  |  | 1 | 17,000 | 30,000 | 0 | -186,544"_s,
        u"2018-10-08 | 8 | 정상 | 1 | 27,200 |  | 544 | -159,888"_s,
        u"2018-10-08 소계 |  |  | 1 | 27,200 | 0 | 544 | -159,888"_s,
        u"2018-10-09 | 29 | 정상 | 1 | 10,200 |  | 0 | -149,688"_s,
        u"2018-10-09 소계 |  |  | 1 | 10,200 | 0 | 0 | -149,688"_s,
        u"2018-10-10 | 9 | 포인트 | 1 | 66,275 |  | 0 | -149,688"_s,
        u"2018-10-10 소계 |  |  | 1 | 0 | 0 | 0 | -149,688"_s,
        u"2018-10-11 | 33 | 정상 | 1 | 6,800 |  | 0 | -142,888"_s,
        u"2018-10-11 소계 |  |  | 1 | 6,800 | 0 | 0 | -142,888"_s,
        u"2018-10-12 | 26 | 정상 | 1 | 39,950 |  | 0 | -102,938"_s,
        u"2018-10-12 소계 |  |  | 1 | 39,950 | 0 | 0 | -102,938"_s,
        u"2018-10-13 | 10 | 서비스 | 1 | 3,350 |  | 0 | -102,938"_s,
        u"2018-10-13 | 28 | 정상 | 1 | 6,120 |  | 0 | -96,818"_s,
        u"2018-10-13 | 30 | 정상 | 1 | 27,200 |  | 0 | -69,618"_s,
        u"2018-10-13 소계 |  |  | 3 | 33,320 | 0 | 0 | -69,618"_s,
        u"2018-10-14 | 11 | 재작업 | 1 | 2,550 |  | 0 | -69,618"_s,
        u"2018-10-14 | 12 | 반품 | 1 | 2,224 |  | 0 | -71,842"_s,
        u"2018-10-14 | 27 | 정상 | 1 | 6,120 |  | 0 | -65,722"_s,
        u"2018-10-14 | 31 | 정상 | 1 | 10,200 |  | 0 | -55,522"_s,
        u"2018-10-14 | 32 | 정상 | 1 | 6,800 |  | 0 | -48,722"_s,
        u"2018-10-14 소계 |  |  | 5 | 20,896 | 0 | 0 | -48,722"_s,
        u"2018-10-15 | 14 | 정상 | 1 | 3,570 |  | 0 | -45,152"_s,
        u"2018-10-15 | 15 | 정상 | 1 | 23,800 |  | 476 | -17,828"_s,
        u"2018-10-15 소계 |  |  | 2 | 31,370 | 0 | 476 | -17,828"_s,
        u"2018-09-01~2018-10-15 합계 |  |  | 23 | 448,266 | 161,090 | 5,004 | -17,828"_s,
    };
    EXPECT_EQ(describe(result.rows), expected);
    // detail rows carry the decoded end customer, the item without "없음" pieces and the memo
    EXPECT_EQ(result.rows[4 - 1].cells[3], u"박서준_이하나 웨딩"_s);
    EXPECT_EQ(result.rows[4 - 1].cells[5], u"하드커버/8x8/30페이지/은염 러스터/좌시작/1권"_s);
    EXPECT_EQ(result.rows[4 - 1].cells[12], u"표지 금박 문구: Our Wedding"_s);

    const TransactionLedger::Summary &s = result.summary;
    EXPECT_EQ(s.carried, -300000);
    EXPECT_EQ(s.orders, 448266);
    EXPECT_EQ(s.payments, 161090);
    EXPECT_EQ(s.dc, 5004);
    EXPECT_EQ(s.balance, -17828);
    // The point balance is 105,000 carried + 4,672 added − 69,335 used = 40,337.
    EXPECT_EQ(s.carriedPoints, 105000);
    EXPECT_EQ(s.addedPoints, 4672);
    EXPECT_EQ(s.usedPoints, 69335);
    EXPECT_EQ(s.pointBalance, 40337);

    // the order entry view shows the lab's current balances: the ledger ending today agrees
    EXPECT_EQ(m_db.clientBalance(DbGateway::BalanceKind::Amount, m_user), s.balance);
    EXPECT_EQ(m_db.clientBalance(DbGateway::BalanceKind::Points, m_user), s.pointBalance);
    EXPECT_TRUE(m_prompter.messages.isEmpty());
}

TEST_F(SeededLedgers, PointLedgerOfTheDemoStudio)
{
    PointLedger::Result result;
    ASSERT_TRUE(PointLedger::query(m_db, m_user, u"2018-09-01"_s, u"2018-10-15"_s, result));
    QStringList rows;
    for (const PointLedger::Entry &e : result.entries)
        rows << QStringList{e.date, QString::number(e.added), QString::number(e.used), e.auid, e.userMemo, e.doc}
                    .join(u" | "_s);
    // 612 is 3% of the 20,400 order. The added total is 1,000 + 612 + 3,060 = 4,672, and the used
    // total is 66,275 + 3,060 = 69,335.
    EXPECT_EQ(rows, (QStringList{
                        u"2018-09-05 | 1000 | 0 |  |  | 신규가입 이벤트 적립"_s,
                        u"2018-10-05 | 612 | 0 | 7 | 정우성 프로필 | 주문번호:7 주문금액:20400x3%"_s,
                        u"2018-10-10 | 0 | 66275 | 9 | 윤아름 만삭 | 포인트결제"_s,
                        u"2018-10-14 | 0 | 3060 | 13 | 취소된 주문 | 포인트결제"_s,
                        u"2018-10-14 | 3060 | 0 | 13 | 취소된 주문 | 주문취소 포인트복원"_s,
                    }));
    EXPECT_EQ(result.carried, 105000);
    EXPECT_EQ(result.added, 4672);
    EXPECT_EQ(result.used, 69335);
    EXPECT_EQ(result.remaining(), 40337);

    // a period without movements: only what was carried in
    ASSERT_TRUE(PointLedger::query(m_db, m_user, u"2018-08-20"_s, u"2018-08-31"_s, result));
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_EQ(result.added, 0);
    EXPECT_EQ(result.used, 0);
    // With no movements, the remaining balance is just the 105,000 carried in.
    EXPECT_EQ(result.remaining(), 105000);
}
