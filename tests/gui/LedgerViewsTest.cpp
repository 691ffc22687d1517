// The ledger views, the report dialog and the preview window against the lab stand-in and a CUPS
// scheduler of the test's own.
#include "../integration/LabFixture.h"
#include "../integration/LabUsers.h"
#include "../ledger/PrivateCups.h"
#include "../support/RecordingPrompter.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "ledger/PointLedgerView.h"
#include "ledger/ReportPreviewWindow.h"
#include "ledger/RptDayListDialog.h"
#include "ledger/TransactionLedgerView.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Fixture for the ledger tests. The lab and the private print scheduler are started once for the
// whole suite and kept in statics. Each test gets fresh settings, a fresh prompter, a fresh
// gateway and a fresh user.
class LedgerViews : public ::testing::Test
{
protected:
    // The lab start fills s_lab, and SetUp asserts it is non-null, so a failed start fails each
    // test instead of crashing it. If the scheduler cannot start, s_cups is set back to null and
    // the reason stays in s_noCups, which the printing test then uses as its skip message.
    static void SetUpTestSuite()
    {
        labtest::startSuiteLab(s_lab, u"2018-10-15 10:00:00"_s);
        s_cups = new cupstest::PrivateCups;
        if (!s_cups->start(&s_noCups)) {
            delete s_cups;
            s_cups = nullptr;
        }
    }
    // Deletes the scheduler before it stops the lab. Both pointers end up null, so a later run of
    // the suite starts from scratch.
    static void TearDownTestSuite()
    {
        delete s_cups;
        s_cups = nullptr;
        labtest::stopSuiteLab(s_lab);
    }
    // The views take their default period from serverDate. For that reason the date is fixed here
    // rather than left to the lab's clock.
    void SetUp() override
    {
        ASSERT_NE(s_lab, nullptr);
        settings.mainConnectionString = s_lab->connectionString();
        labtest::useStudio1(user);
        user.serverDate = u"2018-10-15"_s;
    }
    // A label that is not found gives "<missing name>" instead of a null dereference, so a renamed
    // label shows up in the failure text.
    QString label(QWidget *w, const QString &name)
    {
        auto *l = w->findChild<QLabel *>(name);
        return l ? l->text() : u"<missing "_s + name + u'>';
    }
    // Assumes the widget has both date edits under these object names.
    void setPeriod(QWidget *w, const QDate &from, const QDate &to)
    {
        w->findChild<QDateEdit *>(u"fromDate"_s)->setDate(from);
        w->findChild<QDateEdit *>(u"toDate"_s)->setDate(to);
    }

    static inline labtest::LabProcess *s_lab = nullptr;
    static inline cupstest::PrivateCups *s_cups = nullptr;
    static inline QString s_noCups;
    AppSettings settings;
    RecordingPrompter prompter;
    // Members are initialised in declaration order, so settings and prompter already exist when db
    // is constructed from them.
    DbGateway db{settings, prompter};
    UserContext user;
};

TEST_F(LedgerViews, TransactionLedgerShowsTheDemoStudiosHistory)
{
    TransactionLedgerView view(db, user, prompter);
    // the period starts on the first of the server's month
    EXPECT_EQ(view.findChild<QDateEdit *>(u"fromDate"_s)->date(), QDate(2018, 10, 1));
    // The period spans two months and ends on the server date.
    setPeriod(&view, QDate(2018, 9, 1), QDate(2018, 10, 15));
    ASSERT_TRUE(view.search());
    auto *grid = view.findChild<QTableWidget *>(u"ledgerGrid"_s);
    // The 45 rows hold the detail rows, one subtotal row per day and a final total row at index
    // 44.
    ASSERT_EQ(grid->rowCount(), 45);
    EXPECT_EQ(grid->columnCount(), 13);
    EXPECT_EQ(grid->horizontalHeaderItem(11)->text(), u"잔액"_s);
    // subtotal rows: light orange, the first seven columns merged; the total row orange
    EXPECT_EQ(grid->item(2, 0)->text(), u"2018-09-05 소계"_s);
    EXPECT_EQ(grid->item(2, 5)->background().color(), QColor(255, 224, 192));
    // A subtotal row merges its first seven cells into the one that carries the date text.
    EXPECT_EQ(grid->columnSpan(2, 0), 7);
    EXPECT_EQ(grid->item(44, 0)->text(), u"2018-09-01~2018-10-15 합계"_s);
    // The total row repeats the closing balance shown in balanceLabel.
    EXPECT_EQ(grid->item(44, 11)->text(), u"-17,828"_s);
    EXPECT_EQ(grid->item(44, 12)->background().color(), QColor(255, 153, 0));
    // The summary figures agree: carried + orders − payments − dc = balance, that is −300,000 +
    // 448,266 − 161,090 − 5,004 = −17,828.
    EXPECT_EQ(label(&view, u"carriedLabel"_s), u"-300,000"_s);
    EXPECT_EQ(label(&view, u"ordersLabel"_s), u"448,266"_s);
    EXPECT_EQ(label(&view, u"paymentsLabel"_s), u"161,090"_s);
    EXPECT_EQ(label(&view, u"dcLabel"_s), u"5,004"_s);
    EXPECT_EQ(label(&view, u"balanceLabel"_s), u"-17,828"_s);
    // This point balance equals remainingLabel in the point ledger test, so the two views agree.
    EXPECT_EQ(label(&view, u"pointBalanceLabel"_s), u"40,337"_s);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(LedgerViews, PointLedgerShowsTheDemoStudiosPoints)
{
    PointLedgerView view(db, user, prompter);
    setPeriod(&view, QDate(2018, 9, 1), QDate(2018, 10, 15));
    ASSERT_TRUE(view.search());
    auto *grid = view.findChild<QTableWidget *>(u"pointGrid"_s);
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(2, 2)->text(), u"66,275"_s);
    EXPECT_EQ(grid->item(2, 4)->text(), u"윤아름 만삭"_s);
    // carried + added − used = remaining: 105,000 + 4,672 − 69,335 = 40,337.
    EXPECT_EQ(label(&view, u"carriedLabel"_s), u"105,000"_s);
    EXPECT_EQ(label(&view, u"addedLabel"_s), u"4,672"_s);
    EXPECT_EQ(label(&view, u"usedLabel"_s), u"69,335"_s);
    EXPECT_EQ(label(&view, u"remainingLabel"_s), u"40,337"_s);
}

TEST_F(LedgerViews, ReportDialogWithoutRows)
{
    RptDayListDialog dialog(db, user, prompter);
    // RptType chooses the report. The main window tests show 0 for the daily statement and 1 for
    // the per-size summary.
    dialog.setProperty("RptType", 1);
    setPeriod(&dialog, QDate(2010, 1, 1), QDate(2010, 1, 31));
    // With no rows, run reports one message and leaves no preview behind.
    dialog.run();
    EXPECT_EQ(prompter.texts(), QStringList{u"해당 데이터가 없습니다."_s});
    EXPECT_FALSE(dialog.takePreview().has_value());
}

TEST_F(LedgerViews, ReportPreviewExportsAndPrints)
{
    if (!s_cups)
        GTEST_SKIP() << s_noCups.toStdString();
    // a printer without A4: nothing is shown
    user.rptPrinter = QString::fromLatin1(cupstest::PrivateCups::kLetterQueue);
    {
        RptDayListDialog dialog(db, user, prompter);
        dialog.setProperty("RptType", 0);
        setPeriod(&dialog, QDate(2018, 9, 1), QDate(2018, 10, 15));
        dialog.run();
        EXPECT_EQ(prompter.texts(), QStringList{u"지정한 용지를 찾지 못했습니다."_s});
        EXPECT_FALSE(dialog.takePreview().has_value());
        // Cleared so that the later emptiness checks only see what the next dialog produced.
        prompter.clear();
    }

    // the PDF printer: the daily statement goes to a preview
    user.rptPrinter = QString::fromLatin1(cupstest::PrivateCups::kPdfQueue);
    RptDayListDialog dialog(db, user, prompter);
    dialog.setProperty("RptType", 0);
    // Shown before run so that the title, which follows RptType 0, can be checked on a live
    // window.
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), u"날짜별 거래처 집계표"_s);
    setPeriod(&dialog, QDate(2018, 9, 1), QDate(2018, 10, 15));
    dialog.run();
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(u" | "_s).toStdString();
    std::optional<RptDayListDialog::Preview> preview = dialog.takePreview();
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->title, u"날짜별 거래처 집계표"_s);
    EXPECT_EQ(preview->printerName, user.rptPrinter);

    // The window lays out its pages step by step while generating() is true. QTRY keeps the event
    // loop turning for up to 10 s until it finishes.
    ReportPreviewWindow window(preview->report, preview->printerName, prompter);
    window.resize(900, 700);
    window.show();
    EXPECT_EQ(window.previewWidget()->zoomFactor(), 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(!window.generating(), 10000);
    EXPECT_EQ(window.pageCount(), 3);
    EXPECT_EQ(window.previewWidget()->pageCount(), 3);

    QTemporaryDir dir;
    QString proposed;
    // The chooser stands in for the file dialog. It records the proposed name and answers with a
    // path that has no extension. The checks below find .pdf and .xlsx files, so the window adds
    // the extension itself.
    window.setFileChooser([&](const QString &name, const QString &) {
        proposed = name;
        // For "worksheet.pdf" this gives "worksheet". A name without a dot would give indexOf −1,
        // and left(−1) returns the whole string.
        return dir.filePath(name.left(name.indexOf(u'.')));  // the user typed no extension
    });
    window.findChild<QToolButton *>(u"pdfButton"_s)->click();
    EXPECT_EQ(proposed, u"worksheet.pdf"_s);
    EXPECT_EQ(pdftest::pageCount(dir.filePath(u"worksheet.pdf"_s)), 3);
    EXPECT_TRUE(pdftest::squeezed(pdftest::text(dir.filePath(u"worksheet.pdf"_s))).contains(u"매출합계448,266"_s));
    window.findChild<QToolButton *>(u"xlsButton"_s)->click();
    EXPECT_EQ(proposed, u"worksheet.xlsx"_s);
    QFile workbook(dir.filePath(u"worksheet.xlsx"_s));
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    // An xlsx workbook is a zip container, and zip files begin with these two bytes.
    EXPECT_TRUE(workbook.read(2) == "PK");  // a zip container: a real workbook
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(u" | "_s).toStdString();

    // without the preview the report is printed through the print dialog
    RptDayListDialog direct(db, user, prompter);
    // With the preview box unchecked, run goes straight to the print dialog hook and keeps no
    // preview.
    direct.setProperty("RptType", 1);
    setPeriod(&direct, QDate(2018, 9, 1), QDate(2018, 10, 15));
    direct.findChild<QCheckBox *>(u"previewCheck"_s)->setChecked(false);
    QString chosenPrinter;
    // The hook replaces the print dialog. It records the printer it was handed and returns true,
    // as if the user had accepted.
    direct.setPrintDialog([&](QPrinter &printer) {
        chosenPrinter = printer.printerName();
        return true;
    });
    // Set one second back, so that a file stamped within the same second still counts as new.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    direct.run();
    EXPECT_EQ(chosenPrinter, user.rptPrinter);
    EXPECT_FALSE(direct.takePreview().has_value());
    // the PDF printer wrote the two pages
    QString printed;
    // Polls up to 600 times at 100 ms, about a minute, for the scheduler's PDF output.
    for (int i = 0; i < 600 && printed.isEmpty(); ++i) {
        const QFileInfoList files = QDir(cupstest::PrivateCups::outputFolder())
                                        .entryInfoList({u"*.pdf"_s}, QDir::Files, QDir::Time);
        // Only files that are newer than the start, not empty, named like a job and already
        // readable as a PDF with pages count. A file still being written is skipped until the next
        // pass.
        for (const QFileInfo &f : files)
            if (f.lastModified() >= before && f.size() > 0 && f.fileName().contains(u"job_"_s)
                && pdftest::pageCount(f.absoluteFilePath()) > 0)
                printed = f.absoluteFilePath();
        if (printed.isEmpty())
            QTest::qWait(100);
    }
    // On failure the scheduler's log goes into the message.
    ASSERT_FALSE(printed.isEmpty()) << s_cups->log().toStdString();
    EXPECT_EQ(pdftest::pageCount(printed), 2);
    // Removed so that the output folder does not keep accumulating jobs.
    QFile::remove(printed);
}

TEST_F(LedgerViews, StopEndsAReportStillBeingLaidOut)
{
    // a long report: many bands, laid out a few at a time
    report::Report r;
    // 5000 bands of height 6, each with one numbered cell, is enough that layout is still running
    // right after construction.
    for (int i = 0; i < 5000; ++i) {
        report::Band band;
        band.height = 6;
        report::Cell cell;
        cell.rect = QRectF(0, 0, 50, 6);
        cell.text = QString::number(i);
        band.cells.append(cell);
        r.body.append(band);
    }
    ReportPreviewWindow window(r, QString(), prompter);
    // Layout is still in progress right after construction, so stop has something to end.
    EXPECT_TRUE(window.generating());
    // The click ends generation at once, and the message is raised without running the event loop.
    window.findChild<QToolButton *>(u"stopButton"_s)->click();
    EXPECT_FALSE(window.generating());
    EXPECT_EQ(prompter.texts(), QStringList{u"Report Stopped"_s});
    // The page count stays below 5000 / 45 = 111, so the layout stopped before all bands were
    // placed.
    EXPECT_LT(window.pageCount(), 5000 / 45);
}
