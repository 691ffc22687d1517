// The order entry view and the item picker against the lab stand-in (database and web pages).
#include "../support/RecordingPrompter.h"
#include "../integration/LabFixture.h"
#include "../integration/LabUsers.h"

#include "core/AppSettings.h"
#include "core/UserContext.h"
#include "catalog/ProductTabsWidget.h"
#include "db/DbGateway.h"
#include "order/OrderEntryView.h"
#include "catalog/ItemPickerDialog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class OrderEntry : public ::testing::Test
{
protected:
    // One lab process serves every test in the suite. Passing "0" as the web port lets the lab
    // choose its own port, which is read back once the lab is running. If the start fails, s_lab
    // stays null and the assertion in SetUp stops each test.
    static void SetUpTestSuite()
    {
        // the lab reports its web port once the pages listen
        labtest::startSuiteLab(s_lab, u"2018-09-03 10:00:00"_s, {"--web-port", "0"});
        if (s_lab)
            s_webPort = s_lab->webPort;
    }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }
    // Points the settings at the lab's database, host and web port, so that preview URLs and
    // picker pages are served by the lab, then signs in the studio user.
    void SetUp() override
    {
        // An ASSERT inside SetUp returns early, so the test body never runs when the lab failed to
        // start.
        ASSERT_NE(s_lab, nullptr);
        settings.mainConnectionString = s_lab->connectionString();
        settings.SMSIP = s_lab->host;
        settings.site.webPort = s_webPort;
        labtest::useStudio1(user);
    }

    // Uses EXPECT rather than ASSERT, so a missing child records a failure that names the object
    // and still returns, handing nullptr to the caller.
    template<typename T>
    T *find(QWidget *w, const QString &name)
    {
        T *child = w->findChild<T *>(name);
        EXPECT_NE(child, nullptr) << name.toStdString();
        return child;
    }
    // Reads a QLabel's text by object name, going through find so that a missing label is reported
    // by name.
    QString text(QWidget *w, const QString &name) { return find<QLabel>(w, name)->text(); }

    // Picks a value in the option grid's drop-down as the user does.
    void pickOption(OrderEntryView &view, const QString &label, const QString &value)
    {
        auto *grid = find<QTableView>(&view, u"optionGrid"_s);
        // Looks up the row by its label through the view's selection state, not by a fixed
        // position. Picking another frame type rebuilds the rows, as the third pick in the first
        // test shows.
        const int row = view.selectionState().find(label);
        ASSERT_GE(row, 0) << label.toStdString();
        const QModelIndex index = grid->model()->index(row, 1);
        grid->setCurrentIndex(index);
        // edit() opens the delegate's editor inside the viewport, which is why the combo box is
        // searched for there and not on the grid.
        grid->edit(index);
        auto *combo = grid->viewport()->findChild<QComboBox *>();
        ASSERT_NE(combo, nullptr);
        const int i = combo->findText(value);
        ASSERT_GE(i, 0) << value.toStdString();
        combo->setCurrentIndex(i);
        // setCurrentIndex alone does not emit activated. The view reacts to the user's choice, so
        // the signal is emitted here the way a click would emit it.
        emit combo->activated(i);
        // Waits until the value is committed to the selection state, then until the editor closes.
        // Otherwise the next pick's findChild could return this stale combo box.
        QTRY_COMPARE(view.selectionState().valueOf(label), value);
        QTRY_VERIFY(!grid->viewport()->findChild<QComboBox *>());
    }

    // Set once in SetUpTestSuite and shared by all tests. SetUp copies them into each test's
    // settings.
    static labtest::LabProcess *s_lab;
    static int s_webPort;
    AppSettings settings;
    RecordingPrompter prompter;
    // Members are built in declaration order, so settings and prompter already exist when db takes
    // them by reference.
    DbGateway db{settings, prompter};
    UserContext user;
};

labtest::LabProcess *OrderEntry::s_lab = nullptr;
int OrderEntry::s_webPort = 0;

} // namespace

TEST_F(OrderEntry, TabsOptionsAmountsAndDueDate)
{
    OrderEntryView view(db, settings, user, prompter);
    view.resize(1200, 800);
    view.show();
    // The view loads its tabs and customer data from the lab database, so the test waits up to 30
    // seconds for it to report that it is open.
    QTRY_VERIFY_WITH_TIMEOUT(view.isOpened(), 30000);
    EXPECT_EQ(view.objectName(), u"frmAcceptNew_new"_s);

    auto *tabs = find<ProductTabsWidget>(&view, u"productTabs"_s);
    // Eleven product tabs laid out over three rows.
    EXPECT_EQ(tabs->count(), 11);
    EXPECT_EQ(tabs->rowCount(), 3);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), u"앨범"_s);  // the customer's first tab
    EXPECT_EQ(text(&view, u"dueDateLabel"_s), u"2018-09-10"_s);
    EXPECT_FALSE(text(&view, u"unpaidLabel"_s).isEmpty());
    EXPECT_FALSE(text(&view, u"pointsLabel"_s).isEmpty());
    // Nothing is selected yet, so the order total is zero.
    EXPECT_EQ(text(&view, u"orderTotalLabel"_s), u"0"_s);

    // frames: the group's own lead time until a size is chosen
    find<QAbstractButton>(&view, u"productTab3"_s)->click();
    // Clicking the third tab selects the frame group, and the due date follows that group's own
    // lead time.
    EXPECT_EQ(view.selectionState().group.CategoryA, u"일반액자"_s);
    EXPECT_EQ(text(&view, u"dueDateLabel"_s), u"2018-09-07"_s);
    // The amount stays empty until a size makes the item priceable.
    EXPECT_EQ(text(&view, u"totalAmountLabel"_s), QString());
    EXPECT_TRUE(view.lastPreviewUrl().toString().contains(u"imageview.asp?imgn=일반액자_몰딩종류_클래식 몰딩_.jpg"_s))
        << view.lastPreviewUrl().toString().toStdString();
    // The preview URL must use the lab's web port set in SetUp, not a default one.
    EXPECT_EQ(view.lastPreviewUrl().port(), s_webPort);

    pickOption(view, u"사이즈"_s, u"8x10"_s);
    // With size 8x10 and quantity 1 the item costs 12,240, and choosing a size shortens the due
    // date.
    EXPECT_EQ(text(&view, u"totalAmountLabel"_s), u"12,240"_s);
    EXPECT_EQ(text(&view, u"dueDateLabel"_s), u"2018-09-05"_s);
    EXPECT_EQ(find<QLineEdit>(&view, u"summaryBox"_s)->text(), u"원목액자/클래식 몰딩/월넛/8x10/1"_s);
    // Column 2 of the grid holds each option's own price. The first row shows 9,690 of the 12,240
    // total.
    EXPECT_EQ(find<QTableView>(&view, u"optionGrid"_s)->model()->index(0, 2).data().toString(), u"9,690"_s);

    pickOption(view, u"수량"_s, u"2"_s);
    // Quantity 2 doubles the amount, 12,240 × 2 = 24,480, and leaves the due date unchanged.
    EXPECT_EQ(text(&view, u"totalAmountLabel"_s), u"24,480"_s);
    EXPECT_EQ(view.productSelection().dueDate, u"2018-09-05"_s);

    // Changing the frame type clears the chosen size and rebuilds the rows, so the moulding row
    // moves to index 1.
    pickOption(view, u"액자종류"_s, u"알루미늄액자"_s);
    EXPECT_EQ(view.selectionState().valueOf(u"사이즈"_s), QString());
    EXPECT_EQ(view.selectionState().find(u"몰딩종류"_s), 1);

    // the favourites of frames: one, applied from the panel
    find<QAbstractButton>(&view, u"favoriteButton"_s)->click();
    auto *list = find<QTableWidget>(&view, u"favoritesList"_s);
    // The frame group has exactly one favourite. Applying it restores the earlier summary with
    // quantity 1, so the amount is back to 12,240.
    ASSERT_EQ(list->rowCount(), 1);
    list->setCurrentCell(0, 0);
    find<QPushButton>(&view, u"favoriteApplyButton"_s)->click();
    EXPECT_EQ(find<QLineEdit>(&view, u"summaryBox"_s)->text(), u"원목액자/클래식 몰딩/월넛/8x10/1"_s);
    EXPECT_EQ(text(&view, u"totalAmountLabel"_s), u"12,240"_s);
}

TEST_F(OrderEntry, PrintPanelAppliesToEveryPhoto)
{
    OrderEntryView view(db, settings, user, prompter);
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(view.isOpened(), 30000);
    // openTab(0) opens the print tab directly, which shows the print panel instead of the option
    // grid.
    view.openTab(0);
    EXPECT_EQ(find<QWidget>(&view, u"printPanel"_s)->isVisibleTo(&view), true);
    EXPECT_FALSE(find<QAbstractButton>(&view, u"addFavoriteCheck"_s)->isEnabled());
    EXPECT_EQ(text(&view, u"dueDateLabel"_s), u"2018-09-05"_s);

    // The prompter is cleared so that only the message raised by the favourites button is checked.
    prompter.clear();
    find<QAbstractButton>(&view, u"favoriteButton"_s)->click();
    EXPECT_EQ(prompter.texts(), QStringList{u"이 카테고리는 즐겨찾기가 없습니다."_s});

    auto *type = find<QComboBox>(&view, u"printTypeCombo"_s);
    // The second print type changes the option list and disables the border choice. Switching back
    // restores the default paper.
    type->setCurrentIndex(1);
    emit type->activated(1);
    EXPECT_EQ(find<QComboBox>(&view, u"printOptionCombo"_s)->itemText(0), u"좌시작"_s);
    EXPECT_FALSE(find<QComboBox>(&view, u"borderCombo"_s)->isEnabled());
    type->setCurrentIndex(0);
    emit type->activated(0);
    EXPECT_EQ(find<QComboBox>(&view, u"paperCombo"_s)->currentText(), u"유광"_s);

    // two photos as intake leaves them
    PhotoRows &photos = view.photoRows();
    // Builds two photos the way intake leaves them. Each row's fileIndex points to its entry in
    // files, and that is where the option code is written.
    for (int i = 0; i < 2; ++i) {
        PhotoFile file;
        file.fullPath = u"/photos/IMG_%1.JPG"_s.arg(i);
        photos.files << file;
        PhotoRow row;
        row.fileName = u"IMG_%1.JPG"_s.arg(i);
        row.fullPath = file.fullPath;
        row.sizeName = u"4x6"_s;
        row.fileIndex = i;
        photos.rows << row;
    }
    // The rows were edited directly, so the view is told to re-read them.
    view.photosChanged();

    auto *border = find<QComboBox>(&view, u"borderCombo"_s);
    border->setCurrentIndex(1);
    emit border->activated(1);
    // Choosing a border by itself leaves every file's option code as it was.
    EXPECT_EQ(photos.files[0].optionCode, u"PFX"_s);  // a border alone applies nothing

    auto *quantity = find<QComboBox>(&view, u"quantityCombo"_s);
    // Index 2 means quantity 3. It reaches every row and also updates each file's option code.
    quantity->setCurrentIndex(2);
    emit quantity->activated(2);
    EXPECT_EQ(photos.rows[1].quantity, 3);
    EXPECT_EQ(photos.files[1].optionCode, u"PFB"_s);
    // The unit price is kept as the raw double text, not rounded.
    EXPECT_EQ(photos.rows[0].printUnitPrice, u"229.49999392032623"_s);
    // 2 × 3 × 229 = 1,374. The total therefore uses the unit price cut to 229 before multiplying,
    // not 6 × 229.49999, which would give about 1,377.
    EXPECT_EQ(text(&view, u"totalAmountLabel"_s), u"1,374"_s);  // 2 photos x 3 x 229
    EXPECT_EQ(text(&view, u"dueDateLabel"_s), u"2018-09-04"_s);
}

TEST_F(OrderEntry, PictureGroupsTakeTheirFirstChoiceFromThePicker)
{
    QStringList asked;
    OrderEntryView view(db, settings, user, prompter);
    // Replaces the picker dialog with a lambda. The lambda records the three-part path it is asked
    // for and always answers with the same item.
    view.setItemPicker([&](const QString &a, const QString &b, const QString &c) {
        asked << a + u'/' + b + u'/' + c;
        return u"우드보드 B형"_s;
    });
    view.show();
    QTRY_VERIFY_WITH_TIMEOUT(view.isOpened(), 30000);
    find<QAbstractButton>(&view, u"productTab5"_s)->click();
    // The picker is asked once, when the tab opens, with an empty third part, and its answer
    // becomes the value of the first row.
    EXPECT_EQ(asked, QStringList{u"우드보드/커버종류/"_s});
    EXPECT_EQ(view.selectionState().rows.value(0).Value, u"우드보드 B형"_s);
    EXPECT_EQ(find<QTableView>(&view, u"optionGrid"_s)->model()->headerData(0, Qt::Horizontal).toString(), u"뒤로"_s);
}

TEST_F(OrderEntry, ItemPickerReturnsTheClickedPicture)
{
    const QString base = settings.webBaseUrl();
    // caption joins the parts with arrows and drops an empty third part.
    EXPECT_EQ(ItemPickerDialog::caption(u"우드보드"_s, u"커버종류"_s, QString()), u"[우드보드] -> [커버종류]"_s);
    EXPECT_EQ(ItemPickerDialog::caption(u"액자"_s, u"액자재질"_s, u"원목"_s), u"[액자] -> [액자재질] -> [원목]"_s);

    ItemPickerDialog picker(base, user.adscode);
    picker.showItems(u"우드보드"_s, u"커버종류"_s, QString());
    picker.show();
    QTRY_VERIFY_WITH_TIMEOUT(picker.isPageLoaded(), 30000);
    auto *browser = find<QWebEngineView>(&picker, u"itemBrowser"_s);
    // three pictures: image4 … image6 do not exist and nothing breaks
    bool done = false;
    // The script runs asynchronously, so its callback sets done and the test waits for it. Only
    // image1 to image3 exist on the page.
    browser->page()->runJavaScript(u"[1,2,3,4].map(function(i){return !!document.getElementsByName('image'+i)[0];}).join()"_s,
                                   [&](const QVariant &v) {
                                       EXPECT_EQ(v.toString(), u"true,true,true,false"_s);
                                       done = true;
                                   });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    // Clicking a picture accepts the dialog and stores that picture's item.
    browser->page()->runJavaScript(u"document.getElementsByName('image2')[0].click()"_s);
    QTRY_COMPARE_WITH_TIMEOUT(picker.result(), int(QDialog::Accepted), 10000);
    EXPECT_EQ(picker.selectedItem(), u"우드보드 B형"_s);

    // shown again: the earlier pick is gone, and another picture is picked
    picker.showItems(u"우드보드"_s, u"커버종류"_s, QString());
    // showItems clears the earlier pick before the page loads again.
    EXPECT_TRUE(picker.selectedItem().isEmpty());
    // The result is reset to 0, which is QDialog::Rejected. Otherwise the result would still read
    // Accepted from the first pick, and the next wait would pass at once.
    picker.setResult(0);
    picker.show();
    QTRY_VERIFY_WITH_TIMEOUT(picker.isPageLoaded(), 30000);
    EXPECT_EQ(picker.windowTitle(), u"[우드보드] -> [커버종류]"_s);
    browser->page()->runJavaScript(u"document.getElementsByName('image3')[0].click()"_s);
    QTRY_COMPARE_WITH_TIMEOUT(picker.result(), int(QDialog::Accepted), 10000);
    EXPECT_EQ(picker.selectedItem(), u"우드보드 C형"_s);

    // a loaded page closed without a click gives nothing
    picker.showItems(u"우드보드"_s, u"커버종류"_s, QString());
    picker.show();
    QTRY_VERIFY_WITH_TIMEOUT(picker.isPageLoaded(), 30000);
    // Rejecting a loaded page without a click leaves selectedItem empty.
    picker.reject();
    EXPECT_EQ(picker.result(), int(QDialog::Rejected));
    EXPECT_TRUE(picker.selectedItem().isEmpty());
}

TEST_F(OrderEntry, ProductTabsAndOptionValuesWithoutAMouse)
{
    OrderEntryView view(db, settings, user, prompter);
    view.resize(1300, 700);
    view.show();
    view.activateWindow();
    // Key events are only delivered to an active window, so the test waits for activation before
    // sending any.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTRY_VERIFY_WITH_TIMEOUT(view.isOpened(), 30000);

    // a tab is reached with the keyboard and chosen with Space; an arrow key moves to the next one
    auto *frames = find<QAbstractButton>(&view, u"productTab3"_s);
    frames->setFocus();
    ASSERT_TRUE(frames->hasFocus());
    QTest::keyClick(frames, Qt::Key_Space);
    EXPECT_EQ(view.selectionState().group.CategoryA, u"일반액자"_s);
    // The Right arrow moves focus to the next tab and also selects it, which changes the group
    // category.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), u"productTab4"_s);
    EXPECT_EQ(view.selectionState().group.CategoryA, u"액자"_s);

    // assistive technology toggles a tab
    QAccessibleInterface *tab = QAccessible::queryAccessibleInterface(frames);
    ASSERT_NE(tab->actionInterface(), nullptr);
    // The accessible toggle action selects the frame tab again, just as a click would.
    tab->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(view.selectionState().group.CategoryA, u"일반액자"_s);

    // a value from the keyboard: move to the size's "선택" cell, open its list, go down to 8x10, Enter
    auto *grid = find<QTableView>(&view, u"optionGrid"_s);
    const int sizeRow = view.selectionState().find(u"사이즈"_s);
    ASSERT_GE(sizeRow, 0);
    grid->setFocus();
    // Starts on the label column, so the Right arrow must land on the value column before Return
    // opens the editor.
    grid->setCurrentIndex(grid->model()->index(sizeRow, 0));
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(sizeRow, 1));
    QTest::keyClick(grid, Qt::Key_Return);
    QComboBox *list = nullptr;
    // Waits until the editor exists and its popup list is visible before any keys go to the list.
    QTRY_VERIFY((list = grid->viewport()->findChild<QComboBox *>()) && list->view()->isVisible());
    const int target = list->findText(u"8x10"_s);
    ASSERT_GE(target, 0);
    // The loop is bounded at count + 1 presses, so it cannot spin forever if the target is never
    // reached.
    for (int i = 0; i <= list->count() && list->view()->currentIndex().row() != target; ++i)
        QTest::keyClick(list->view(), Qt::Key_Down);
    QTest::keyClick(list->view(), Qt::Key_Return);
    QTRY_COMPARE(view.selectionState().valueOf(u"사이즈"_s), u"8x10"_s);
    EXPECT_EQ(text(&view, u"totalAmountLabel"_s), u"12,240"_s);

    // assistive technology presses the "선택" cell and finds the open list inside the grid
    QTRY_VERIFY(!grid->viewport()->findChild<QComboBox *>());
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(table->tableInterface(), nullptr);
    const int quantityRow = view.selectionState().find(u"수량"_s);
    QAccessibleInterface *cell = table->tableInterface()->cellAt(quantityRow, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(QAccessible::Name), u"1"_s);
    EXPECT_EQ(cell->text(QAccessible::Description), u"수량 선택"_s);
    // The first columnCount accessible children form the header row. A cell's index is therefore
    // (row + 1) × columns + column.
    EXPECT_EQ(table->indexOfChild(cell), (quantityRow + 1) * table->tableInterface()->columnCount() + 1);
    ASSERT_NE(cell->actionInterface(), nullptr);
    // Pressing the cell opens its editor. This adds exactly one accessible child after the header
    // and cells, and that child is the editor's container.
    cell->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(table->childCount(), (grid->model()->rowCount() + 1) * grid->model()->columnCount() + 1);
    QAccessibleInterface *area = table->child(table->childCount() - 1);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->parent()->object(), grid);
    ASSERT_EQ(area->childCount(), 1);
    QAccessibleInterface *combo = area->child(0);
    EXPECT_EQ(combo->role(), QAccessible::ComboBox);
    EXPECT_EQ(combo->parent()->object(), area->object());
    auto *quantities = qobject_cast<QComboBox *>(combo->object());
    ASSERT_NE(quantities, nullptr);
    QTRY_VERIFY(quantities->view()->isVisible());
    // Sets the row in the popup list and commits it with Return, so the quantity becomes 2 and the
    // amount doubles to 24,480.
    quantities->view()->setCurrentIndex(quantities->model()->index(quantities->findText(u"2"_s), 0));
    QTest::keyClick(quantities->view(), Qt::Key_Return);
    QTRY_COMPARE(view.selectionState().valueOf(u"수량"_s), u"2"_s);
    EXPECT_EQ(text(&view, u"totalAmountLabel"_s), u"24,480"_s);
}
