// The daily statement and the specification totals: their lines from rows of their own, and
// both reports of the demo studio rendered to PDF and read back as text.
#include "../integration/LabGatewayFixture.h"
#include "PdfTools.h"

#include "core/SpreadsheetExport.h"
#include "ledger/BandedReport.h"
#include "ledger/SummaryReports.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using SummaryReports::StatementLine;

namespace {

// A statement row by position: code, order, day, item, qty, kind, unit price, settled, DC.
QVariantList dayRow(const QString &code, const QString &order, const QString &day, const QString &item, qint64 qty,
                    int kind, qint64 unitPrice, qint64 settled = 0, qint64 dc = 0, qint64 manual = 0)
{
    QVariantList row(25);
    row[2] = code;
    row[3] = order;
    row[4] = u"햇살사진관"_s;
    row[5] = day;
    row[6] = item;
    row[7] = qty;
    row[8] = kind;
    row[9] = unitPrice;
    row[14] = u"김_~_민지"_s;
    row[15] = settled;
    row[16] = dc;
    row[17] = 0;
    row[22] = manual;
    return row;
}

QString cell(const std::optional<qint64> &v)
{
    return v ? QString::number(*v) : QString();
}

// kind | date | order | spec | qty | amount | dc | total | settled | balance | line above
QStringList describe(const QList<StatementLine> &lines)
{
    static const char *const kinds[] = {"customer", "day", "carried", "line", "subtotal", "footer"};
    QStringList out;
    for (const StatementLine &l : lines) {
        if (l.kind == StatementLine::CustomerFooter) {
            out << u"footer %1 carried %2 sales %3 total %4 dc %5 income %6 balance %7"_s.arg(l.code)
                       .arg(l.carried)
                       .arg(l.sales)
                       .arg(cell(l.total), cell(l.dc))
                       .arg(l.income)
                       .arg(l.currentBalance);
            continue;
        }
        out << QStringList{QString::fromLatin1(kinds[l.kind]), l.date, l.order, l.spec, cell(l.qty), cell(l.amount),
                           cell(l.dc), cell(l.total), cell(l.settled), cell(l.balance),
                           l.lineAbove ? u"-"_s : QString()}
                   .join(u'|');
    }
    return out;
}

} // namespace

TEST(DailyStatementLines, CarriedForwardPaymentsOrdersAndSubtotals)
{
    const SummaryReports::FetchedTable rows = {
        // a customer whose first row is a payment
        dayRow(u"3010018"_s, u"zzzz"_s, u"2024-05-02"_s, u"무통장입금"_s, 1, 0, 30000, 0, 500),
        // one order of two lines: DC, order number and the line above on the first only
        dayRow(u"3010018"_s, u"101"_s, u"2024-05-03"_s, u"4x6=20"_s, 20, 0, 300, 0, 200),
        dayRow(u"3010018"_s, u"101"_s, u"2024-05-03"_s, u"5x7=4"_s, 4, 0, 600, 0, 0),
        // a manual sales line of the same order is dated and ruled
        dayRow(u"3010018"_s, u"101"_s, u"2024-05-03"_s, u"임시매출 각인"_s, 1, 0, 0, 0, 0, 15000),
        // a return and a service line
        dayRow(u"3010018"_s, u"102"_s, u"2024-05-04"_s, u"케이스"_s, 2, 3, 1000),
        dayRow(u"3010018"_s, u"103"_s, u"2024-05-05"_s, u"서비스 인화"_s, 10, 1, 300),
        // a second customer starts with its own carried-forward line
        dayRow(u"3010019"_s, u"104"_s, u"2024-05-03"_s, u"8x10=1"_s, 1, 0, 5000, 2000),
    };
    QStringList asked;
    const auto carried = [&](const QString &code) -> qint64 {
        asked << code;
        return code == u"3010018" ? 100000 : 0;
    };
    const QList<StatementLine> lines = SummaryReports::statementLines(rows, carried);
    EXPECT_EQ(describe(lines),
              (QStringList{
                  u"customer||||||||||"_s,
                  u"day|2024-05-02|||||||||"_s,
                  u"carried|이월||||||||100000|"_s,
                  u"line|2024-05-02|zzzz|무통장입금|||||30500|69500|-"_s,
                  u"subtotal|2024-05-02||||0|0|0|30500|69500|"_s,
                  u"day|2024-05-03||4x6=20|||||||"_s,
                  u"line|2024-05-03|101|4x6=20|20|6000|200|5800|0|75300|-"_s,
                  u"line|||5x7=4|4|2400||2400|0|77700|"_s,
                  u"line|2024-05-03||임시매출 각인|1|15000||15000|0|92700|-"_s,
                  u"subtotal|2024-05-03||4x6=20 외2||23400|200|23200|0|92700|"_s,
                  u"day|2024-05-04||케이스(반품)|||||||"_s,
                  u"line|2024-05-04|102|케이스(반품)|2|-2000|0|-2000|0|90700|-"_s,
                  u"subtotal|2024-05-04||케이스(반품)||-2000|0|-2000|0|90700|"_s,
                  u"day|2024-05-05||서비스 인화(서비스)|||||||"_s,
                  u"line|2024-05-05|103|서비스 인화(서비스)|10|0|0|0|0|90700|-"_s,
                  u"subtotal|2024-05-05||서비스 인화(서비스)||0|0|0|0|90700|"_s,
                  u"footer 3010018 carried 100000 sales 21400 total 21200 dc 200 income 30500 balance 90700"_s,
                  u"customer||||||||||"_s,
                  u"day|2024-05-03||8x10=1|||||||"_s,
                  u"carried|이월||||||||0|"_s,
                  u"line|2024-05-03|104|8x10=1|1|5000|0|5000|2000|3000|-"_s,
                  u"subtotal|2024-05-03||8x10=1||5000|0|5000|2000|3000|"_s,
                  u"footer 3010019 carried 0 sales 5000 total 5000 dc 0 income 2000 balance 3000"_s,
              }));
    // each customer's carried-forward balance is asked once
    EXPECT_EQ(asked, (QStringList{u"3010018"_s, u"3010019"_s}));
    // the end customer's name is decoded
    EXPECT_EQ(lines[3].name, u"김'민지"_s);
}

TEST(SpecTotalsLines, KindsCoatingAndGroupSums)
{
    const SummaryReports::FetchedTable rows = {
        {u"3010018"_s, u"햇살사진관"_s, u"4x6"_s, 20, 300, 0, 6000, 1},
        {u"3010018"_s, u"햇살사진관"_s, u"케이스"_s, 2, 1000, 3, 2000, 0},
        {u"3010018"_s, u"햇살사진관"_s, u"4x6"_s, 10, 300, 1, 3000, 0},
        {u"3010018"_s, u"햇살사진관"_s, u"5x7"_s, 4, 600, 0, QVariant(), 0},
        {u"zzzzzzz"_s, u"전체"_s, u"4x6"_s, 20, 300, 0, 6000, 1},
    };
    QStringList out;
    for (const SummaryReports::SpecLine &l : SummaryReports::specLines(rows))
        out << u"%1|%2|%3|%4|%5"_s.arg(l.group, l.spec).arg(l.qty).arg(l.unitPrice).arg(l.amount);
    EXPECT_EQ(out, (QStringList{
                       u"3010018(햇살사진관) 합계|4x6(코팅)|20|300|6000"_s,
                       u"3010018(햇살사진관) 합계|케이스 (불량)|-2|1000|-2000"_s,
                       u"3010018(햇살사진관) 합계|4x6 (서비스)|10|300|0"_s,
                       u"3010018(햇살사진관) 합계|5x7|4|600|0"_s,
                       u"3010018(햇살사진관) 합계|합   계|0|0|4000"_s,
                       u"전체 합계|4x6(코팅)|20|300|6000"_s,
                       u"전체 합계|합   계|0|0|6000"_s,
                   }));
}

TEST(BandedReport, LongTextStaysInItsCell)
{
    // a growing cell makes its band as tall as its wrapped text; a fixed one shrinks
    report::Band band;
    band.height = 6;
    report::Cell spec;
    spec.rect = QRectF(0, 0, 30, 6);
    spec.text = u"하드커버/8x8/30페이지/은염 러스터/코팅없음/좌시작/1권 하드커버/8x8/30페이지"_s;
    spec.wrap = true;
    spec.grow = true;
    band.cells.append(spec);
    EXPECT_GT(report::bandHeight(band, nullptr), 12);
    band.cells[0].grow = false;
    EXPECT_EQ(report::bandHeight(band, nullptr), 6);

    // pages break before a band that does not fit and where a group asks for it
    report::Report r;
    r.pageHeader = [](const report::PageInfo &) { report::Band h; h.height = 20; return h; };
    for (int i = 0; i < 100; ++i) {
        report::Band line;
        line.height = 6;
        line.pageBreakBefore = i == 10;
        line.context = QString::number(i);
        r.body.append(line);
    }
    report::Layout layout(r);
    layout.layoutAll();
    // A4 portrait: 277 mm inside the margins, 20 for the header: 42 lines of 6 mm a page
    ASSERT_EQ(layout.pages().size(), 4);
    EXPECT_EQ(layout.pages()[0].bands.size(), 10);
    EXPECT_EQ(layout.pages()[1].bands.size(), 42);
    EXPECT_EQ(layout.pages()[1].context, u"10"_s);
    EXPECT_EQ(layout.pages()[3].bands.size(), 100 - 10 - 84);
}

// ---- the demo studio's reports ----------------------------------------------------------------

class SeededReports : public labtest::LabGatewaySuite<SeededReports>
{
public:
    static QString labNow() { return u"2018-10-15 10:00:00"_s; }

protected:
    // The report of `type` for the demo studio over the seeded period, written as PDF.
    QString renderPdf(int type, report::Report *out = nullptr)
    {
        SummaryReports::Request request{type, u"2018-09-01"_s, u"2018-10-15"_s, u"3010018"_s, u"3010018"_s};
        EXPECT_TRUE(m_db.openMainConnection());
        const SummaryReports::FetchedTable rows = SummaryReports::fetch(m_db, request);
        m_db.closeConnection();
        EXPECT_FALSE(rows.isEmpty());
        const report::Report r = SummaryReports::build(type, rows, request.from, request.to,
                                                       SummaryReports::carriedForwardFrom(m_db, request.from));
        m_db.closeConnection(m_db.secondaryConnection());
        report::Layout layout(r);
        layout.layoutAll();
        // kept beside the test program for a look at the pages
        const QString path = QCoreApplication::applicationDirPath() + (type == 0 ? u"/statement.pdf"_s : u"/spec-totals.pdf"_s);
        QString error;
        EXPECT_TRUE(report::writePdf(layout, path, &error)) << error.toStdString();
        if (out)
            *out = r;
        return path;
    }
};

TEST_F(SeededReports, DailyStatementAsPdf)
{
    ASSERT_TRUE(pdftest::haveTool(u"pdftotext"_s));
    report::Report r;
    const QString pdf = renderPdf(SummaryReports::DailyStatement, &r);
    const QString text = pdftest::text(pdf);
    const QString flat = pdftest::squeezed(text);
    const int pages = pdftest::pageCount(pdf);
    ASSERT_GE(pages, 1);
    for (const QString &expected :
         {u"날짜별집계표(세부)"_s, u"햇살사진관"_s, u"출력기간:2018-09-01부터2018-10-15까지"_s, u"거래일자"_s,
          u"고객명"_s, u"규격"_s, u"수량"_s, u"금액"_s, u"D/C"_s, u"합계"_s, u"결제하신금액"_s, u"잔액"_s,
          // carried forward, a day's subtotal with its caption and sums, the payment with its DC
          u"이월"_s, u"-300,000"_s, u"소계"_s, u"하드커버/8x8/30페이지/은염러스터/코팅없음/좌시작/1권외1"_s,
          u"51,000"_s, u"레더커버/블랙/10x10/20페이지/인디고양면랑데뷰210g/유광코팅/우시작/1권(포인트)"_s,
          u"앨범케이스/기본/2(반품)"_s, u"원목액자/클래식몰딩/월넛/8x10/1(배송비)"_s,
          // the customer's footer: carried, sales and the balance the lab holds
          u"전월미수-300,000"_s, u"매출합계448,266"_s, u"-17,828"_s,
          u"1/"_s + QString::number(pages)}) {
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    }
    // one subtotal per shipping day of the period
    EXPECT_EQ(flat.count(u"소계"_s), 16);

    // the spreadsheet copy has the captions and one row per printed line
    const SpreadsheetExport::Table table = report::table(r);
    ASSERT_EQ(table.headerRows.size(), 1);
    EXPECT_EQ(table.headerRows[0].value(0), u"거래일자"_s);
    EXPECT_EQ(table.headerRows[0].value(9), u"잔 액"_s);
    QTemporaryDir dir;
    EXPECT_TRUE(SpreadsheetExport::write(dir.filePath(u"statement.xlsx"_s), table, u"Sheet1"_s));
}

TEST_F(SeededReports, SpecTotalsAsPdf)
{
    ASSERT_TRUE(pdftest::haveTool(u"pdftotext"_s));
    const QString pdf = renderPdf(SummaryReports::SpecTotals);
    const QString flat = pdftest::squeezed(pdftest::text(pdf));
    // one group per page: the studio, then all customers
    EXPECT_EQ(pdftest::pageCount(pdf), 2);
    for (const QString &expected :
         {u"업체별규격집계표"_s, u"3010018(햇살사진관)합계"_s, u"전체합계"_s, u"2018-09-01부터2018-10-15까지"_s,
          u"인화규격"_s, u"단가"_s, u"1/2"_s, u"2/2"_s, u"(불량)"_s, u"(서비스)"_s, u"(포인트)"_s, u"(재작업)"_s}) {
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    }
}
