// Photos dropped on the order entry view, queued into the wait list, removed, and the wait list
// offered back after the view is gone.
#include "../support/RecordingPrompter.h"
#include "../integration/LabFixture.h"
#include "../integration/LabUsers.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "order/OrderEntryView.h"
#include "order/OrderWaitList.h"
#include "ui/DropHintWidget.h"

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
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class OrderLists : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { labtest::startSuiteLab(s_lab, u"2018-09-03 10:00:00"_s); }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }
    void SetUp() override
    {
        ASSERT_NE(s_lab, nullptr);
        ASSERT_TRUE(dir.isValid());
        settings.mainConnectionString = s_lab->connectionString();
        settings.SMSIP = s_lab->host;
        labtest::useStudio1(user);
    }

    // A small JPEG of w x h pixels at `dpi`.
    QString photo(const QString &folder, const QString &name, int w, int h, int dpi = 300)
    {
        QDir().mkpath(folder);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(40 + w % 200, 120, 200));
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        const QString path = folder + u'/' + name;
        EXPECT_TRUE(image.save(path, "JPG", 30));
        return path;
    }

    std::unique_ptr<OrderEntryView> openView()
    {
        auto view = std::make_unique<OrderEntryView>(db, settings, user, prompter);
        view->setDataFolder(dir.filePath(u"data"_s));
        view->resize(1400, 900);
        view->show();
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
        QWidget *target = hint->isVisible() ? static_cast<QWidget *>(hint)
                                            : view.findChild<QTableView *>(u"photoList"_s)->viewport();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isFilling(); }, 30000));
    }

    QString text(QWidget &view, const QString &name) { return view.findChild<QLabel *>(name)->text(); }

    static labtest::LabProcess *s_lab;
    QTemporaryDir dir;
    AppSettings settings;
    RecordingPrompter prompter;
    DbGateway db{settings, prompter};
    UserContext user;
};

labtest::LabProcess *OrderLists::s_lab = nullptr;

} // namespace

TEST_F(OrderLists, DroppedFolderIsListedQueuedRemovedAndOfferedBack)
{
    const QString wedding = dir.filePath(u"wedding"_s);
    photo(wedding, u"1.jpg"_s, 1200, 1800);
    photo(wedding, u"10.jpg"_s, 1200, 1800);
    photo(wedding, u"2.jpg"_s, 1500, 2100);  // 5x7
    photo(wedding + u"/hidden"_s, u"3.jpg"_s, 1200, 1800);
    QFile::rename(wedding + u"/hidden"_s, wedding + u"/.hidden"_s);

    auto view = openView();
    view->openTab(0);  // prints
    prompter.clear();
    drop(*view, wedding);

    auto *list = view->findChild<QTableView *>(u"photoList"_s);
    ASSERT_TRUE(list->isVisible());
    auto *model = list->model();
    ASSERT_EQ(model->rowCount(), 4);  // separator + three photos, hidden folder left out
    QStringList names;
    for (int r = 1; r < 4; ++r)
        names << model->index(r, 1).data().toString();
    EXPECT_EQ(names, (QStringList{u"1.jpg"_s, u"2.jpg"_s, u"10.jpg"_s}));  // natural order
    EXPECT_EQ(model->index(1, 2).data().toString(), u"4x6"_s);
    EXPECT_EQ(model->index(2, 2).data().toString(), u"5x7"_s);
    EXPECT_EQ(model->index(1, 11).data().toString(), u"1200x1800(300)"_s);
    const QString amount = text(*view, u"totalAmountLabel"_s);
    EXPECT_FALSE(amount.isEmpty());
    EXPECT_EQ(view->findChild<QLineEdit *>(u"customerNameBox"_s)->text(), u"wedding"_s);
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join(u'|').toStdString();

    view->findChild<QAbstractButton *>(u"cmdOrder"_s)->click();
    ASSERT_EQ(view->waitList().count(), 1) << prompter.texts().join(u'|').toStdString();
    EXPECT_EQ(view->waitList().at(0).amount, amount);
    EXPECT_EQ(view->waitList().at(0).productText, u"4x6=2,5x7=1"_s);
    EXPECT_EQ(view->waitList().fileEntries().size(), 3);
    EXPECT_EQ(text(*view, u"orderTotalLabel"_s), amount);
    EXPECT_FALSE(list->isVisible());  // the photo list is empty again

    // a second order from the same folder, under another name
    drop(*view, wedding);
    view->findChild<QLineEdit *>(u"customerNameBox"_s)->setText(u"두번째"_s);
    view->findChild<QAbstractButton *>(u"cmdOrder"_s)->click();
    ASSERT_EQ(view->waitList().count(), 2);
    auto *waitList = view->findChild<QTableView *>(u"waitList"_s);
    EXPECT_EQ(waitList->model()->rowCount(), 2);

    // a click on "삭제" of the first row asks, then the total counts the row left
    prompter.clear();
    const QRect cell = waitList->visualRect(waitList->model()->index(0, 0));
    QTest::mouseClick(waitList->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, u"okCancel"_s);
    EXPECT_EQ(prompter.messages[0].text, u"고객명[wedding]의 주문대기 목록을 삭제 하시겠습니까?"_s);
    ASSERT_EQ(view->waitList().count(), 1);
    EXPECT_EQ(view->waitList().at(0).customerName, u"두번째"_s);
    EXPECT_EQ(text(*view, u"orderTotalLabel"_s), amount);
    for (const FileEntry &f : view->waitList().fileEntries())
        EXPECT_EQ(f.position, 1);

    const QImage shot = view->grab().toImage();
    if (qEnvironmentVariableIsSet("QUILLARO_SCREENSHOTS"))
        shot.save(qEnvironmentVariable("QUILLARO_SCREENSHOTS") + u"/order-lists.png"_s);

    // the view goes away as a killed program would; the next one offers the list back
    view.reset();
    QFile::remove(wedding + u"/10.jpg"_s);
    prompter.clear();
    auto again = openView();
    ASSERT_GE(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, u"yesNo"_s);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(u"저장된 주문대기 목록이 있습니다. (1건)"_s));
    ASSERT_EQ(again->waitList().count(), 1);
    EXPECT_EQ(again->waitList().at(0).customerName, u"두번째"_s);
    EXPECT_EQ(text(*again, u"orderTotalLabel"_s), amount);
    EXPECT_EQ(again->waitList().staleFileCount(1), 1);  // 10.jpg is gone
    EXPECT_TRUE(prompter.texts().last().contains(u"[1]개"_s));
}
