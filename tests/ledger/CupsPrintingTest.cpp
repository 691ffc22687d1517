// Printing through a real CUPS queue: the paper form look-up on the printers' drivers and the work
// order sheet sent without a dialog to the PDF printer, read back from what it printed, with the
// order marked printed in the lab.
#include "../integration/LabGatewayFixture.h"
#include "../integration/LabUsers.h"
#include "PrivateCups.h"

#include "ledger/PrintQueue.h"
#include "tracking/WorkOrderSheet.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kPdfQueue = QString::fromLatin1(cupstest::PrivateCups::kPdfQueue);
const QString kLetterQueue = QString::fromLatin1(cupstest::PrivateCups::kLetterQueue);

} // namespace

class CupsPrinting : public labtest::LabGatewaySuite<CupsPrinting>
{
public:
    static void SetUpTestSuite()
    {
        LabGatewaySuite::SetUpTestSuite();
        s_cups = new cupstest::PrivateCups;
        if (!s_cups->start(&s_skipReason)) {
            delete s_cups;
            s_cups = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_cups;
        s_cups = nullptr;
        LabGatewaySuite::TearDownTestSuite();
    }

protected:
    void SetUp() override
    {
        LabGatewaySuite::SetUp();
        if (!s_cups)
            GTEST_SKIP() << s_skipReason.toStdString();
        labtest::useStudio1(m_user);
        m_user.LabCompany = u"퀼라로 현상소"_s;
        m_user.companyTel = u"02-555-0000"_s;
    }

    int printedMark(qint64 auid)
    {
        EXPECT_TRUE(m_db.openMainConnection());
        DbRecordset rs = m_db.openQuery(u"select WorksheetPrinted from acpt where auid=%1"_s.arg(auid), m_db.mainConnection());
        const int mark = rs.eof() ? -1 : rs.toInt(0);
        rs.close();
        m_db.closeConnection();
        return mark;
    }

    static inline cupstest::PrivateCups *s_cups = nullptr;
    static inline QString s_skipReason;
    UserContext m_user;
};

TEST_F(CupsPrinting, PaperFormLookUp)
{
    EXPECT_EQ(PrintQueue::defaultPrinter(), kPdfQueue);
    EXPECT_TRUE(PrintQueue::printerNames().contains(kLetterQueue));
    // the PDF printer's driver has A4; the letter printer has only its one size
    EXPECT_GT(PrintQueue::ensurePaperForm(kPdfQueue, u"A4"_s, 210000, 297000), 0);
    EXPECT_EQ(PrintQueue::ensurePaperForm(kLetterQueue, u"A4"_s, 210000, 297000), -1);
    EXPECT_EQ(PrintQueue::ensurePaperForm(kLetterQueue, u"Letter"_s, 215900, 279400), 1);
    EXPECT_EQ(PrintQueue::ensurePaperForm(u"NoSuchPrinter"_s, u"A4"_s, 210000, 297000), -1);
    // the report printer when there is one of that name, otherwise the default
    EXPECT_EQ(PrintQueue::selectPrinter(kLetterQueue), kLetterQueue);
    EXPECT_EQ(PrintQueue::selectPrinter(u"NoSuchPrinter"_s), kPdfQueue);
}

TEST_F(CupsPrinting, WorkOrderSheetGoesToThePdfPrinterAndIsMarked)
{
    QTemporaryDir cache;
    const QString folder = cache.filePath(u"출력/1"_s);
    QDir().mkpath(folder);
    QImage thumb(200, 150, QImage::Format_RGB32);
    thumb.fill(QColor(120, 180, 220));
    const QString name = u"0001_4x6_PFX_10_없음-0001.JPG"_s;
    ASSERT_TRUE(thumb.save(folder + u'/' + name, "JPG"));

    // a report printer the system does not have: the default printer takes the sheet
    m_user.rptPrinter = u"NoSuchPrinter"_s;
    ASSERT_EQ(printedMark(1), 0);
    WorkOrderSheet::Printer printer(m_db, m_user, m_prompter);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ASSERT_TRUE(printer.printSheet(1, folder)) << m_prompter.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(printer.printerName(), kPdfQueue);
    EXPECT_TRUE(m_prompter.messages.isEmpty()) << m_prompter.texts().join(u" | "_s).toStdString();
    EXPECT_EQ(printedMark(1), 1);

    const QString printed = cupstest::PrivateCups::waitForJobOutput(printer.lastJob(), before);
    ASSERT_FALSE(printed.isEmpty()) << s_cups->log().toStdString();
    // the printer's PDF went through PostScript: its text is shapes now, but the page is one A4
    // sheet and its bar code still scans as the order code
    EXPECT_EQ(pdftest::pageCount(printed), 1);
    EXPECT_TRUE(pdftest::run(u"pdfinfo"_s, {printed}).contains(u"(A4)"_s));
    EXPECT_EQ(pdftest::barcodes(printed, cache.path()), QStringList{u"CODE-128:000001"_s});
    QFile::remove(printed);
}

TEST_F(CupsPrinting, PrinterWithoutA4PrintsNothing)
{
    m_user.rptPrinter = kLetterQueue;
    ASSERT_EQ(printedMark(2), 0);
    WorkOrderSheet::Printer printer(m_db, m_user, m_prompter);
    EXPECT_FALSE(printer.printSheet(2, {}));
    EXPECT_EQ(m_prompter.texts(), QStringList{u"지정한 용지를 찾지 못했습니다."_s});
    EXPECT_EQ(printer.lastJob(), 0);
    EXPECT_EQ(printedMark(2), 0);
}
