/*
 * Table-driven checks of the core helpers: logical name ordering, file-name and size texts, byte
 * lengths, fitting a picture into a box, folder handling and spreadsheet export. Local helpers
 * reduce comparison results to a sign and write fixture files. Two more read a written workbook
 * back: one pulls a zip member out through python3, the other rebuilds a map of first-sheet cells
 * from that XML. Export tests therefore check the file on disk rather than the writer's internals.
 * Folder tests share a fixture whose temporary directory is made for each test and removed with
 * it, so every case starts from an empty tree.
 */
#include "../support/RecordingPrompter.h"

#include "core/SpreadsheetExport.h"
#include "core/Utilities.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QStandardItemModel>
#include <QDateTime>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace Utilities;

namespace {

// Reduces a comparison result to -1, 0 or 1, so the tables state only an order and not whatever
// magnitude compareLogical returns; e.g. 7 gives 1 - 0 = 1 and -3 gives 0 - 1 = -1.
int sign(int v)
{
    return (v > 0) - (v < 0);
}

// An ASSERT inside a void helper ends only this helper, not the calling test, so callers keep
// running after a failed open; the path is printed to show which file failed.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

} // namespace

// Every row is checked in both directions, so each case also proves the order is antisymmetric:
// swapping the arguments must flip the sign.
TEST(CompareLogical, NaturalCaseInsensitiveOrder)
{
    struct Case {
        QString a, b;
        int expected;
    };
    // The 20- and 21-digit runs do not fit in 64 bits, yet they must still order by numeric value.
    // Leading zeros compare equal ("007" vs "7"). The expected ranks are punctuation before digits
    // before letters.
    const Case cases[] = {
        {u"a9.jpg"_s, u"a10.jpg"_s, -1},
        {u"IMG2"_s, u"IMG10"_s, -1},
        {u"A1"_s, u"a1"_s, 0},
        {u"a10.jpg"_s, u"a9.jpg"_s, 1},
        {u"img007"_s, u"IMG7"_s, 0},        // numeric value, leading zeros do not count
        {u"x99999999999999999999"_s, u"x100000000000000000000"_s, -1}, // beyond 64 bits
        {u"a"_s, u"a1"_s, -1},
        {u"abc"_s, u"ABD"_s, -1},
        {u"a_1"_s, u"a1"_s, -1},            // punctuation before digits
        {u"a1"_s, u"ab"_s, -1},             // digits before letters
        {u"사진2.jpg"_s, u"사진10.jpg"_s, -1},
        {u""_s, u""_s, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sign(compareLogical(c.a, c.b)), c.expected)
            << c.a.toStdString() << " vs " << c.b.toStdString();
        // The reverse call must give the negated sign; for the equal cases, 0 negated is still 0.
        EXPECT_EQ(sign(compareLogical(c.b, c.a)), -c.expected)
            << c.b.toStdString() << " vs " << c.a.toStdString();
    }
}

TEST(TextHelpers, SafeFileNameSizeTextAnsiLength)
{
    EXPECT_EQ(safeFileName(u"주문:사진?.jpg"_s), u"주문_사진_.jpg"_s);
    EXPECT_EQ(safeFileName(u"a\\b/c:d*e?f\"g<h>i|j"_s), u"a_b_c_d_e_f_g_h_i_j"_s);
    EXPECT_EQ(safeFileName(u"plain name.jpg"_s), u"plain name.jpg"_s);

    // Bytes are divided by 1024 and shown with at most one decimal and no trailing ".0". For
    // example 1536/1024 = 1.5, 1100/1024 ≈ 1.074 gives 1.1, and 5,000,000,000/1024 = 4882812.5
    // exactly, with no exponent form.
    const std::pair<qint64, QString> sizes[] = {
        {1536, u"1.5KB"_s},
        {0, u"0KB"_s},
        {1024, u"1KB"_s},
        {256, u"0.2KB"_s},   // 0.25 -> halves go to even
        {768, u"0.8KB"_s},   // 0.75
        {1100, u"1.1KB"_s},
        {5'000'000'000, u"4882812.5KB"_s},
    };
    for (const auto &[bytes, text] : sizes)
        EXPECT_EQ(sizeText(bytes), text) << bytes;

    // Each Hangul syllable counts two bytes and each ASCII character one: 2*2 + 3 = 7.
    EXPECT_EQ(ansiByteLength(u"사진abc"_s), 7);
    // Four syllables, a blank and a digit: 4*2 + 1 + 1 = 10.
    EXPECT_EQ(ansiByteLength(u"똠방각하 1"_s), 10); // extended Hangul syllable is two bytes too
    EXPECT_EQ(ansiByteLength(u""_s), 0);
    // The emoji is a surrogate pair of two UTF-16 units but counts as a single byte, so the total
    // is 1 + 1 + 1.
    EXPECT_EQ(ansiByteLength(u"a😀b"_s), 3);       // not in the code page: one "?"
}

// Pictures larger than the box shrink with their aspect ratio kept, then are centred. For
// 4000x3000 in 200x200 the scale is min(200/4000, 200/3000) = 0.05, giving 200x150 with a top of
// (200 - 150) / 2 = 25.
TEST(FitImageRect, ScalesLargePicturesAndCentres)
{
    struct Case {
        double pw, ph, bw, bh;
        bool force;
        QRectF expected;
    };
    // Forced 100x50 scales up by 2 to 200x100 with top 50. The odd remainder 201 - 30 = 171 halves
    // to 85.5, so offsets are not rounded. 10000x1 at scale 0.01 would be 0.01 high and is raised
    // to 1, so its top is (100 - 1) / 2 = 49.5. A 0x0 picture becomes 1x1 in the centre.
    const Case cases[] = {
        {4000, 3000, 200, 200, false, QRectF(0, 25, 200, 150)},
        {3000, 4000, 200, 200, false, QRectF(25, 0, 150, 200)},
        {100, 50, 200, 200, false, QRectF(50, 75, 100, 50)},  // small picture keeps its size
        {100, 50, 200, 200, true, QRectF(0, 50, 200, 100)},   // forced: fills the width
        {100, 30, 200, 201, false, QRectF(50, 85.5, 100, 30)}, // half of an odd remainder
        {10000, 1, 100, 100, false, QRectF(0, 49.5, 100, 1)},  // at least one pixel high
        {0, 0, 100, 100, false, QRectF(49.5, 49.5, 1, 1)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fitImageRect(c.pw, c.ph, c.bw, c.bh, c.force), c.expected)
            << c.pw << "x" << c.ph << " in " << c.bw << "x" << c.bh;
}

// QTemporaryDir is a member, so every test gets a fresh directory that is deleted when the fixture
// is destroyed.
class FolderHelpers : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Resolves a relative path inside this test's temporary directory.
    QString path(const QString &rel) const { return tmp.filePath(rel); }
};

TEST_F(FolderHelpers, EnsureFolderCreatesNestedAndRecreates)
{
    ASSERT_TRUE(tmp.isValid());
    const QString nested = path(u"a/b/c"_s);
    // A trailing separator is accepted, and all missing parents are created in one call.
    EXPECT_TRUE(ensureFolder(nested + u'/', false));
    EXPECT_TRUE(QFileInfo(nested).isDir());

    writeFile(nested + u"/keep.jpg"_s, "x");
    // With false, an existing folder and its files are left alone.
    EXPECT_TRUE(ensureFolder(nested, false));
    EXPECT_TRUE(QFile::exists(nested + u"/keep.jpg"_s));

    QDir().mkpath(nested + u"/sub"_s);
    // With true, the folder is emptied of files and sub folders alike; the check includes hidden
    // entries, so dot files count too.
    EXPECT_TRUE(ensureFolder(nested, true));
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(QDir(nested).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // backslashes from paths written for the old program
    EXPECT_TRUE(ensureFolder(tmp.path() + u"\\x\\y\\"_s, false));
    // Backslashes are treated as separators, so the result is the nested folders x/y and not one
    // name containing backslashes.
    EXPECT_TRUE(QFileInfo(path(u"x/y"_s)).isDir());

    // a file in the way, and an empty path, are failures, not exceptions
    writeFile(path(u"file"_s), "x");
    // A plain file at the path, a path below a file and an empty path all return false rather than
    // throwing.
    EXPECT_FALSE(ensureFolder(path(u"file"_s), false));
    EXPECT_FALSE(ensureFolder(path(u"file/below"_s), false));
    EXPECT_FALSE(ensureFolder(QString(), true));
}

// Recreating a path that is a symbolic link removes only the link and makes a real folder there;
// deletion must not follow the link into the target.
TEST_F(FolderHelpers, RecreateDropsALinkButNotItsTarget)
{
    const QString target = path(u"target"_s);
    QDir().mkpath(target);
    writeFile(target + u"/precious.jpg"_s, "x");
    ASSERT_TRUE(QFile::link(target, path(u"thumb"_s)));

    EXPECT_TRUE(ensureFolder(path(u"thumb"_s), true));
    EXPECT_TRUE(QFileInfo(path(u"thumb"_s)).isDir());
    EXPECT_FALSE(QFileInfo(path(u"thumb"_s)).isSymLink());
    EXPECT_TRUE(QFile::exists(target + u"/precious.jpg"_s));
}

// Files, hidden ones included, are removed at every depth while the folders themselves stay. A
// link in d/sub points outside the tree, and the file it reaches must survive.
TEST_F(FolderHelpers, ClearFolderFilesKeepsFolders)
{
    QDir().mkpath(path(u"d/sub/deeper"_s));
    QDir().mkpath(path(u"outside"_s));
    writeFile(path(u"d/a.jpg"_s), "x");
    writeFile(path(u"d/.hidden"_s), "x");
    writeFile(path(u"d/sub/b.jpg"_s), "x");
    writeFile(path(u"d/sub/deeper/c.jpg"_s), "x");
    writeFile(path(u"outside/keep.jpg"_s), "x");
    ASSERT_TRUE(QFile::link(path(u"outside"_s), path(u"d/sub/link"_s)));

    clearFolderFiles(path(u"d"_s));

    EXPECT_TRUE(QFileInfo(path(u"d/sub/deeper"_s)).isDir());
    // Hidden and System are added so that dot files and other special entries count as leftovers.
    const QDir::Filters files = QDir::Files | QDir::Hidden | QDir::System;
    EXPECT_TRUE(QDir(path(u"d"_s)).entryList(files).isEmpty());
    EXPECT_TRUE(QDir(path(u"d/sub"_s)).entryList(files).isEmpty());
    EXPECT_TRUE(QDir(path(u"d/sub/deeper"_s)).entryList(files).isEmpty());
    EXPECT_TRUE(QFile::exists(path(u"outside/keep.jpg"_s)));

    // A folder that does not exist is simply skipped.
    clearFolderFiles(path(u"missing"_s)); // nothing to do, no failure
}

TEST_F(FolderHelpers, MakeFolderPathAndFileSize)
{
    EXPECT_TRUE(makeFolderPath(path(u"p/q/r"_s)));
    EXPECT_TRUE(QFileInfo(path(u"p/q/r"_s)).isDir());
    writeFile(path(u"blocker"_s), "x");
    // makeFolderPath reports success even when a file blocks the path, so its result does not
    // prove the folder exists.
    EXPECT_TRUE(makeFolderPath(path(u"blocker/below"_s))); // cannot be made, still success

    writeFile(path(u"p/photo.jpg"_s), QByteArray(1536, 'x'));
    EXPECT_EQ(fileSizeOf(path(u"p/photo.jpg"_s)), 1536);
    // Backslash separators are accepted. A missing file and a folder both report 0 rather than an
    // error.
    EXPECT_EQ(fileSizeOf(tmp.path() + u"\\p\\photo.jpg"_s), 1536);
    EXPECT_EQ(fileSizeOf(path(u"p/missing.jpg"_s)), 0);
    EXPECT_EQ(fileSizeOf(path(u"p"_s)), 0);
}

// --- spreadsheet export -------------------------------------------------------------------

namespace {

// Reads one member of a zip archive with the system's Python, which every test machine has.
QByteArray zipMember(const QString &archive, const QString &member)
{
    // Runs python3 from its absolute path, so the lookup does not depend on PATH.
    QProcess python;
    python.start(u"/usr/bin/python3"_s,
                 {u"-c"_s,
                  u"import sys, zipfile; sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))"_s,
                  archive, member});
    // On a timeout of 30 seconds or a non-zero exit, an empty array comes back; sheetCells then
    // yields an empty map, which the callers assert against.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return python.readAllStandardOutput();
}

// Cell reference ("A3") -> text of the first sheet.
QHash<QString, QString> sheetCells(const QString &archive)
{
    // Shared strings are indexed by the order of their <t> elements, which is the index a shared
    // cell's <v> holds.
    QStringList shared;
    QXmlStreamReader strings(zipMember(archive, u"xl/sharedStrings.xml"_s));
    while (!strings.atEnd()) {
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t"_s)
            shared.append(strings.readElementText());
    }

    QHash<QString, QString> cells;
    QXmlStreamReader sheet(zipMember(archive, u"xl/worksheets/sheet1.xml"_s));
    // ref and isShared carry the attributes of the latest <c> element to its following <v> child.
    QString ref;
    bool isShared = false;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == u"c"_s) {
            ref = sheet.attributes().value(u"r"_s).toString();
            isShared = sheet.attributes().value(u"t"_s) == u"s"_s;
            // Inserting an empty entry first means a cell without a <v> still shows up in
            // contains().
            cells.insert(ref, QString());
        } else if (sheet.name() == u"v"_s) {
            const QString v = sheet.readElementText();
            // For shared cells the value is an index into the strings read above; otherwise the
            // raw text of <v> is kept.
            cells[ref] = isShared ? shared.value(v.toInt()) : v;
        }
    }
    return cells;
}

// The first header row has an empty middle cell. The data covers a leading-zero number with a
// comma, an empty cell, and a cell holding a tab and a double quote, so quoting and escaping are
// exercised.
SpreadsheetExport::Table twoHeaderTable()
{
    SpreadsheetExport::Table t;
    t.headerRows = {{u"거래내역"_s, u""_s, u"금액"_s}, {u"일자"_s, u"UID"_s, u"원"_s}};
    t.rows = {{u"2018-09-03"_s, u"17"_s, u"001,500"_s},
              {u"2018-09-04"_s, u""_s, u"탭\t따옴표\""_s}};
    return t;
}

} // namespace

// Both header rows are written first, so data starts at row 3.
TEST(SpreadsheetExport, WorkbookHasHeaderRowsThenDataAsText)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(u"거래내역_20180903_1405.xlsx"_s);
    QString error;
    ASSERT_TRUE(SpreadsheetExport::write(file, twoHeaderTable(), u"ledger"_s, &error))
        << error.toStdString();

    const QHash<QString, QString> cells = sheetCells(file);
    ASSERT_FALSE(cells.isEmpty()) << "could not read the workbook back";
    EXPECT_EQ(cells.value(u"A1"_s), u"거래내역"_s);
    EXPECT_EQ(cells.value(u"C1"_s), u"금액"_s);
    EXPECT_EQ(cells.value(u"A2"_s), u"일자"_s);
    EXPECT_EQ(cells.value(u"B2"_s), u"UID"_s);
    EXPECT_EQ(cells.value(u"A3"_s), u"2018-09-03"_s);  // data from the third row
    EXPECT_EQ(cells.value(u"B3"_s), u"17"_s);
    EXPECT_EQ(cells.value(u"C3"_s), u"001,500"_s);     // kept as text, not a number
    EXPECT_EQ(cells.value(u"C4"_s), u"탭\t따옴표\""_s);
    // No row 5 means exactly the two data rows were written.
    EXPECT_FALSE(cells.contains(u"A5"_s));

    const QByteArray sheetXml = zipMember(file, u"xl/worksheets/sheet1.xml"_s);
    EXPECT_FALSE(sheetXml.contains("t=\"n\"")) << "numbers must stay text";
    EXPECT_TRUE(sheetXml.contains("<cols>")) << "column widths are set";
    // The sheet name is stored upper-cased: "ledger" becomes "LEDGER".
    EXPECT_TRUE(zipMember(file, u"xl/workbook.xml"_s).contains("name=\"LEDGER\""));
    EXPECT_TRUE(zipMember(file, u"xl/styles.xml"_s).contains("numFmtId=\"49\"")); // "@"
}

TEST(SpreadsheetExport, TextFileIsTabSeparated)
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(u"list.TXT"_s);
    // The format is chosen by extension, ignoring case (".TXT" is text).
    EXPECT_EQ(SpreadsheetExport::formatFor(file), SpreadsheetExport::Format::Text);
    EXPECT_EQ(SpreadsheetExport::formatFor(u"a.xlsx"_s), SpreadsheetExport::Format::Workbook);
    ASSERT_TRUE(SpreadsheetExport::write(file, twoHeaderTable(), u"ledger"_s));

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Cells are separated by tabs and lines end in CR LF. A field holding a tab or a quote is
    // wrapped in quotes with its inner quote doubled, and an empty cell leaves two tabs side by
    // side.
    EXPECT_EQ(text, u"거래내역\t\t금액\r\n"
                    u"일자\tUID\t원\r\n"
                    u"2018-09-03\t17\t001,500\r\n"
                    u"2018-09-04\t\t\"탭\t따옴표\"\"\"\r\n"_s);
}

TEST(SpreadsheetExport, FileNamesNoRowsAndTheOldWorkbookName)
{
    // The stamp is _yyyyMMdd_HHmm, so seconds are dropped: 14:05:59 gives 1405.
    EXPECT_EQ(SpreadsheetExport::proposedFileName(u"거래내역"_s, QDateTime(QDate(2018, 9, 3), QTime(14, 5, 59))),
              u"거래내역_20180903_1405"_s);
    EXPECT_EQ(SpreadsheetExport::proposedFileName(u"p"_s, QDateTime(QDate(2019, 1, 2), QTime(0, 0))),
              u"p_20190102_0000"_s);

    // Only a final .xls is widened to .xlsx, keeping the case of the letters given. Surrounding
    // blanks are trimmed, and an empty choice or a folder path gives an empty result.
    const std::pair<QString, QString> names[] = {
        {u"/home/k/ledger.xls"_s, u"/home/k/ledger.xlsx"_s},   // the content is a workbook
        {u"/home/k/LEDGER.XLS"_s, u"/home/k/LEDGER.XLSX"_s},
        {u"/home/k/ledger.xlsx"_s, u"/home/k/ledger.xlsx"_s},
        {u"/home/k/ledger.txt"_s, u"/home/k/ledger.txt"_s},
        {u"/home/k/ledger.xls.txt"_s, u"/home/k/ledger.xls.txt"_s},
        {u"  /home/k/a.xls "_s, u"/home/k/a.xlsx"_s},
        {u""_s, u""_s},                                         // nothing chosen
        {u"/home/k/"_s, u""_s},                                 // a folder
    };
    for (const auto &[chosen, path] : names)
        EXPECT_EQ(SpreadsheetExport::savePath(chosen), path) << chosen.toStdString();

    RecordingPrompter prompter;
    // A positive count passes silently; zero shows one message and returns false.
    EXPECT_TRUE(SpreadsheetExport::hasRowsToExport(1, prompter));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(SpreadsheetExport::hasRowsToExport(0, prompter));
    EXPECT_EQ(prompter.texts(), QStringList{u"조회된 자료가 없습니다."_s});
}

// Each failure returns false and fills the error text: a missing folder for both formats, and a
// sheet name containing ':'. The bad-name case leaves no file behind.
TEST(SpreadsheetExport, FailuresAreReported)
{
    QTemporaryDir tmp;
    QString error;
    EXPECT_FALSE(SpreadsheetExport::write(tmp.filePath(u"no/such/dir/a.xlsx"_s), twoHeaderTable(),
                                          u"s"_s, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(SpreadsheetExport::write(tmp.filePath(u"no/such/dir/a.txt"_s), twoHeaderTable(),
                                          u"s"_s, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_FALSE(SpreadsheetExport::write(tmp.filePath(u"b.xlsx"_s), twoHeaderTable(),
                                          u"bad:name"_s, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(tmp.filePath(u"b.xlsx"_s)));
}

// Every column's display text is copied in model order. Header rows come from the horizontal
// header labels.
TEST(SpreadsheetExport, TableFromModelTakesEveryColumnAndHeaderRows)
{
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({u"일자"_s, u"UID"_s, u"금액"_s});
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            model.setItem(r, c, new QStandardItem(QString::number(r * 10 + c)));

    SpreadsheetExport::Table t = SpreadsheetExport::tableFromModel(model);
    ASSERT_EQ(t.headerRows.size(), 1);
    EXPECT_EQ(t.headerRows.at(0), (QStringList{u"일자"_s, u"UID"_s, u"금액"_s}));
    EXPECT_EQ(t.rows, (QList<QStringList>{{u"0"_s, u"1"_s, u"2"_s}, {u"10"_s, u"11"_s, u"12"_s}}));

    // With HeaderRowsRole on column 0 there are as many header rows as its list holds. Columns
    // without the role put their label in the first row and blanks below it.
    model.setHeaderData(0, Qt::Horizontal, QStringList{u"거래"_s, u"일자"_s},
                        SpreadsheetExport::HeaderRowsRole);
    t = SpreadsheetExport::tableFromModel(model);
    ASSERT_EQ(t.headerRows.size(), 2);
    EXPECT_EQ(t.headerRows.at(0), (QStringList{u"거래"_s, u"UID"_s, u"금액"_s}));
    EXPECT_EQ(t.headerRows.at(1), (QStringList{u"일자"_s, u""_s, u""_s}));
}
