/*
 * Google Test cases that drive the shared UI helpers (grid style and export, the folder picker,
 * focus colours and window placement) inside one QApplication. GuiEnvironment builds that
 * application before the first test and defaults it to the offscreen platform. Calls that open
 * modal windows block, so a test first builds a ModalSteps. Its timer polls the active modal
 * widget every 10 ms and answers each window with the next queued step, and done() afterwards
 * proves that every expected window appeared. makeGrid supplies the two-row grid with a hidden
 * middle column that several tests share.
 */
#include "ui/FocusColours.h"
#include "ui/FolderPickerDialog.h"
#include "ui/GridExport.h"
#include "ui/GridStyle.h"
#include "ui/WindowHelpers.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QFileSystemModel>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// gtest_main owns main(); the GUI tests share one QApplication made here if nobody made it yet.
class GuiEnvironment : public ::testing::Environment
{
public:
    // Runs once before any test and returns at once when a QApplication already exists, so an
    // existing application and its environment are left untouched.
    void SetUp() override
    {
        if (QApplication::instance())
            return;
        // each test process keeps its per-user data (payments kept for later) in a folder of its own
        static QTemporaryDir dataHome;
        // The folder is static, so it lives as long as the process, and per-user data the tests
        // write never lands in the real home folder; the variable must be set before the
        // application is built.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
        // The offscreen platform is only a default: a platform already named in the environment is
        // kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // the browser views run as root in tests and CI: without its sandbox
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // QApplication keeps references to argc and argv for its whole life, so they are static
        // here; locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "gui_tests";
        static char *argv[] = {name, nullptr};
        // the browser views need a shared GL context, set before the application exists
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // The application is never deleted and lives until the process exits.
        new QApplication(argc, argv);
    }
};

// Registering during static initialisation makes gtest run SetUp before the first test; gtest
// takes ownership of the environment object.
[[maybe_unused]] const auto *const guiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

// Answers the modal windows a call opens, one step per window, in order of appearance.
class ModalSteps : public QObject
{
public:
    using Step = std::function<void(QWidget *)>;

    // The timer starts in the constructor, so the object must exist before the blocking call whose
    // windows it answers; that call's nested event loop keeps the timer firing.
    explicit ModalSteps(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        // Each tick looks at the active modal widget and does nothing when none is visible, when
        // that window was already answered, or when no steps remain.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible() || modal->property("answered").toBool()
                || m_steps.isEmpty())
                return;
            // The window is marked before its step runs, so a window still closing on the next
            // tick is not handed the following step.
            modal->setProperty("answered", true);
            // takeFirst removes the step before calling it, so done() becomes true once the last
            // window is answered, even if that step fails an assertion.
            m_steps.takeFirst()(modal);
        });
        m_timer.start(10);
    }
    // True once every queued step was used; tests check it to prove that each expected window
    // really opened.
    bool done() const { return m_steps.isEmpty(); }

private:
    // Steps still waiting, in the order the windows are expected to appear.
    QList<Step> m_steps;
    // Fires every 10 ms while the object lives and stops when it is destroyed.
    QTimer m_timer;
};

// Builds a step that expects a QMessageBox, copies its text into *text and accepts it; the string
// must outlive the step.
ModalSteps::Step acceptMessage(QString *text)
{
    return [text](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(box, nullptr);
        *text = box->text();
        box->accept();
    };
}

// Two rows and three headed columns; the last cell of the second row holds far longer text than
// any other, and column 1 is hidden, which the width, navigation and export tests rely on.
QTableWidget *makeGrid(QWidget *parent)
{
    auto *grid = new QTableWidget(2, 3, parent);
    grid->setHorizontalHeaderLabels({u"일자"_s, u"UID"_s, u"금액"_s});
    const char16_t *cells[2][3] = {{u"2018-09-03", u"17", u"1,500"},
                                   {u"2018-09-04", u"18", u"아주 긴 금액 설명 텍스트"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            grid->setItem(r, c, new QTableWidgetItem(QString::fromUtf16(cells[r][c])));
    // Hidden column: editing navigation must skip it, fitting must keep it hidden, and export
    // still writes it.
    grid->setColumnHidden(1, true);
    return grid;
}

} // namespace

TEST(GridHelpers, StyleEmptiesTheGridAndEditsLikeTheCommonGrid)
{
    QWidget window;
    QTableWidget *grid = makeGrid(&window);
    // Styling clears the rows the grid already had, which the first expectation checks.
    applyGridStyle(grid);

    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_TRUE(grid->alternatingRowColors());
    EXPECT_EQ(grid->palette().color(QPalette::Base), QColor(235, 235, 235));
    EXPECT_EQ(grid->palette().color(QPalette::Highlight), QColor(54, 118, 188));
    EXPECT_EQ(grid->palette().color(QPalette::HighlightedText), QColor(Qt::white));
    EXPECT_TRUE(grid->font().bold());
    EXPECT_EQ(grid->font().pointSize(), 9);

    // Rows are added back after styling, since styling emptied the grid.
    grid->setRowCount(2);
    for (int c = 0; c < 3; ++c)
        grid->setItem(0, c, new QTableWidgetItem(u"old"_s));
    window.show();
    window.activateWindow();
    // Key presses only reach the editor once the window is active; without this wait the clicks
    // below could go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    grid->setCurrentCell(0, 0);

    // typing replaces the cell text; Enter keeps it and moves right past the hidden column
    QTest::keyClick(grid, Qt::Key_N);
    // The first key press opens a line editor seeded with that key, so "N" followed by "ew" gives
    // "new".
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, u"ew"_s);
    // The editor's length limit comes from the delegate's constant.
    EXPECT_EQ(editor->maxLength(), GridItemDelegate::MaxEditLength);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(grid->item(0, 0)->text(), u"new"_s);
    // From column 0, Enter skips hidden column 1 and lands on column 2 of the same row.
    EXPECT_EQ(grid->currentColumn(), 2);
    EXPECT_EQ(grid->currentRow(), 0);
}

TEST(GridHelpers, FitColumnWidthsFollowsTheLongestText)
{
    QWidget window;
    QTableWidget *grid = makeGrid(&window);
    // Both visible columns start at 5 px, so any fitting has to widen them.
    grid->setColumnWidth(0, 5);
    grid->setColumnWidth(2, 5);
    fitColumnWidths(grid);
    // Column 2 holds the long text, so it must end up wider than the date column, which in turn
    // must have grown past 5 px.
    EXPECT_GT(grid->columnWidth(2), grid->columnWidth(0));
    EXPECT_GT(grid->columnWidth(0), 5);
    EXPECT_TRUE(grid->isColumnHidden(1));
}

// Export opens a save dialog and then a confirmation box; the two steps answer them in that order.
TEST(GridExport, SavesEveryColumnAfterTheUserNamesTheFile)
{
    QTemporaryDir tmp;
    QWidget window;
    QTableWidget *grid = makeGrid(&window);
    const QString target = tmp.filePath(u"ledger.txt"_s);

    QString title, proposed, message;
    QStringList filters;
    // The first step records what the dialog offers before changing anything, then points it at
    // the target file.
    ModalSteps steps({[&](QWidget *w) {
                          auto *dialog = qobject_cast<QFileDialog *>(w);
                          ASSERT_NE(dialog, nullptr);
                          title = dialog->windowTitle();
                          filters = dialog->nameFilters();
                          // Only the base of the proposed name, without its extension, is kept, so
                          // it can be checked against the date-stamped pattern.
                          proposed = QFileInfo(dialog->selectedFiles().value(0)).completeBaseName();
                          // selectFile sets the chosen path before acceptance, so the export
                          // writes to target.
                          dialog->selectFile(target);
                          QMetaObject::invokeMethod(dialog, "accept"); // as the save button does
                      },
                      acceptMessage(&message)});
    QString error;
    EXPECT_EQ(exportGridToSpreadsheet(grid, u"거래내역"_s, u"거래내역"_s, &error),
              GridExportOutcome::Saved)
        << error.toStdString();
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(title, u"파일 저장열기"_s);
    EXPECT_EQ(filters, (QStringList{u"엑셀 파일(*.xlsx)"_s, u"Text 파일(*.txt)"_s}));
    // Expected shape: the given prefix, an underscore, eight digits, another underscore and four
    // digits.
    EXPECT_TRUE(QRegularExpression(u"^거래내역_\\d{8}_\\d{4}$"_s).match(proposed).hasMatch())
        << proposed.toStdString();
    EXPECT_EQ(message, u"저장되었습니다."_s);

    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The target ends in .txt, so the file is tab-separated UTF-8 text with CRLF line ends, and it
    // includes the header row and the hidden UID column.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), u"일자\tUID\t금액\r\n"
                                              u"2018-09-03\t17\t1,500\r\n"
                                              u"2018-09-04\t18\t아주 긴 금액 설명 텍스트\r\n"_s);
}

// Cancelling the save dialog gives Cancelled with no message; an empty grid gives NoRows and shows
// only a message box.
TEST(GridExport, NoRowsAndCancelWriteNothing)
{
    QWidget window;
    QTableWidget *grid = makeGrid(&window);

    QString message;
    {
        // This block's steps go out of scope, and their timer stops, before the second ModalSteps
        // starts; otherwise both would try to answer the same window.
        ModalSteps steps({[](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); }});
        EXPECT_EQ(exportGridToSpreadsheet(grid, u"p"_s, u"s"_s), GridExportOutcome::Cancelled);
        EXPECT_TRUE(steps.done());
    }
    grid->setRowCount(0);
    ModalSteps steps({acceptMessage(&message)});
    // With no rows, the message box is the only window, so one step is enough.
    EXPECT_EQ(exportGridToSpreadsheet(grid, u"p"_s, u"s"_s), GridExportOutcome::NoRows);
    EXPECT_EQ(message, u"조회된 자료가 없습니다."_s);
}

// The dialog opens at start, mirrors the tree's selection into its edit, and writes the edit into
// field only when OK is pressed.
TEST(FolderPicker, StartsAtTheFolderAndWritesTheChoiceOnOk)
{
    QTemporaryDir tmp;
    const QString start = tmp.filePath(u"down"_s);
    const QString chosen = tmp.filePath(u"down/사진"_s);
    // mkpath creates start as well, since chosen lies inside it.
    QDir().mkpath(chosen);
    QLineEdit field(u"unchanged"_s);

    QString startText, editAfterClick;
    ModalSteps steps({[&](QWidget *w) {
                          auto *edit = w->findChild<QLineEdit *>(u"folderEdit"_s);
                          auto *tree = w->findChild<QTreeView *>(u"folderTree"_s);
                          ASSERT_TRUE(edit && tree);
                          startText = edit->text();
                          auto *model = qobject_cast<QFileSystemModel *>(tree->model());
                          // The tree's current index must already be the start folder when the
                          // dialog opens.
                          EXPECT_EQ(model->filePath(tree->currentIndex()), start);
                          // Selecting in the tree must update the edit at once; the text is read
                          // right after the selection.
                          tree->setCurrentIndex(model->index(chosen));
                          editAfterClick = edit->text();
                          w->findChild<QPushButton *>(u"okButton"_s)->click();
                      },
                      [](QWidget *w) { w->findChild<QPushButton *>(u"cancelButton"_s)->click(); }});

    EXPECT_TRUE(pickFolder(nullptr, u"다운로드 폴더 설정"_s, &field, start));
    EXPECT_EQ(startText, start);
    EXPECT_EQ(editAfterClick, chosen);
    EXPECT_EQ(field.text(), chosen);

    // Cancel returns false and leaves the field as OK left it.
    EXPECT_FALSE(pickFolder(nullptr, u"다운로드 폴더 설정"_s, &field, start));
    EXPECT_EQ(field.text(), chosen);
}

TEST(InputFields, FocusColoursAndEnabledState)
{
    QWidget dialog;
    auto *name = new QLineEdit(u"홍길동"_s, &dialog);
    auto *regId = new QLineEdit(&dialog);
    // With an input mask, all of the displayed text must become selected when focus arrives,
    // matching text().
    regId->setInputMask(u"999-99-99999"_s);
    regId->setText(u"1234567890"_s);
    name->move(0, 0);
    regId->move(0, 40);
    // Installed on the parent before showing, so that both child fields get the focus colouring.
    FocusColours::install(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    const QColor lightBlue(210, 225, 242);
    name->setFocus();
    // QTRY_COMPARE waits, because the focus colouring and selection happen after event-loop
    // processing.
    QTRY_COMPARE(name->palette().color(QPalette::Base), lightBlue);
    QTRY_COMPARE(name->selectedText(), u"홍길동"_s);

    regId->setFocus();
    QTRY_COMPARE(regId->palette().color(QPalette::Base), lightBlue);
    QTRY_COMPARE(regId->selectedText(), regId->text());
    // The field that lost focus goes back to white.
    EXPECT_EQ(name->palette().color(QPalette::Base), QColor(Qt::white));

    // Reference colours are taken from the application palette before any change.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    const QColor windowBack = QApplication::palette().color(QPalette::Base);
    setControlEnabled(name, false);
    EXPECT_FALSE(name->isEnabled());
    // A disabled field's base becomes the button face colour in the Disabled group.
    EXPECT_EQ(name->palette().color(QPalette::Disabled, QPalette::Base), buttonFace);
    setControlEnabled(name, true);
    // Re-enabled and without focus, the field gets the application's base colour, not the focus
    // colour.
    EXPECT_EQ(name->palette().color(QPalette::Base), windowBack);

    // Date edits and radio buttons are only disabled, and their palette stays as it was.
    QDateEdit date;
    QRadioButton option;
    const QPalette datePalette = date.palette();
    setControlEnabled(&date, false);
    setControlEnabled(&option, false);
    EXPECT_FALSE(date.isEnabled());
    EXPECT_FALSE(option.isEnabled());
    EXPECT_EQ(date.palette(), datePalette);
}

TEST(WindowPlacement, CentreOverMainWindowAndTopMostInPlace)
{
    QMainWindow main;
    main.setGeometry(100, 50, 800, 600);
    QWidget child;
    child.resize(200, 100);

    // Centred over the main window: (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250, so the
    // frame's top left is (400, 300).
    centreWindow(&child, 1, &main);
    EXPECT_EQ(child.frameGeometry().topLeft(), QPoint(100 + 300, 50 + 250));

    // With 0 and no main window, the same halving is done over the child's screen geometry.
    centreWindow(&child, 0);
    const QRect screen = child.screen()->geometry();
    EXPECT_EQ(child.frameGeometry().topLeft(),
              QPoint(screen.left() + (screen.width() - 200) / 2,
                     screen.top() + (screen.height() - 100) / 2));

    // Shown first because changing window flags hides a visible Qt window; setTopMost must leave
    // it visible and at the same geometry.
    child.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&child));
    const QRect before = child.geometry();
    setTopMost(&child, true);
    EXPECT_TRUE(child.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(child.isVisible());
    EXPECT_EQ(child.geometry(), before);
    setTopMost(&child, false);
    EXPECT_FALSE(child.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(child.geometry(), before);
}
