// The work order sheet: its rules, and sheets of the seeded lab's orders rendered to PDF, read back
// as text and with their bar code scanned from a picture of the page.
#include "../integration/LabGatewayFixture.h"
#include "../integration/LabUsers.h"
#include "PdfTools.h"

#include "db/OdbcInternals.h"
#include "tracking/WorkOrderSheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Column names of an orderStatus row, in the order statusRow supplies its values. A name added or
// moved here must be matched by a value at the same position in statusRow.
const QStringList kStatusColumns = {u"Cotting"_s,  u"Paper"_s,     u"Kind"_s,         u"CategoryA"_s, u"CancelData"_s,
                                    u"ManualCancel"_s, u"Customername"_s, u"Adscode"_s, u"Aserial"_s,  u"Senddate"_s,
                                    u"Usermemo"_s, u"tel"_s,       u"EstimateDate"_s, u"NeedTime"_s,  u"Doc"_s,
                                    u"workmemo"_s, u"Specname"_s,  u"Qty"_s,          u"CotKind"_s,   u"CategoryB"_s,
                                    u"CategoryC"_s};

// An orderStatus row: the header fields, then one detail line.
DbRow statusRow(const QString &group, const QString &spec, int qty, const QString &coating, const QString &b,
                const QString &c, const QString &estimate = u"2024-05-03"_s, int cancel = 0)
{
    // The column metadata is shared by the row. Every column is marked Text, even those that
    // statusRow fills with numbers (Kind, CancelData, ManualCancel, Qty).
    auto columns = std::make_shared<DbColumns>();
    columns->names = kStatusColumns;
    for (int i = 0; i < kStatusColumns.size(); ++i) {
        columns->kinds.push_back(DbColumns::Kind::Text);
        // The name index is keyed by the lowercase name, so "Senddate" is stored as "senddate" and
        // maps to index 9.
        columns->byLowerName.insert(kStatusColumns[i].toLower(), i);
    }
    // Fixed header values, with the caller's values in place: group as CategoryA, cancel as
    // CancelData, estimate as EstimateDate, and spec, qty, coating, b and c as the detail line.
    // The memo carries "_~_" and the Doc field carries "_$_". The rules test expects the first to
    // become an apostrophe in clientName and the second a blank in orderMemo.
    return DbRow(columns, {u""_s, u"은염"_s, 1, group, cancel, 0, u"햇살사진관"_s, u"3010018"_s, u"0012"_s,
                           u"2024-05-01 14:05:00"_s, u"김_~_민지 돌잔치"_s, u"02-3445-1018"_s, estimate,
                           u"2024-05-07"_s, u"밝게_$_보정"_s, u"급함"_s, spec, qty, coating, b, c});
}

// A JPEG thumbnail with its name written on it.
void writeThumbnail(const QString &path, int hue)
{
    // The fill colour comes from the hue. "% 360" keeps callers' larger hues in range: i * 13
    // reaches 325 and i * 40 is never above 80 here.
    QImage image(240, 180, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue % 360, 90, 230));
    QPainter p(&image);
    p.drawRect(10, 10, 220, 160);
    p.end();
    // The parent folder is made first because callers pass names inside new subfolders such as
    // "<order>/sub/".
    QDir().mkpath(QFileInfo(path).path());
    // An ASSERT in a void helper only returns from the helper. The calling test records the
    // failure but goes on.
    ASSERT_TRUE(image.save(path, "JPG"));
}

} // namespace

TEST(WorkOrderSheetRules, CodesDatesAndCaptions)
{
    // Bar code text is the number padded to six digits, keeping only the last six: 1234567 gives
    // "234567".
    EXPECT_EQ(WorkOrderSheet::barcodeText(7), u"000007"_s);
    EXPECT_EQ(WorkOrderSheet::barcodeText(12345), u"012345"_s);
    EXPECT_EQ(WorkOrderSheet::barcodeText(1234567), u"234567"_s);
    // The month and day come from a date with or without a time. An empty date gives empty text.
    EXPECT_EQ(WorkOrderSheet::monthDay(u"2024-05-01"_s), u"05월 01일"_s);
    EXPECT_EQ(WorkOrderSheet::monthDay(u"2024-05-01 14:05:00"_s), u"05월 01일"_s);
    EXPECT_EQ(WorkOrderSheet::monthDay(u""_s), u""_s);
    // With true, everything up to and including the first underscore ("0012_") is dropped. The
    // extension is dropped either way, whatever its case.
    EXPECT_EQ(WorkOrderSheet::thumbnailCaption(u"0012_4x6_PNX_2_없음-0003.JPG"_s, true), u"4x6_PNX_2_없음-0003"_s);
    EXPECT_EQ(WorkOrderSheet::thumbnailCaption(u"0012_4x6_PNX_2_없음-0003.JPG"_s, false),
              u"0012_4x6_PNX_2_없음-0003"_s);
    EXPECT_EQ(WorkOrderSheet::thumbnailCaption(u"표지.jpg"_s, false), u"표지"_s);
}

TEST(WorkOrderSheetRules, OptionLinesDueDateAndCancelMark)
{
    // a print order of 14 sizes shows its first 12; an empty or "<없음>" coating is left out
    QList<DbRow> rows;
    // Fourteen rows, the i-th with spec "ix(i+2)" and quantity i. Row 2's coating is "<없음>", row
    // 3's is empty, and every estimate is empty, so the due date must come from the needed date.
    for (int i = 1; i <= 14; ++i)
        rows << statusRow(u"출력"_s, u"%1x%2"_s.arg(i).arg(i + 2), i, i == 2 ? u"<없음>"_s : i == 3 ? u""_s : u"유광"_s,
                          u""_s, u""_s, u""_s);
    UserContext user;
    user.LabCompany = u"퀼라로 현상소"_s;
    user.companyTel = u"02-555-0000"_s;
    WorkOrderSheet::Sheet sheet = WorkOrderSheet::sheetFromRows(77, rows, user, {});
    // Fourteen print lines are cut to the first twelve.
    ASSERT_EQ(sheet.options.size(), 12);
    // A print line's subject is spec "=" quantity, so row 1 (spec "1x3", quantity 1) gives
    // "1x3=1", and its coating becomes the item.
    EXPECT_EQ(sheet.options[0].subject, u"1x3=1"_s);
    EXPECT_EQ(sheet.options[0].item, u"유광"_s);
    EXPECT_EQ(sheet.options[1].item, u""_s);
    EXPECT_EQ(sheet.options[2].item, u""_s);
    EXPECT_EQ(sheet.options[11].subject, u"12x14=12"_s);
    // without an estimated date the sheet shows the needed date
    EXPECT_EQ(sheet.dueDate, u"05월 07일"_s);
    EXPECT_EQ(sheet.receptionDate, u"05월 01일"_s);
    // The company code joins Adscode "3010018" and Aserial "0012" with a hyphen.
    EXPECT_EQ(sheet.companyCode, u"3010018-0012"_s);
    EXPECT_EQ(sheet.clientName, u"김'민지 돌잔치"_s);
    EXPECT_EQ(sheet.orderMemo, u"밝게 보정"_s);  // a line break becomes a blank
    // The footer is the user's lab company with its phone in parentheses.
    EXPECT_EQ(sheet.footer, u"퀼라로 현상소 (02-555-0000)"_s);
    EXPECT_EQ(sheet.barcodeText, u"000077"_s);
    EXPECT_FALSE(sheet.cancelled);

    // other products: subject and item from the option kind and value, no delivery fee line
    rows = {statusRow(u"액자"_s, u""_s, 0, u""_s, u"액자재질"_s, u"원목"_s, u"2024-05-03"_s, 1),
            statusRow(u"액자"_s, u""_s, 0, u""_s, u"배송비"_s, u"택배"_s, u"2024-05-03"_s, 1),
            statusRow(u"액자"_s, u""_s, 0, u""_s, u"사이즈"_s, u"8x10"_s, u"2024-05-03"_s, 1)};
    // Three option rows of a cancelled order (CancelData 1). The delivery-fee row is dropped,
    // leaving two, and the due date now comes from the estimate "2024-05-03".
    sheet = WorkOrderSheet::sheetFromRows(78, rows, user, {});
    ASSERT_EQ(sheet.options.size(), 2);
    EXPECT_EQ(sheet.options[1].subject, u"사이즈"_s);
    EXPECT_EQ(sheet.options[1].item, u"8x10"_s);
    EXPECT_EQ(sheet.dueDate, u"05월 03일"_s);
    EXPECT_TRUE(sheet.cancelled);
}

TEST(WorkOrderSheetRules, ContactSheetNarrowsForManyPictures)
{
    // With 20 pictures in 184 x 160, five columns of width 36 with 1-unit gaps fill the width
    // exactly: 5 * 37 - 1 = 184. Four rows give 20 cells.
    const QSizeF area(184, 160);
    const auto plain = WorkOrderSheet::contactSheetGeometry(20, area);
    EXPECT_EQ(plain.cellWidth, 36.0);
    EXPECT_EQ(plain.pictureHeight, 32.0);
    EXPECT_EQ(plain.columns, 5);
    EXPECT_EQ(plain.rows, 4);
    EXPECT_EQ(plain.namePointSize, 9);
    // Beyond 20 pictures the cells narrow. The grid holds at least one cell more than there are
    // pictures, still fits the area, and the name size drops one point per 5 units of narrowing,
    // never below 4. A cell width of 26 gives 9 - 2 = 7.
    for (int pictures : {21, 25, 60, 200}) {
        SCOPED_TRACE(pictures);
        const auto g = WorkOrderSheet::contactSheetGeometry(pictures, area);
        EXPECT_LT(g.cellWidth, 36.0);
        EXPECT_GE(g.columns * g.rows, pictures + 1);
        EXPECT_LE(g.columns * (g.cellWidth + 1) - 1, area.width() + 1e-6);
        EXPECT_LE(g.rows * g.rowPitch, area.height() + 1e-6);
        EXPECT_EQ(g.namePointSize, std::max(4.0, 9 - (36.0 - g.cellWidth) / 5));
    }
}

TEST(WorkOrderSheetRules, CommandPlansSheetsLastToFirst)
{
    const QSet<qint64> cancelled = {12};
    QList<qint64> fetched;
    WorkOrderSheet::CommandHooks hooks;
    hooks.isCancelled = [&](qint64 auid) { return cancelled.contains(auid); };
    // Records every order whose thumbnails are fetched. Order 13 yields no path, so its job's
    // curFolder stays empty. The others yield a file path whose folder becomes curFolder.
    hooks.fetchThumbnails = [&](qint64 auid) {
        fetched << auid;
        return auid == 13 ? QString() : u"/cache/출력/%1/a.JPG"_s.arg(auid);
    };
    const auto describe = [](const QList<WorkOrderSheet::Job> &jobs) {
        QStringList out;
        for (const auto &job : jobs)
            out << QString::number(job.auid) + u':' + job.curFolder;
        return out;
    };
    // three rows, one cancelled: two sheets, the later row first; the cancelled order is not fetched
    EXPECT_EQ(describe(WorkOrderSheet::planCommand({11, 12, 13}, 13, hooks)),
              (QStringList{u"13:"_s, u"11:/cache/출력/11"_s}));
    // Fetching runs in row order (11, then 13) even though the jobs come out last-first. Order 12
    // is never fetched because it is cancelled.
    EXPECT_EQ(fetched, (QList<qint64>{11, 13}));
    // one row: the order last clicked
    EXPECT_EQ(describe(WorkOrderSheet::planCommand({11}, 14, hooks)), QStringList{u"14:/cache/출력/14"_s});
    // No clicked order, or no rows, gives no job at all.
    EXPECT_TRUE(WorkOrderSheet::planCommand({11}, std::nullopt, hooks).isEmpty());
    EXPECT_TRUE(WorkOrderSheet::planCommand({}, 11, hooks).isEmpty());
}

// ---- sheets of the seeded lab ------------------------------------------------------------------

class SeededSheets : public labtest::LabGatewaySuite<SeededSheets>
{
protected:
    void SetUp() override
    {
        // The seeded suite is set up first, then the studio user. The user gets a lab name and
        // phone so the footer can be checked.
        LabGatewaySuite::SetUp();
        labtest::useStudio1(m_user);
        m_user.LabCompany = u"퀼라로 현상소"_s;
        m_user.companyTel = u"02-555-0000"_s;
    }

    // The order's server file names, as the thumbnail cache holds them.
    QStringList fileNames(qint64 auid)
    {
        QStringList names;
        // Only EXPECT, so a failed connection is recorded and the query is still attempted.
        EXPECT_TRUE(m_db.openMainConnection());
        // The stored procedure's rows for the order. Each filename is trimmed before it is used as
        // a cache file name.
        DbRecordset rs = m_db.openQuery(u"AcptSelectOneSub %1,1"_s.arg(auid), m_db.mainConnection());
        for (; !rs.eof(); rs.moveNext())
            names << rs.text(u"filename"_s).trimmed();
        rs.close();
        m_db.closeConnection();
        return names;
    }

    UserContext m_user;
    // Holds the thumbnail folders, the cancelled sheet's PDF and the pictures scanned for bar
    // codes. It is removed with the fixture.
    QTemporaryDir m_cache;
};

TEST_F(SeededSheets, PrintOrderSheetWithBarcodeAndThumbnails)
{
    // The text and bar code checks need both external tools. Without them the test fails rather
    // than skips.
    ASSERT_TRUE(pdftest::haveTool(u"pdftotext"_s) && pdftest::haveTool(u"zbarimg"_s));
    // order 1: 4x6 and 5x7 prints of the demo studio, its thumbnails in the cache's order folder
    const QString folder = m_cache.filePath(u"출력/1"_s);
    const QStringList names = fileNames(1);
    ASSERT_EQ(names.size(), 3);
    for (int i = 0; i < names.size(); ++i)
        writeThumbnail(folder + u'/' + names[i], i * 40);
    const WorkOrderSheet::Sheet sheet = WorkOrderSheet::load(m_db, m_user, 1, folder);
    EXPECT_EQ(sheet.thumbnails.size(), 3);
    // This PDF goes next to the test binary, so unlike the temporary cache it stays after the run.
    const QString pdf = QCoreApplication::applicationDirPath() + u"/worksheet.pdf"_s;
    QString error;
    ASSERT_TRUE(WorkOrderSheet::writePdf({sheet}, pdf, &error)) << error.toStdString();

    EXPECT_EQ(pdftest::pageCount(pdf), 1);
    // The expected strings are written without blanks, as the squeezed page text is compared.
    const QString flat = pdftest::squeezed(pdftest::text(pdf));
    for (const QString &expected :
         {u"작업지시서"_s, u"업체코드"_s, u"3010018-"_s, u"전화번호"_s, u"02-3445-1018"_s, u"업체명"_s, u"햇살사진관"_s,
          u"접수일자"_s, u"09월03일"_s, u"출고예정일"_s, u"고객명"_s, u"김민지돌잔치"_s, u"주문메모"_s,
          u"밝게보정부탁드립니다."_s, u"작업메모"_s, u"품목"_s, u"출력"_s, u"4x6=20"_s, u"5x7=4"_s, u"000001"_s,
          u"퀼라로현상소(02-555-0000)"_s}) {
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    }
    // the names under the pictures drop the serial of print files
    for (const QString &name : names)
        EXPECT_TRUE(flat.contains(pdftest::squeezed(WorkOrderSheet::thumbnailCaption(name, true)))) << name.toStdString();
    EXPECT_FALSE(flat.contains(u"주문취소"_s));
    // the bar code scans as the six-digit order code
    EXPECT_EQ(pdftest::barcodes(pdf, m_cache.path()), QStringList{u"CODE-128:000001"_s});
}

TEST_F(SeededSheets, CancelledAlbumWithManyThumbnails)
{
    // order 16 of the demo studio was cancelled by the lab; 25 pictures narrow the cells
    const QString folder = m_cache.filePath(u"액자/16"_s);
    QStringList captions;
    for (int i = 1; i <= 25; ++i) {
        // Names run page_001 to page_025, zero-padded to three digits. They are written in a "sub"
        // folder, so load must also pick up pictures below the order folder.
        const QString name = u"page_%1.JPG"_s.arg(i, 3, 10, QChar(u'0'));
        writeThumbnail(folder + u"/sub/"_s + name, i * 13);
        // Each caption is the name without its four-character ".JPG".
        captions << name.left(name.size() - 4);
    }
    // an unreadable picture keeps its frame and name
    QFile broken(folder + u"/zz_broken.jpg"_s);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    captions << u"zz_broken"_s;

    // The broken file is counted too: 25 pictures plus it make the 26 thumbnails.
    WorkOrderSheet::Sheet sheet = WorkOrderSheet::load(m_db, m_user, 16, folder);
    EXPECT_TRUE(sheet.cancelled);
    EXPECT_EQ(sheet.workMemo, u"파일 해상도 부족(150DPI)으로 취소 처리"_s);
    ASSERT_EQ(sheet.thumbnails.size(), 26);
    const QString pdf = m_cache.filePath(u"cancelled.pdf"_s);
    ASSERT_TRUE(WorkOrderSheet::writePdf({sheet}, pdf));
    EXPECT_EQ(pdftest::pageCount(pdf), 1);
    const QString flat = pdftest::squeezed(pdftest::text(pdf));
    EXPECT_TRUE(flat.contains(u"주문취소"_s));
    // Every caption, the broken file's included, must appear on the page.
    for (const QString &caption : captions)
        EXPECT_TRUE(flat.contains(caption)) << caption.toStdString();
    EXPECT_EQ(pdftest::barcodes(pdf, m_cache.path()), QStringList{u"CODE-128:000016"_s});
}
