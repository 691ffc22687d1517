// The order entry view sending its wait list against the stand-in (database, web pages and file
// server): the command and its captions, the controls held during a run, the transmission list,
// a stop with its summary and the retry of what the run left. With QUILLARO_SCREENSHOTS set to a
// folder, the transmission list is saved there during and after the runs.
#include "../integration/LabFixture.h"
#include "../integration/LabUsers.h"
#include "../support/RecordingPrompter.h"
#include "../transmit/TransmitFixtures.h"

#include "catalog/ProductTabsWidget.h"
#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "order/OrderEntryView.h"
#include "order/OrderWaitList.h"
#include "payment/PaymentGrid.h"
#include "transmit/CompletionDialog.h"
#include "transmit/TransmissionRun.h"

#include <QApplication>
#include <QTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace transmittest;

namespace {

// The same password, with its space and non-ASCII characters, goes to the lab's command line and
// to the site settings. The two must match or the upload cannot log in.
const QString kFtpPassword = u"view-test 열쇠"_s;

class TransmissionView : public ::testing::Test
{
protected:
    // The web port is picked before start because the lab takes it on its command line. The file
    // server gets port 0 and its real port is read back afterwards.
    static void SetUpTestSuite()
    {
        s_webPort = labtest::unusedPort(u"127.0.0.1"_s);
        labtest::startSuiteLab(s_lab, u"2018-09-03 10:00:00"_s,
                               {"--web-port", std::to_string(s_webPort), "--ftp-port", "0", "--ftp-password",
                                kFtpPassword.toStdString()});
        // s_lab stays null when the lab did not start; SetUp then fails every test.
        if (s_lab)
            s_ftpPort = s_lab->serverPort("ftp");
    }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }
    void SetUp() override
    {
        ASSERT_NE(s_lab, nullptr);
        ASSERT_GT(s_ftpPort, 0);
        settings.mainConnectionString = s_lab->connectionString();
        settings.SMSIP = s_lab->host;
        settings.TMPIP = s_lab->host;
        settings.site.webPort = s_webPort;
        settings.site.ftpPassword = kFtpPassword;
        settings.site.ftpPort = s_ftpPort;   // the lab's file server listens on a port of its own
        labtest::useStudio1(user);
        user.customerName = u"햇살사진관"_s;
        user.ftpUploadRoot = u"/"_s;
        user.companyTel = u"02-000-0000"_s;
    }

    // Data goes under the test folder, and the completion dialog closes itself after 200 ms so no
    // test waits on it. The view may open asynchronously, so the test waits up to 30 s.
    std::unique_ptr<OrderEntryView> openView()
    {
        auto view = std::make_unique<OrderEntryView>(db, settings, user, prompter);
        view->setDataFolder(m_dir.filePath(u"data"_s));
        view->setCompletionDialogMs(200);
        view->resize(1400, 900);
        view->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->isOpened(); }, 30000));
        return view;
    }

    // Writes one 1200x900 JPEG per photo under the client's folder. The static seed keeps counting
    // across calls so that no two pictures are alike.
    void queue(OrderEntryView &view, const QString &kind, const QString &client, int photos)
    {
        QList<FileEntry> files;
        for (int i = 0; i < photos; ++i) {
            static int seed = 0;
            const QString path =
                writeJpeg(m_dir.filePath(client + u'/' + QString::number(i) + u".jpg"_s), {1200, 900}, ++seed, i == 0);
            // The print kind gets print entries; every other kind gets album entries tied to the
            // client.
            files << (kind == u"출력"_s ? printFile(path) : albumFile(path, client));
        }
        WaitingOrder w;
        w.customerName = client;
        w.orderKind = kind;
        w.productText = kind + u"/기본/1"_s;
        w.amount = u"10,000"_s;
        w.fileCount = int(files.size());
        // The order's byte total is the sum of its files' sizes, matching fileCount entries.
        for (const FileEntry &f : files)
            w.bytes += f.sizeBytes;
        w.optionLines[0] = optionLine(kind, u"상품"_s, u"기본"_s, 10000, u"G000"_s);
        view.waitList().append(w, files);
    }

    // Saves a screenshot only when QUILLARO_SCREENSHOTS names a folder.
    static void shoot(QWidget &w, const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUILLARO_SCREENSHOTS");
        if (!folder.isEmpty())
            w.grab().save(folder + u'/' + name + u".png"_s);
    }

    // Records a failure naming the missing child and still returns whatever findChild gave back.
    template<typename T>
    T *find(QWidget *w, const QString &name)
    {
        T *child = w->findChild<T *>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }

    static inline labtest::LabProcess *s_lab = nullptr;
    static inline int s_webPort = 0;
    static inline int s_ftpPort = 0;
    QTemporaryDir m_dir;
    AppSettings settings;
    RecordingPrompter prompter;
    DbGateway db{settings, prompter};
    UserContext user;
};

}  // namespace

TEST_F(TransmissionView, SendsTheWaitListShowingEachFileWhileTheControlsWait)
{
    auto view = openView();
    auto *send = find<QPushButton>(view.get(), u"cmdTrans"_s);
    EXPECT_EQ(send->text(), u"주문/전송"_s);
    send->click();
    EXPECT_EQ(prompter.texts(), QStringList{u"주문대기된 주문 내역이 없습니다. 주문내역을 확인해 주세요."_s});
    prompter.clear();

    // Four files plus three files give the seven transmission rows checked at the end.
    queue(*view, u"출력"_s, u"김신부"_s, 4);
    queue(*view, u"앨범"_s, u"이신랑"_s, 3);
    int paymentOrders = -1;
    view->setPaymentStep([&](const QList<PaymentOrder> &orders, PaymentHandOver &) { paymentOrders = int(orders.size()); });

    TransmissionRun *run = view->transmissionRun();
    ASSERT_NE(run, nullptr);
    bool shot = false;
    bool heldDuringRun = false;
    QString captionDuringRun;
    // Samples the controls once, when a row at index 3 or beyond is first sending, so the run is
    // surely under way. The caption is read then too.
    QObject::connect(run, &TransmissionRun::rowChanged, view.get(), [&](int row) {
        if (shot || row < 3 || run->list().rows[row].state != TransmissionRow::State::Sending)
            return;
        shot = true;
        heldDuringRun = !find<ProductTabsWidget>(view.get(), u"productTabs"_s)->isEnabled()
            && !find<QTableView>(view.get(), u"waitList"_s)->isEnabled()
            && !find<QPushButton>(view.get(), u"cmdOrder"_s)->isEnabled();
        captionDuringRun = send->text();
        shoot(*view, u"transmission-during"_s);
    });
    send->click();
    // Waits up to 60 s for the whole run to finish.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isTransmitting(); }, 60000));
    EXPECT_EQ(paymentOrders, 2);
    EXPECT_TRUE(shot);
    EXPECT_TRUE(heldDuringRun);
    EXPECT_EQ(captionDuringRun, u"취 소"_s);
    // after the completion dialog closed itself
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(u'\n').toStdString();
    EXPECT_TRUE(view->waitList().isEmpty());
    EXPECT_EQ(send->text(), u"주문/전송"_s);
    EXPECT_TRUE(find<ProductTabsWidget>(view.get(), u"productTabs"_s)->isEnabled());
    // The retry button appears only when the run left something unsent.
    EXPECT_FALSE(find<QPushButton>(view.get(), u"retryFailedButton"_s)->isVisible());
    ASSERT_EQ(run->list().rows.size(), 7);
    for (const TransmissionRow &row : run->list().rows)
        EXPECT_EQ(row.state, TransmissionRow::State::Sent);
}

TEST_F(TransmissionView, AStopKeepsTheListWithItsReasonAndTheRetrySendsWhatIsLeft)
{
    // the photo book kind folder cannot be made: a file of that name is in the way
    const QString blocker = s_lab->rootPath() + u"/ftp/2018-09-03/포토북"_s;
    // A plain file at the folder's path, under the lab's date, keeps the photo book folder from
    // being made.
    writeBytes(blocker, "in the way");

    auto view = openView();
    // The print order is queued first, so it is sent before the photo book order fails.
    queue(*view, u"출력"_s, u"박고객"_s, 2);
    queue(*view, u"포토북"_s, u"최고객"_s, 2);
    find<QPushButton>(view.get(), u"cmdTrans"_s)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isTransmitting(); }, 60000));

    // Two messages: the folder error, then a summary titled with the send button's name.
    ASSERT_EQ(prompter.messages.size(), 2) << prompter.texts().join(u'\n').toStdString();
    EXPECT_EQ(prompter.messages[0].text, u"폴더 [\\포토북] 생성 에러"_s);
    EXPECT_EQ(prompter.messages[1].title, u"cmdTrans"_s);
    EXPECT_TRUE(prompter.messages[1].text.contains(u"총주문건수2중 1건 전송이 취소 되었습니다."_s));
    EXPECT_TRUE(prompter.messages[1].text.contains(u"[폴더 [\\포토북] 생성 에러]"_s));
    // the order not sent stays, the list shows what became of each file
    ASSERT_EQ(view->waitList().count(), 1);
    EXPECT_EQ(view->waitList().at(0).customerName, u"최고객"_s);
    auto *list = find<QTableView>(view.get(), u"transmissionList"_s);
    EXPECT_TRUE(list->isVisible());
    // Row 0 is the first print file, shown as sent on a navy background.
    EXPECT_EQ(list->model()->index(0, 1).data().toString(), u"전송완료"_s);
    EXPECT_EQ(list->model()->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0, 0, 128));
    // Rows 0 and 1 are the two print files, so row 2 is the first photo book file; column 4 gives
    // its failure reason.
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), u"tmp_002"_s);
    EXPECT_EQ(list->model()->index(2, 1).data().toString(), u"전송실패"_s);
    EXPECT_EQ(list->model()->index(2, 4).data().toString(), u"폴더 [\\포토북] 생성 에러"_s);
    auto *retry = find<QPushButton>(view.get(), u"retryFailedButton"_s);
    EXPECT_TRUE(retry->isVisible());
    shoot(*view, u"transmission-after-stop"_s);

    // With the blocker gone, the retry sends only the order that was left.
    QFile::remove(blocker);
    prompter.clear();
    retry->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isTransmitting(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, 5000));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(u'\n').toStdString();
    EXPECT_TRUE(view->waitList().isEmpty());
    EXPECT_FALSE(retry->isVisible());
}

TEST_F(TransmissionView, NothingIsSentWithoutAPaymentTheCustomerMustMake)
{
    auto view = openView();
    queue(*view, u"출력"_s, u"정고객"_s, 1);
    auto *send = find<QPushButton>(view.get(), u"cmdTrans"_s);

    // the payment dialog closed with its close box: the wait list stays as it was
    view->setPaymentStep([](const QList<PaymentOrder> &, PaymentHandOver &h) { h.bPaymentCancel = true; });
    send->click();
    EXPECT_FALSE(view->isTransmitting());
    EXPECT_EQ(send->text(), u"주문/전송"_s);
    EXPECT_EQ(view->waitList().count(), 1);
    EXPECT_TRUE(prompter.messages.isEmpty());

    // a customer who must pay first and paid nothing
    user.MustPayment = 1;
    settings.site.administratorContact = u"02-123-4567"_s;
    view->setPaymentStep([](const QList<PaymentOrder> &, PaymentHandOver &) {});
    send->click();
    EXPECT_FALSE(view->isTransmitting());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, u"결제내역 반환에 오류가 발생했습니다.\r\n\r\n"_s + QString(34, u'-')
                                             + u"\r\n\r\n관리자에게 연락 바랍니다.02-123-4567"_s);
    EXPECT_EQ(send->text(), u"주문/전송"_s);
    EXPECT_EQ(view->waitList().count(), 1);
    // No run started, so no journal file was written for this user.
    EXPECT_FALSE(TransmissionRun::journalOf(m_dir.filePath(u"data"_s), user).exists());
}

TEST_F(TransmissionView, TheCompletionDialogAnswersAndClosesItself)
{
    CompletionDialog asked;
    // The zero-delay shot fires once exec() runs its event loop, and the click answers 1.
    QTimer::singleShot(0, &asked, [&] { find<QPushButton>(&asked, u"statusViewButton"_s)->click(); });
    asked.exec();
    EXPECT_EQ(asked.answer(), 1);
    EXPECT_EQ(asked.windowTitle(), u"주문 완료"_s);

    CompletionDialog left;
    // With no click, the dialog closes after 50 ms and its answer stays 0.
    left.setSelfCloseMs(50);
    left.exec();   // nobody answers: it closes itself
    EXPECT_EQ(left.answer(), 0);
}
