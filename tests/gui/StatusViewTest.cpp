// The order status view offscreen against the stand-in lab: the list and its statuses, the
// details of a clicked order with its thumbnails, a cancellation, the parcel tracking window, the
// export, the kept column widths and the reach of every control from the keyboard.
#include "../tracking/TrackingLab.h"

#include "core/AppContext.h"
#include "core/UserSettings.h"
#include "tracking/DeliveryTrackingWindow.h"
#include "tracking/OrderDetailWidget.h"
#include "tracking/OrderThumbsWidget.h"
#include "tracking/StatusView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class StatusViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_lab.start(); }
    static void TearDownTestSuite() { s_lab.stop(); }
    void SetUp() override
    {
        // Stops this test at once when the suite-wide lab failed to start, before any setting is
        // read from it.
        ASSERT_NE(s_lab.lab, nullptr);
        s_lab.configure(settings);
        // Each test gets its own temporary folder, which is removed together with the fixture.
        settings.tempFolder = temp.path();
        labtest::useStudio1(user);
        user.EnableWorksheetPrint = true;
        // The view appends the waybill number after "wblNo=", so the tracking check below compares
        // against this base with the number added.
        user.DeliveryURL = s_lab.webBase() + u"/carrier/cj/tracking.html?wblNo="_s;
    }

    // Makes a view with a fixed clock, shows it and waits up to 30 s for the first search. The spy
    // is made before show() so a search that ends during show() is still counted. A timeout
    // records a failure but still returns the view.
    std::unique_ptr<StatusView> openView()
    {
        auto view = std::make_unique<StatusView>(context);
        // Every test sees the same moment, so nothing the view derives from the current date
        // changes with the real date.
        view->setClock([] { return QDateTime(QDate(2018, 9, 3), QTime(10, 0)); });
        QSignalSpy searched(view.get(), &StatusView::searchFinished);
        view->resize(1400, 900);
        view->show();
        EXPECT_TRUE(searched.wait(30000));
        return view;
    }

    // Scans the client name column top to bottom and returns the first matching row, or -1 when no
    // row has that name; the cancel step relies on -1 to show that a row has left the list.
    int rowOf(StatusView &view, const QString &clientName)
    {
        for (int r = 0; r < view.list()->rowCount(); ++r)
            if (view.list()->item(r, StatusView::ColClientName)->text() == clientName)
                return r;
        return -1;
    }

    // Scrolls first because visualItemRect gives a rectangle outside the viewport for a row that
    // is not on screen. The real mouse click on the viewport then runs the view's own click
    // handling.
    void click(StatusView &view, int row, int column)
    {
        QTableWidget *list = view.list();
        list->scrollToItem(list->item(row, column));
        const QRect cell = list->visualItemRect(list->item(row, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // One lab per suite; an inline static needs no definition outside the class.
    static inline labtest::TrackingLab s_lab;
    QTemporaryDir temp;
    AppSettings settings;
    // The settings file lives in this test's temporary folder, so every test starts with no saved
    // column widths. It depends on temp being declared above it.
    UserSettings userSettings{temp.filePath(u"user.ini"_s)};
    UserContext user;
    RecordingPrompter prompter;
    // Members are initialised in declaration order, so settings and prompter exist before db, and
    // db before context.
    DbGateway db{settings, prompter};
    AppContext context{settings, userSettings, user, db, prompter};
};

} // namespace

TEST_F(StatusViewTest, FollowsTheCustomersOrders)
{
    auto view = openView();
    ASSERT_TRUE(view->isOpened());
    EXPECT_EQ(view->windowTitle(), u"작업및 배송상태"_s);
    // Opening must prompt nothing; on failure every recorded text is printed.
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(u'\n').toStdString();
    QTableWidget *list = view->list();

    // columns: eleven of the order, one per production process; only the last processing time shows
    ASSERT_EQ(list->columnCount(), StatusView::ColFirstProcess + 7);
    EXPECT_EQ(list->horizontalHeaderItem(StatusView::ColStatus)->text(), u"작업상태"_s);
    EXPECT_EQ(list->horizontalHeaderItem(StatusView::ColFirstProcess)->text(), u"주문접수"_s);
    // Only the columns from ColDoc up to, but not including, LastProcessColumn are hidden. The
    // column index is printed on failure.
    for (int c = 0; c < list->columnCount(); ++c)
        EXPECT_EQ(list->isColumnHidden(c), c >= StatusView::ColDoc && c < StatusView::LastProcessColumn) << c;

    // Each order is found by its client name and checked for its status text and colour. Only the
    // order in progress is black.
    const struct
    {
        const char16_t *order;
        const char16_t *status;
        QColor colour;
    } expected[] = {
        {u"김민지 돌잔치", u"출고완료", QColor(0, 0, 255)},
        {u"윤아름 만삭", u"취소가능", QColor(0, 0, 255)},
        {u"오늘 접수 인화", u"작업중", QColor(0, 0, 0)},
        {u"시우 졸업사진", u"배송중", QColor(0, 0, 255)},
        {u"도하 돌스냅", u"취소가능", QColor(0, 0, 255)},
    };
    for (const auto &e : expected) {
        const int row = rowOf(*view, QString::fromUtf16(e.order));
        ASSERT_GE(row, 0) << QString::fromUtf16(e.order).toStdString();
        EXPECT_EQ(list->item(row, StatusView::ColStatus)->text(), QString::fromUtf16(e.status));
        EXPECT_EQ(list->item(row, StatusView::ColStatus)->foreground().color(), e.colour);
    }
    const int shipped = rowOf(*view, u"김민지 돌잔치"_s);
    EXPECT_EQ(list->item(shipped, StatusView::ColOutDate)->text(), u"2018-09-05"_s);
    // Month-day and time, for example "09-05 16:45", which is 11 characters.
    EXPECT_EQ(list->item(shipped, StatusView::LastProcessColumn)->text().size(), 11);  // "09-05 16:45"
    // the built-in widths, in characters of the list's font
    const int digit = list->fontMetrics().horizontalAdvance(u'0');
    EXPECT_NEAR(list->columnWidth(StatusView::ColOrderNo), 7 * digit, 10);
    EXPECT_NEAR(list->columnWidth(StatusView::ColSendTime), 17 * digit, 10);

    // a click shows the order's details; its thumbnails come over HTTP into the cache
    OrderDetailWidget *panel = view->detailPanel();
    // The detail panel stays hidden until a row is clicked.
    EXPECT_TRUE(panel->isHidden());
    auto *strip = panel->findChild<OrderThumbsWidget *>();
    click(*view, shipped, StatusView::ColClientName);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->findChild<QLabel *>(u"lblAmount"_s)->text(), u"7,140"_s);
    auto *details = panel->findChild<QTableWidget *>(u"detailList"_s);
    EXPECT_EQ(details->horizontalHeaderItem(0)->text(), u"사이즈"_s);
    EXPECT_EQ(details->rowCount(), 2);
    EXPECT_FALSE(panel->findChild<QLineEdit *>(u"txtUserMemo"_s)->isEnabled());
    // Thumbnails load asynchronously, so the test waits up to 20 s for all three.
    EXPECT_TRUE(QTest::qWaitFor([&] { return strip->count() == 3; }, 20000));
    EXPECT_TRUE(strip->folder().startsWith(view->thumbnailCache()));
    EXPECT_FALSE(strip->item(0)->icon().isNull());
    // The files option reshapes the details table to two columns with one row per file, so three
    // rows match the three thumbnails.
    panel->findChild<QRadioButton *>(u"optFiles"_s)->click();
    EXPECT_EQ(details->columnCount(), 2);
    EXPECT_EQ(details->rowCount(), 3);
    EXPECT_EQ(details->item(0, 0)->text(), u"IMG_0001.JPG"_s);

    // the screenshot of the view with an order open
    const QString shots = qEnvironmentVariable("QUILLARO_SCREENSHOT_DIR", QDir::tempPath());
    // Saved into QUILLARO_SCREENSHOT_DIR, or into the system temporary folder when that variable
    // is unset.
    view->grab().save(shots + u"/status-view.png"_s);

    // a parcel on its way: its status opens the carrier's page in the tracking window
    const int sending = rowOf(*view, u"이서아 백일앨범"_s);
    click(*view, sending, StatusView::ColStatus);
    DeliveryTrackingWindow *tracking = view->trackingWindow();
    ASSERT_NE(tracking, nullptr);
    EXPECT_TRUE(tracking->isVisible());
    // The window has a fixed size: its minimum equals its maximum.
    EXPECT_EQ(tracking->size(), DeliveryTrackingWindow::Size);
    EXPECT_EQ(tracking->minimumSize(), tracking->maximumSize());
    const QString page = s_lab.webBase() + u"/carrier/cj/tracking.html?wblNo=612345680011"_s;
    // The page loads asynchronously; the test waits until the browser's URL is DeliveryURL with
    // this waybill number appended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return tracking->browser()->url().toString() == page; }, 30000));
    EXPECT_EQ(panel->deliveryNumber(), u"612345680011"_s);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tracking->windowTitle().contains(u"배송조회"_s); }, 30000));
    tracking->grab().save(shots + u"/status-tracking.png"_s);

    // a cancellable order: asked, cancelled, its points restored, and the list searched again
    const int album = rowOf(*view, u"윤아름 만삭"_s);
    // The order number is read before the click because the cancelled row leaves the list once it
    // is searched again.
    const QString auid = list->item(album, StatusView::ColOrderNo)->text();
    // The spy exists before the click, so a search that ends inside the click is caught by count()
    // > 0 and the wait is skipped.
    QSignalSpy searched(view.get(), &StatusView::searchFinished);
    click(*view, album, StatusView::ColStatus);
    ASSERT_GE(prompter.messages.size(), 2);
    // The confirmation question is the second-to-last message and the result is the last one.
    EXPECT_EQ(prompter.messages[prompter.messages.size() - 2].text, u"주문번호-"_s + auid + u" 을 취소하시겠습니까?"_s);
    EXPECT_TRUE(prompter.texts().last().startsWith(u"주문이 취소 되었습니다.\n\n["_s));
    EXPECT_TRUE(prompter.texts().last().endsWith(u"]포인트가 복원 되었습니다. "_s));
    ASSERT_TRUE(searched.count() > 0 || searched.wait(30000));
    EXPECT_EQ(rowOf(*view, u"윤아름 만삭"_s), -1);

    // the cancelled orders: numbers in red
    searched.clear();
    // Ticking the cancelled box starts a new search that brings the cancelled order back.
    view->findChild<QCheckBox *>(u"chkCancel"_s)->click();
    ASSERT_TRUE(searched.count() > 0 || searched.wait(30000));
    const int cancelled = rowOf(*view, u"윤아름 만삭"_s);
    ASSERT_GE(cancelled, 0);
    EXPECT_EQ(list->item(cancelled, StatusView::ColStatus)->text(), u"사용자취소"_s);
    EXPECT_EQ(list->item(cancelled, StatusView::ColOrderNo)->foreground().color(), QColor(255, 0, 0));

    // every control has a name for assistive tools and takes the focus from the keyboard
    for (QWidget *w : view->findChildren<QWidget *>()) {
        // Widgets hidden within the view are skipped.
        if (!w->isVisibleTo(view.get()))
            continue;
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
            || qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)
            || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w);
        // Skips the inner parts of composite widgets: a spin box's own editor, headers, children
        // of tables and Qt's internal widgets named with "qt_".
        if (!control || w->parent()->inherits("QAbstractSpinBox") || w->inherits("QHeaderView")
            || w->parentWidget()->inherits("QTableView") || w->objectName().startsWith(u"qt_"_s))
            continue;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString();
        // Only the TabFocus bit is required, so both TabFocus and StrongFocus pass.
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
    }
}

TEST_F(StatusViewTest, KeepsColumnWidthsAndExports)
{
    {
        auto view = openView();
        view->list()->setColumnWidth(StatusView::ColItem, 300);
        view->close();
    }
    // Widths are stored comma-separated, one for each column.
    const QStringList saved = userSettings.value(u"StatusView"_s, u"ColWidth"_s).split(u',');
    ASSERT_EQ(saved.size(), StatusView::ColFirstProcess + 7);

    // a setting shorter than the columns: the rest get 10 characters
    userSettings.setValue(u"StatusView"_s, u"ColWidth"_s, saved.mid(0, 4).join(u','));
    // Only the first four widths remain; ColItem keeps its 300 pixels, so it must lie among them.
    // ColStatus falls back to 10 digit widths.
    auto view = openView();
    QTableWidget *list = view->list();
    const int digit = list->fontMetrics().horizontalAdvance(u'0');
    EXPECT_NEAR(list->columnWidth(StatusView::ColItem), 300, 2);
    EXPECT_NEAR(list->columnWidth(StatusView::ColStatus), 10 * digit, 10);

    // "엑셀저장" through the save dialog
    const QString file = temp.filePath(u"작업및배송.xlsx"_s);
    QString confirmation;
    // The export click blocks inside modal dialogs, so a timer polls every 20 ms and answers
    // whichever modal is active.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &driver, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialog->selectFile(file);
            // Accept is queued so the dialog leaves exec() from the event loop rather than from
            // inside this timer slot.
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            confirmation = box->text();
            box->accept();
        }
    });
    driver.start(20);
    view->findChild<QAbstractButton *>(u"cmdExcel"_s)->click();
    // Stopped once the click returns, after both the save dialog and the confirmation box have
    // closed.
    driver.stop();
    EXPECT_EQ(confirmation, u"저장되었습니다."_s);
    EXPECT_GT(QFileInfo(file).size(), 0);

    // the work order sheet command hands the selection over
    StatusView::WorksheetRequest request;
    // The handler only copies the request, so the test can inspect what the command handed over.
    view->setWorksheetHandler([&](const StatusView::WorksheetRequest &r) { request = r; });
    list->selectRow(0);
    view->findChild<QAbstractButton *>(u"cmdWorksheet"_s)->click();
    ASSERT_EQ(request.selected.size(), 1);
    // Selected entries are order numbers held as integers.
    EXPECT_EQ(request.selected.first(), list->item(0, StatusView::ColOrderNo)->text().toInt());
    EXPECT_FALSE(request.thumbnailFolder(request.selected.first()).isEmpty());
}
