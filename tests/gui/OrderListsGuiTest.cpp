// Photos dropped on the order entry view, queued into the wait list, removed, and the wait list
// offered back after the view is gone.
#include "../support/RecordingPrompter.h"
#include "../integration/LabFixture.h"
#include "../integration/LabUsers.h"
#include "../order/JpegFixtures.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "order/FileSearchDialog.h"
#include "order/ImageViewerDialog.h"
#include "order/OrderEntryView.h"
#include "order/OrderWaitList.h"
#include "ui/DropHintWidget.h"
#include "ui/ThumbnailStrip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class OrderLists : public ::testing::Test
{
protected:
    // The lab process is started once and shared by every test in the suite. When no lab is
    // running, s_lab stays null, and the check in SetUp stops each test on its own.
    static void SetUpTestSuite() { labtest::startSuiteLab(s_lab, u"2018-09-03 10:00:00"_s); }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }
    void SetUp() override
    {
        // A fatal failure in SetUp keeps gtest from running the test body, so no test runs against
        // an unset lab or an invalid temporary folder.
        ASSERT_NE(s_lab, nullptr);
        ASSERT_TRUE(dir.isValid());
        // Every view and gateway of the test reads these settings, so they must point at the
        // shared lab before any of them is built.
        settings.mainConnectionString = s_lab->connectionString();
        settings.SMSIP = s_lab->host;
        // The user is filled before openView, because every view of the test is built with it.
        labtest::useStudio1(user);
    }

    // A small JPEG of w x h pixels at `dpi`.
    QString photo(const QString &folder, const QString &name, int w, int h, int dpi = 300)
    {
        QDir().mkpath(folder);
        QImage image(w, h, QImage::Format_RGB32);
        // The red channel changes with the width, so photos of different sizes differ in content.
        // For example, w = 1200 gives 40 + 0 = 40, and w = 1500 gives 40 + 100 = 140.
        image.fill(QColor(40 + w % 200, 120, 200));
        // Qt stores density per metre. 300 DPI / 0.0254 ≈ 11811.02, which rounds to 11811 dots per
        // metre. The photo list later shows this as "(300)".
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        const QString path = folder + u'/' + name;
        // Quality 30 keeps the files small. A failed save is only recorded, and the path is still
        // returned.
        EXPECT_TRUE(image.save(path, "JPG", 30));
        return path;
    }

    // Each view opened in one test gets the same data folder inside the temporary dir. The
    // reopening steps rely on this to find the wait list left by the earlier view.
    std::unique_ptr<OrderEntryView> openView()
    {
        auto view = std::make_unique<OrderEntryView>(db, settings, user, prompter);
        view->setDataFolder(dir.filePath(u"data"_s));
        view->resize(1400, 900);
        view->show();
        // Opening finishes asynchronously, so the view is polled for up to 30 s. On a timeout the
        // failure is recorded and the view is still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->isOpened(); }, 30000));
        return view;
    }

    // Drops `path` on the empty photo list as a file manager does.
    void drop(OrderEntryView &view, const QString &path)
    {
        auto *hint = view.findChild<DropHintWidget *>(u"photoDropHint"_s);
        ASSERT_NE(hint, nullptr);
        auto *stack = view.findChild<QStackedWidget *>();
        Q_UNUSED(stack);
        // While the photo list is empty the drop hint is shown and takes the drop. Otherwise the
        // drop goes to the table's viewport, which is where item views receive drag events.
        QWidget *target = hint->isVisible() ? static_cast<QWidget *>(hint)
                                            : view.findChild<QTableView *>(u"photoList"_s)->viewport();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = target->rect().center();
        // A real drag only reaches the drop if the widget accepted the drag enter. The assertion
        // checks that the target would accept a file-manager drag before the drop is sent.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        // Filling the list runs after the drop returns. Waiting until it ends lets callers read
        // rows and messages that are complete.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isFilling(); }, 30000));
    }

    // Looks the label up by object name, so a renamed label surfaces as a null child here.
    QString text(QWidget &view, const QString &name) { return view.findChild<QLabel *>(name)->text(); }

    // Runs `act` on the modal window of type T once it is open (a modal exec() runs its own loop).
    template<typename T>
    void whenModal(QObject *context, std::function<void(T *)> act)
    {
        // A modal exec() blocks the caller until the window closes, so the action must be
        // scheduled before the triggering click. The timer fires inside the modal's own loop.
        // Parenting it to context deletes it with the view if it never fires.
        auto *poll = new QTimer(context);
        // The counter is held by a shared pointer, so each call of the copied lambda increments
        // the same value.
        auto tries = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, context, [poll, tries, act] {
            // Other modal windows are ignored, because the cast to T fails on them.
            if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
                // deleteLater only deletes once control returns to the event loop, so stop() and
                // act() still run on a live timer. Stopping first keeps a later tick from calling
                // act again while act itself waits in qWaitFor.
                poll->deleteLater();
                poll->stop();
                act(w);
            } else if (++*tries > 500) {
                poll->deleteLater();
                poll->stop();
            }
        });
        poll->start(10);
    }

    // A JPEG whose facts are in its markers: w x h pixels, `components` colours, a frame marker.
    void header(const QString &folder, const QString &name, int w, int h, int dpi = 300, int components = 3,
                int frame = 0xC0)
    {
        QDir().mkpath(folder);
        // Writes only the JPEG markers, so size, colour count and frame kind can be set without
        // encoding pixels. The refusal test passes 0xC2 for its progressive case.
        ASSERT_TRUE(jpegfix::write(folder + u'/' + name, jpegfix::headerOnly(w, h, components, frame, dpi)));
    }
    void openGroup(OrderEntryView &view, const QString &group)
    {
        // Takes the first group whose CategoryA matches exactly. If none matches, the test fails
        // with the group name.
        for (int i = 0; i < view.groups().size(); ++i) {
            if (view.groups()[i].CategoryA == group) {
                view.openTab(i);
                return;
            }
        }
        FAIL() << group.toStdString();
    }
    void choose(OrderEntryView &view, const QString &label, const QString &value)
    {
        // A negative row means the option label is absent. Reading valueOf back after chooseOption
        // catches a value the option does not offer.
        const int row = view.selectionState().find(label);
        ASSERT_GE(row, 0) << label.toStdString();
        view.chooseOption(row, value);
        ASSERT_EQ(view.selectionState().valueOf(label), value);
    }
    bool queue(OrderEntryView &view)
    {
        return view.queueOrder();
    }

    static labtest::LabProcess *s_lab;
    QTemporaryDir dir;
    AppSettings settings;
    RecordingPrompter prompter;
    // Members are built in declaration order, so settings and prompter exist before the gateway is
    // constructed with them.
    DbGateway db{settings, prompter};
    UserContext user;
};

// Null until SetUpTestSuite starts the lab. It stays null if the start fails.
labtest::LabProcess *OrderLists::s_lab = nullptr;

} // namespace

// One test walks the whole wait-list life: drop, queue, a second order, deletion, viewer, control
// names, then a view destroyed and reopened on the same data folder.
TEST_F(OrderLists, DroppedFolderIsListedQueuedRemovedAndOfferedBack)
{
    const QString wedding = dir.filePath(u"wedding"_s);
    photo(wedding, u"1.jpg"_s, 1200, 1800);
    photo(wedding, u"10.jpg"_s, 1200, 1800);
    // At 300 DPI, 1500 x 2100 px is 5 x 7 inches, while the 1200 x 1800 photos are 4 x 6 inches.
    photo(wedding, u"2.jpg"_s, 1500, 2100);  // 5x7
    photo(wedding + u"/hidden"_s, u"3.jpg"_s, 1200, 1800);
    // The photo is created first and its folder renamed afterwards, so the folder name starts with
    // a dot and the drop is expected to skip it.
    QFile::rename(wedding + u"/hidden"_s, wedding + u"/.hidden"_s);

    auto view = openView();
    view->openTab(0);  // prints
    // Clearing the prompter here means only messages raised by the drop are checked below.
    prompter.clear();
    drop(*view, wedding);

    auto *list = view->findChild<QTableView *>(u"photoList"_s);
    ASSERT_TRUE(list->isVisible());
    auto *model = list->model();
    ASSERT_EQ(model->rowCount(), 4);  // separator + three photos, hidden folder left out
    QStringList names;
    // Row 0 is the separator, so the photo rows are 1 to 3, and column 1 holds the file name.
    for (int r = 1; r < 4; ++r)
        names << model->index(r, 1).data().toString();
    EXPECT_EQ(names, (QStringList{u"1.jpg"_s, u"2.jpg"_s, u"10.jpg"_s}));  // natural order
    EXPECT_EQ(model->index(1, 2).data().toString(), u"4x6"_s);
    EXPECT_EQ(model->index(2, 2).data().toString(), u"5x7"_s);
    // Column 11 combines width x height with the DPI in parentheses.
    EXPECT_EQ(model->index(1, 11).data().toString(), u"1200x1800(300)"_s);
    const QString amount = text(*view, u"totalAmountLabel"_s);
    EXPECT_FALSE(amount.isEmpty());
    // With no name typed, the customer name comes from the dropped folder's name.
    EXPECT_EQ(view->findChild<QLineEdit *>(u"customerNameBox"_s)->text(), u"wedding"_s);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u'|').toStdString();

    view->findChild<QAbstractButton *>(u"cmdOrder"_s)->click();
    ASSERT_EQ(view->waitList().count(), 1) << prompter.texts().join(u'|').toStdString();
    // The queued order carries the amount the total label showed before queuing.
    EXPECT_EQ(view->waitList().at(0).amount, amount);
    // Photos are counted per size: 1.jpg and 10.jpg are 4x6 (2), and 2.jpg is 5x7 (1).
    EXPECT_EQ(view->waitList().at(0).productText, u"4x6=2,5x7=1"_s);
    EXPECT_EQ(view->waitList().fileEntries().size(), 3);
    EXPECT_EQ(text(*view, u"orderTotalLabel"_s), amount);
    EXPECT_FALSE(list->isVisible());  // the photo list is empty again

    // a second order from the same folder, under another name
    drop(*view, wedding);
    // The name is changed after the drop fills it, so the two orders can be told apart.
    view->findChild<QLineEdit *>(u"customerNameBox"_s)->setText(u"두번째"_s);
    view->findChild<QAbstractButton *>(u"cmdOrder"_s)->click();
    ASSERT_EQ(view->waitList().count(), 2);
    auto *waitList = view->findChild<QTableView *>(u"waitList"_s);
    EXPECT_EQ(waitList->model()->rowCount(), 2);

    // a click on "삭제" of the first row asks, then the total counts the row left
    prompter.clear();
    // Column 0 of each wait-list row is the delete cell.
    const QRect cell = waitList->visualRect(waitList->model()->index(0, 0));
    QTest::mouseClick(waitList->viewport(), Qt::LeftButton, {}, cell.center());
    // The deletion goes ahead, as the count below shows. So the recording prompter's answer to the
    // okCancel question let it through.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, u"okCancel"_s);
    EXPECT_EQ(prompter.messages[0].text, u"고객명[wedding]의 주문대기 목록을 삭제 하시겠습니까?"_s);
    ASSERT_EQ(view->waitList().count(), 1);
    EXPECT_EQ(view->waitList().at(0).customerName, u"두번째"_s);
    // Both orders came from the same three photos. So the one order left has the same amount, and
    // the total equals the first amount.
    EXPECT_EQ(text(*view, u"orderTotalLabel"_s), amount);
    // The surviving order is now first, and each of its file entries is expected to carry position
    // 1.
    for (const FileEntry &f : view->waitList().fileEntries())
        EXPECT_EQ(f.position, 1);

    // a double click opens the order's pictures; thumbnails come as their cells show
    QStringList viewerFiles;
    int thumbnails = 0;
    QString title;
    // The viewer opens modally on the double click. Its exec() only returns after the lambda calls
    // reject(), so the captured values are filled before the checks below.
    whenModal<ImageViewerDialog>(view.get(), [&](ImageViewerDialog *viewer) {
        title = viewer->findChild<QLabel *>(u"imageViewerTitle"_s)->text();
        viewerFiles = viewer->strip()->files();
        // Thumbnails load as their cells are shown, so the lambda waits until every listed file
        // has one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return viewer->strip()->loadedCount() == viewerFiles.size(); }, 10000));
        thumbnails = viewer->strip()->loadedCount();
        viewer->reject();
    });
    const QPoint nameCell = waitList->visualRect(waitList->model()->index(0, 1)).center();
    // Qt reports a double click only after a press and release at the same spot, so the full
    // sequence is sent.
    QTest::mousePress(waitList->viewport(), Qt::LeftButton, {}, nameCell);
    QTest::mouseRelease(waitList->viewport(), Qt::LeftButton, {}, nameCell);
    QTest::mouseDClick(waitList->viewport(), Qt::LeftButton, {}, nameCell);
    EXPECT_EQ(title, u"[주문종류: 출력] [고객명: 두번째] [상품명: 4x6=2,5x7=1] "_s);
    EXPECT_EQ(viewerFiles.size(), 3);
    EXPECT_EQ(thumbnails, 3);

    // every control of the lists can be found by its name
    for (const char *name : {"folderTree", "photoList", "waitList", "customerNameBox", "nameTemplateBox", "requirementsBox",
                             "cmdOrder", "addFilesCheck", "subfolderCheck", "perFolderCheck", "fileNameLink"}) {
        auto *w = view->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        // A button may be named by its own caption. Every other control must carry an accessible
        // name.
        EXPECT_FALSE(w->accessibleName().isEmpty() && !qobject_cast<QAbstractButton *>(w)) << name;
        // Every listed control must be able to take keyboard focus.
        EXPECT_NE(w->focusPolicy(), Qt::NoFocus) << name;
    }

    // The grab is always taken, but it is written only when the screenshot variable names a
    // folder.
    const QImage shot = view->grab().toImage();
    if (qEnvironmentVariableIsSet("QUILLARO_SCREENSHOTS"))
        shot.save(qEnvironmentVariable("QUILLARO_SCREENSHOTS") + u"/order-lists.png"_s);

    // the view goes away as a killed program would; the next one offers the list back
    view.reset();
    // Removing a file before reopening gives the restored order one file that no longer exists.
    QFile::remove(wedding + u"/10.jpg"_s);
    prompter.clear();
    // The new view finds the saved list in the shared data folder and asks about it while opening.
    auto again = openView();
    ASSERT_GE(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, u"yesNo"_s);
    // The question starts with the number of saved orders, here 1.
    EXPECT_TRUE(prompter.messages[0].text.startsWith(u"저장된 주문대기 목록이 있습니다. (1건)"_s));
    ASSERT_EQ(again->waitList().count(), 1);
    EXPECT_EQ(again->waitList().at(0).customerName, u"두번째"_s);
    EXPECT_EQ(text(*again, u"orderTotalLabel"_s), amount);
    // staleFileCount is asked about order 1 and counts its files missing from disk; only 10.jpg
    // was removed.
    EXPECT_EQ(again->waitList().staleFileCount(1), 1);  // 10.jpg is gone
    // The last message reports the missing-file count, 1.
    EXPECT_TRUE(prompter.texts().last().contains(u"[1]개"_s));
}

// One view takes an order of each group in turn. Wait-list indexes therefore grow 0, 1, then 2–3,
// then 4–5.
TEST_F(OrderLists, DemoOrdersOfEveryKindWithTheirRefusals)
{
    auto view = openView();

    // prints: a progressive, a CMYK and a low-resolution photo are each refused with the lab's text
    openGroup(*view, u"출력"_s);
    // Each case pairs a folder name, a function that adds one bad file to it, and the exact text
    // that must refuse that file.
    struct Refusal
    {
        QString folder;
        std::function<void(const QString &)> make;
        QString text;
    };
    const Refusal refusals[] = {
        {u"progressive"_s, [this](const QString &f) { header(f, u"p.jpg"_s, 1200, 1800, 300, 3, 0xC2); },
         u"JPEG저장옵션 포맷옵션이 [Progressive]로 저장된 파일이 1개 있습니다.\r\n\r\nBaseline(\"Standard\")으로 다시 저장후 주문 해 주세요."_s},
        {u"cmyk"_s, [this](const QString &f) { header(f, u"c.jpg"_s, 1200, 1800, 300, 4); },
         u"CMYK컬러모드 파일이1개 있습니다.\r\n\r\nRGB컬러모드로 변환후 주문 해 주세요."_s},
        {u"lowres"_s, [this](const QString &f) { header(f, u"l.jpg"_s, 600, 900, 150); },
         u"적정해상도가 아닌 파일이 [1]개 있습니다.\r\n\r\n파일 해상도는 200~400DPI로 맞추어서 주문해 주세요."_s},
    };
    for (const Refusal &r : refusals) {
        const QString folder = dir.filePath(r.folder);
        // A good photo sits beside the bad file, so only the bad file can cause the refusal.
        photo(folder, u"good.jpg"_s, 1200, 1800);
        r.make(folder);
        prompter.clear();
        drop(*view, folder);
        // The drop already warns with the refusal text. Queuing then refuses again with the same
        // text.
        EXPECT_EQ(prompter.texts().value(0), r.text) << r.folder.toStdString();
        prompter.clear();
        EXPECT_FALSE(queue(*view));
        EXPECT_EQ(prompter.texts().value(0), r.text) << r.folder.toStdString();
    }
    // No refused folder reached the wait list, so the prints order below is index 0.
    EXPECT_TRUE(view->waitList().isEmpty());
    const QString prints = dir.filePath(u"prints"_s);
    photo(prints, u"01.jpg"_s, 1200, 1800);
    photo(prints, u"02.jpg"_s, 1500, 2100);
    prompter.clear();
    drop(*view, prints);
    ASSERT_TRUE(queue(*view)) << prompter.texts().join(u'|').toStdString();

    // an album: ten spreads and a cover give 20 pages
    openGroup(*view, u"앨범"_s);
    // Options are chosen before the drop, so the dropped files are checked against them.
    choose(*view, u"사이즈"_s, u"8x8"_s);
    choose(*view, u"페이지"_s, u"20페이지"_s);
    const QString album = dir.filePath(u"album"_s);
    header(album, u"표지.jpg"_s, 5550, 2850);
    for (int i = 1; i <= 10; ++i)
        header(album, u"%1.jpg"_s.arg(i, 2, 10, QChar(u'0')), 4800, 2400);
    prompter.clear();
    drop(*view, album);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u'|').toStdString();
    ASSERT_TRUE(queue(*view)) << prompter.texts().join(u'|').toStdString();
    // The album is index 1, after the prints order. Its 11 files are the cover plus 10 spreads.
    EXPECT_EQ(view->waitList().at(1).fileCount, 11);

    // a set album: two album folders, their options from their names
    openGroup(*view, u"세트앨범"_s);
    choose(*view, u"사이즈"_s, u"10x10"_s);
    // The underscore-separated parts of each folder name become photo-list columns: the second
    // part ends up in column 0, a third part such as the volume count in column 8.
    const QString snap = dir.filePath(u"set/민수_스냅_2권"_s), plate = dir.filePath(u"set/민수_원판"_s);
    for (int i = 1; i <= 3; ++i)
        header(snap, u"%1.jpg"_s.arg(i), 3000, 3000);
    header(plate, u"1.jpg"_s, 3000, 3000);
    prompter.clear();
    {
        auto *hint = view->findChild<DropHintWidget *>(u"photoDropHint"_s);
        // The signal is emitted directly so both folders arrive in one drop without building drag
        // events.
        emit hint->pathsDropped({snap, plate});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isFilling(); }, 30000));
    }
    auto *list = view->findChild<QTableView *>(u"photoList"_s);
    ASSERT_EQ(list->model()->rowCount(), 4);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), u"스냅"_s);
    EXPECT_EQ(list->model()->index(1, 8).data().toString(), u"2권"_s);
    EXPECT_EQ(list->model()->index(3, 0).data().toString(), u"원판"_s);
    EXPECT_EQ(list->model()->index(1, 7).data().toString(), u"P3"_s);
    ASSERT_TRUE(queue(*view)) << prompter.texts().join(u'|').toStdString();
    // The set album adds two orders, at indexes 2 and 3, and both share set number 1.
    ASSERT_EQ(view->waitList().count(), 4);
    EXPECT_EQ(view->waitList().at(2).setNumber, u"1"_s);
    EXPECT_EQ(view->waitList().at(3).setNumber, u"1"_s);

    // a per-file product: each photo its own order, its size found per file
    openGroup(*view, u"액자"_s);
    choose(*view, u"액자재질"_s, u"원목"_s);
    // With per-file creation chosen, each dropped photo becomes its own order.
    choose(*view, u"사이즈"_s, u"<파일별 주문생성>"_s);
    const QString frames = dir.filePath(u"frames"_s);
    header(frames, u"a.jpg"_s, 2400, 3000);
    header(frames, u"b.jpg"_s, 1500, 2100);
    prompter.clear();
    drop(*view, frames);
    // The per-file drop raises an information message rather than a refusal.
    EXPECT_EQ(prompter.messages.value(0).kind, u"information"_s) << prompter.texts().join(u'|').toStdString();
    ASSERT_TRUE(queue(*view)) << prompter.texts().join(u'|').toStdString();
    // Two files give two orders, at indexes 4 and 5, with one file each.
    ASSERT_EQ(view->waitList().count(), 6);
    EXPECT_EQ(view->waitList().at(4).fileCount, 1);
    EXPECT_EQ(view->waitList().at(5).fileCount, 1);

    qint64 sum = 0;
    for (const WaitingOrder &w : view->waitList().orders())
        sum += QString(w.amount).remove(u',').toLongLong();
    EXPECT_GT(sum, 0);
    // The total label must equal the sum of every order's amount.
    EXPECT_EQ(text(*view, u"orderTotalLabel"_s).remove(u','), QString::number(sum));
    if (qEnvironmentVariableIsSet("QUILLARO_SCREENSHOTS"))
        view->grab().toImage().save(qEnvironmentVariable("QUILLARO_SCREENSHOTS") + u"/order-kinds.png"_s);

    view.reset();
    prompter.clear();
    // The reopened view restores all six orders, and the same total, from the shared data folder.
    auto again = openView();
    ASSERT_EQ(again->waitList().count(), 6);
    EXPECT_EQ(text(*again, u"orderTotalLabel"_s).remove(u','), QString::number(sum));
}

// A folder drop opens a file search. Cancelling it must leave no rows, no files and nothing to
// queue.
TEST_F(OrderLists, CancelledSearchLeavesThePhotoListEmpty)
{
    const QString folder = dir.filePath(u"many"_s);
    for (int i = 0; i < 3; ++i)
        photo(folder, u"%1.jpg"_s.arg(i), 120, 180);
    auto view = openView();
    view->openTab(0);
    // Scheduled before the drop, because the search dialog blocks in its own loop once it opens.
    whenModal<FileSearchDialog>(view.get(), [](FileSearchDialog *search) {
        search->findChild<QAbstractButton *>(u"searchCancelButton"_s)->click();
    });
    // The drop is sent as the hint's signal, so no drag events are needed.
    emit view->findChild<DropHintWidget *>(u"photoDropHint"_s)->pathsDropped({folder});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isFilling(); }, 10000));
    EXPECT_EQ(view->findChild<QTableView *>(u"photoList"_s)->model()->rowCount(), 0);
    EXPECT_TRUE(view->photoRows().files.isEmpty());
    // With no photos, queueOrder refuses and the wait list stays empty.
    EXPECT_FALSE(view->queueOrder());
    EXPECT_TRUE(view->waitList().isEmpty());
}
