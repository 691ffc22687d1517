// The main window against the lab stand-in, offscreen: the load sequence, menus and toolbar, the
// views they open, logout and another customer, the exit question, the account dialogs and a
// rendering with Korean text.
#include "../support/RecordingPrompter.h"
#include "../integration/LabFixture.h"

#include "core/AppContext.h"
#include "core/AppSettings.h"
#include "account/LoginDialog.h"
#include "app/MainWindow.h"
#include "app/MainWindowSize.h"
#include "app/PopupNoticesWidget.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "account/WebNoticeDialog.h"
#include "db/DbGateway.h"
#include "order/OrderEntryView.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <QDate>
#include <QRandomGenerator>

#include <functional>
#include <iostream>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// readable failure messages
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
// Google Test uses these PrintTo overloads when an EXPECT_EQ on QString or QUrl fails, so the
// values print as text.
static void PrintTo(const QUrl &url, std::ostream *out)
{
    *out << url.toString().toStdString();
}

namespace {

// Acts on the modal windows as they appear, one step per window, in order. A modal window
// nobody expected is recorded and closed, so that a wrong sequence fails instead of hanging.
class ModalDriver : public QObject
{
public:
    using Step = std::function<void(QDialog *)>;

    // The timer fires every 10 ms. Because a modal exec runs its own nested event loop, the timer
    // still fires while the test is blocked in that exec, and the steps act on the dialog from
    // inside it.
    explicit ModalDriver(QList<Step> steps = {})
        : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // The "driven" property marks a dialog that has already been handled. The next tick
            // may come before a rejected or accepted dialog has gone away, and the mark keeps that
            // tick from acting on it a second time.
            if (!modal || !modal->isVisible() || modal->property("driven").toBool())
                return;
            modal->setProperty("driven", true);
            // With no steps left, the dialog's title is recorded and the dialog is rejected. A
            // surplus dialog therefore shows up in unexpected instead of blocking the test
            // forever.
            if (m_steps.isEmpty()) {
                unexpected << modal->windowTitle();
                modal->reject();
                return;
            }
            // The step is removed before it runs, so done() is already true while the last step is
            // still inside its dialog.
            m_steps.takeFirst()(modal);
        });
        m_timer.start(10);
    }
    bool done() const { return m_steps.isEmpty(); }

    QStringList unexpected;

private:
    QList<Step> m_steps;
    // The timer belongs to the driver, so polling stops when the driver goes out of scope. The
    // tests scope drivers in blocks for this reason.
    QTimer m_timer;
};

// An ASSERT inside the lambda only returns from this step. The failure is recorded, and the button
// is not clicked.
ModalDriver::Step logInAs(const QString &user = {}, const QString &password = {}, QString *shownUser = nullptr)
{
    return [=](QDialog *dialog) {
        ASSERT_NE(qobject_cast<LoginDialog *>(dialog), nullptr) << dialog->windowTitle().toStdString();
        auto *userField = dialog->findChild<QLineEdit *>(u"userField"_s);
        // Reads the field before anything is typed, so the caller can check which user name the
        // dialog offered on its own.
        if (shownUser)
            *shownUser = userField->text();
        // With no user given, the prefilled credentials are kept and only the login button is
        // pressed.
        if (!user.isEmpty()) {
            userField->setText(user);
            dialog->findChild<QLineEdit *>(u"passwordField"_s)->setText(password);
        }
        dialog->findChild<QPushButton *>(u"logInButton"_s)->click();
    };
}

ModalDriver::Step cancelLogin()
{
    return [](QDialog *dialog) {
        ASSERT_NE(qobject_cast<LoginDialog *>(dialog), nullptr);
        dialog->findChild<QPushButton *>(u"cancelButton"_s)->click();
    };
}

// Rejects whatever dialog comes. It can report the dialog's title and pointer back to the caller.
ModalDriver::Step closeDialog(QString *title = nullptr, QDialog **seen = nullptr)
{
    return [=](QDialog *dialog) {
        if (title)
            *title = dialog->windowTitle();
        if (seen)
            *seen = dialog;
        dialog->reject();
    };
}

// Keeps processing events while it polls, 20 s by default, and returns whether the condition
// became true.
bool waitFor(const std::function<bool()> &condition, int ms = 20000)
{
    return QTest::qWaitFor(condition, ms);
}

// Counts only visible top-level widgets with the notice object name. Hidden or embedded ones do
// not count.
QList<QWidget *> noticeWindows()
{
    QList<QWidget *> found;
    for (QWidget *w : QApplication::allWidgets())
        if (w->objectName() == u"popupNoticeWindow" && w->isWindow() && w->isVisible())
            found << w;
    return found;
}

// "text" per entry, "-" per separator, " (shortcut)" and " [off]" where they apply.
QStringList describe(QMenu *menu)
{
    QStringList lines;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator()) {
            lines << u"-"_s;
            continue;
        }
        QString line = a->text();
        if (!a->shortcut().isEmpty())
            line += u" ("_s + a->shortcut().toString() + u')';
        if (!a->isEnabled())
            line += u" [off]"_s;
        lines << line;
    }
    return lines;
}

// Searches every menu under the menu bar and returns the first action whose text matches exactly,
// mnemonic and spaces included. The logout entry's text ends in two spaces, which is why describe
// shows three before its shortcut.
QAction *menuEntry(QMainWindow &window, const QString &text)
{
    for (QMenu *menu : window.menuBar()->findChildren<QMenu *>())
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
    return nullptr;
}

// Looks only inside the toolbar named mainToolBar, which must exist, and matches the button
// caption exactly. Returns null when nothing matches.
QToolButton *toolButton(QMainWindow &window, const QString &caption)
{
    for (QToolButton *b : window.findChild<QToolBar *>(u"mainToolBar"_s)->findChildren<QToolButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Returns null both for a missing button and for a button without a drop-down menu.
QAction *dropDownEntry(QMainWindow &window, const QString &button, const QString &text)
{
    QToolButton *b = toolButton(window, button);
    if (!b || !b->menu())
        return nullptr;
    for (QAction *a : b->menu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

QStringList childCaptions(MainWindow &window)
{
    QStringList captions;
    for (QMdiSubWindow *w : window.mdiArea()->subWindowList())
        captions << w->windowTitle();
    return captions;
}

// Pixels of the customer label's colour in the widget, as their x positions.
QList<int> labelColumns(QWidget *widget)
{
    // grab renders the widget offscreen into device pixels. Dividing x by the pixel ratio brings
    // the column back to widget coordinates. Only pixels of exactly this colour count, so
    // antialiased edges are left out, and a column appears once for each matching pixel in it.
    const QImage image = widget->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    QList<int> columns;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(32, 128, 208))
                columns << int(x / ratio);
    return columns;
}

class MainWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // the web server listens on the lab's own loopback address
        s_webPort = int(QRandomGenerator::global()->bounded(20000, 60000));
        labtest::startSuiteLab(s_lab, u"2018-09-15 10:00:00"_s, {"--web-port", std::to_string(s_webPort)});
    }
    static void TearDownTestSuite() { labtest::stopSuiteLab(s_lab); }

    // Both service addresses point at the lab host. The web port is the one the lab was started
    // with, so the notice and pop-up pages load from the lab.
    void SetUp() override
    {
        ASSERT_NE(s_lab, nullptr);
        m_settings.SMSIP = s_lab->host;
        m_settings.TMPIP = s_lab->host;
        m_settings.site.webPort = s_webPort;
        m_settings.mainConnectionString = s_lab->connectionString();
    }

    // Pop-up notice windows are top-level and can outlive a test. Deleting them here lets the next
    // test's window counts start from zero.
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == u"popupNoticeWindow")
                delete w;
    }

    // By default the command line carries studio1's credentials. The login dialog is prefilled
    // from it, as the logout test shows.
    std::unique_ptr<MainWindow> makeWindow(const QString &commandLine = u"/ustudio1 /pstudio1"_s)
    {
        return std::make_unique<MainWindow>(m_context, commandLine);
    }

    // The whole load: login from the command line, then the notice board, which is closed.
    std::unique_ptr<MainWindow> loadAs(const QString &user, const QString &password)
    {
        auto window = makeWindow(u"/u"_s + user + u" /p"_s + password);
        // The steps come in load order: accept the prefilled login, then close the notice board.
        // The driver must exist before load, because load blocks inside those dialogs.
        ModalDriver modal({logInAs(), closeDialog()});
        EXPECT_TRUE(window->load());
        EXPECT_TRUE(modal.done());
        EXPECT_TRUE(modal.unexpected.isEmpty()) << modal.unexpected.join(u", "_s).toStdString();
        return window;
    }

    static labtest::LabProcess *s_lab;
    static int s_webPort;
    QTemporaryDir m_dir;
    AppSettings m_settings;
    RecordingPrompter m_prompter;
    DbGateway m_db{m_settings, m_prompter};
    // The settings file lives in this test's own temporary folder, so sizes stored by one test
    // never reach another.
    UserSettings m_userSettings{m_dir.filePath(u"user.ini"_s)};
    UserContext m_user;
    // Declared last, so every member it is built from already exists.
    AppContext m_context{m_settings, m_userSettings, m_user, m_db, m_prompter, nullptr};
};

labtest::LabProcess *MainWindowTest::s_lab = nullptr;
int MainWindowTest::s_webPort = 0;

} // namespace

TEST_F(MainWindowTest, LoadSequenceForTheCustomer)
{
    auto window = makeWindow();
    QString noticeTitle, captionAtNotice, noticePageTitle, noticeName;
    int noticeIcon = -1;
    QUrl noticeUrl;
    bool menusShownAtNotice = false;
    qsizetype childrenAtNotice = -1;
    // The second step runs while the notice board is modal, so it captures the main window as it
    // stands at that moment.
    ModalDriver modal({logInAs(), [&](QDialog *dialog) {
                           auto *notice = qobject_cast<WebNoticeDialog *>(dialog);
                           ASSERT_NE(notice, nullptr);
                           noticeTitle = dialog->windowTitle();
                           noticeName = dialog->property("meName").toString();
                           noticeIcon = dialog->property("meIcon").toInt();
                           captionAtNotice = window->windowTitle();
                           menusShownAtNotice = window->findChild<QMenu *>(u"orderMenu"_s)->menuAction()->isVisible();
                           childrenAtNotice = window->mdiArea()->subWindowList().size();
                           // Waits for loadFinished only if the page title is not yet the notice
                           // title. A page that has already finished would never emit the signal
                           // again.
                           QSignalSpy loaded(notice->browser(), &QWebEngineView::loadFinished);
                           if (notice->browser()->title() != u"공지사항")
                               loaded.wait(20000);
                           noticeUrl = notice->browser()->url();
                           noticePageTitle = notice->browser()->title();
                           dialog->reject();
                       }});
    ASSERT_TRUE(window->load());
    EXPECT_TRUE(modal.done());
    EXPECT_TRUE(modal.unexpected.isEmpty());
    EXPECT_TRUE(m_prompter.messages.isEmpty()) << m_prompter.texts().join(u" | "_s).toStdString();

    // the notice board comes after the caption and the menus, before the order entry view
    const QString caption = u"햇살사진관(퀼라로 현상소 주문 프로그램 Ver 1.0.0)"_s;
    EXPECT_EQ(noticeTitle, u"공지사항"_s);
    EXPECT_EQ(noticeName, u"frmWebNotice"_s);
    EXPECT_EQ(noticeIcon, 6);  // the menu's notice board carries 8
    EXPECT_EQ(captionAtNotice, caption);
    EXPECT_TRUE(menusShownAtNotice);
    EXPECT_EQ(childrenAtNotice, 0);
    // The URL is built from the lab host and the random web port chosen for this suite.
    EXPECT_EQ(noticeUrl, QUrl(u"http://%1:%2/board/list.asp?t_name=inotice&program="_s.arg(s_lab->host).arg(s_webPort)));
    EXPECT_EQ(noticePageTitle, u"공지사항"_s);

    // a maximized child window adds its caption, as multi-document windows do
    EXPECT_EQ(window->windowTitle(), caption + u" - [주문접수]"_s);
    EXPECT_EQ(window->customerLabelText(), u"3010018(햇살사진관)"_s);
    EXPECT_EQ(childCaptions(*window), QStringList{u"주문접수"_s});
    QMdiSubWindow *order = window->mdiArea()->subWindowList().value(0);
    ASSERT_NE(order, nullptr);
    EXPECT_TRUE(order->isMaximized());
    EXPECT_NE(qobject_cast<OrderEntryView *>(order->widget()), nullptr);
    EXPECT_EQ(order->widget()->property("meName").toString(), u"frmAcceptNew_new"_s);
    EXPECT_EQ(order->widget()->property("meIcon").toInt(), 1);
    EXPECT_FALSE(order->windowIcon().isNull());
    // load sets a temporary folder.
    EXPECT_FALSE(m_settings.tempFolder.isEmpty());

    // status bar: twelve panels, the customer in the third, "user" in the fourth
    QStringList panels;
    // Panels are looked up by the object names statusPanel1 to statusPanel12. A missing panel
    // fails and names its index.
    for (int i = 1; i <= 12; ++i) {
        auto *panel = window->findChild<QLabel *>(u"statusPanel"_s + QString::number(i));
        ASSERT_NE(panel, nullptr) << i;
        panels << panel->text();
    }
    EXPECT_EQ(panels.mid(0, 6), (QStringList{QString(), u"User Name:"_s, u"3010018(햇살사진관)"_s, u"user"_s, QString(),
                                             u"Today:"_s}));
    EXPECT_EQ(panels[6], QDate::currentDate().toString(u"yyyy-MM-dd"_s));
    // The eighth panel is only checked for being non-empty.
    EXPECT_FALSE(panels[7].isEmpty());
    EXPECT_EQ(panels.mid(8), (QStringList{u"INS"_s, u"NUM"_s, u"CAPS"_s, u"SCRL"_s}));

    // size: nothing stored yet, so the minimum is stored and used
    EXPECT_EQ(m_userSettings.value(u"Display"_s, u"Width"_s), u"13170"_s);
    // The stored width must equal the window's width converted back to twips, at the window's own
    // logical DPI.
    EXPECT_EQ(window->size(), QSize(MainWindowSize::twipsToPixels(13170, window->logicalDpiX()),
                                    MainWindowSize::twipsToPixels(9460, window->logicalDpiY())));

    // pop-up notices: three current ones, each page opening its notice window
    const auto &browsers = window->popupBrowsers();
    ASSERT_EQ(browsers.size(), 3);
    // The notice windows open as their pages load, so the count is polled rather than read once.
    EXPECT_TRUE(waitFor([] { return noticeWindows().size() == 3; })) << noticeWindows().size();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(browsers[i]->url().toString().contains(u"/popup/popupsrc.asp?id="_s + QString::number(i)))
            << browsers[i]->url().toString().toStdString();
        // The browsers sit to the left of the screen, with their right edge below zero.
        EXPECT_LT(browsers[i]->geometry().right(), 0);
    }

    // Closes every child view and every notice window, but leaves the main window shown.
    window->UnloadChilds();
    EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(noticeWindows().isEmpty());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, MenusAndToolbarAsTheLabsUsersKnowThem)
{
    auto window = loadAs(u"studio1"_s, u"studio1"_s);
    QStringList titles;
    // Hidden top-level menus are left out of the list, so only what a user can see is compared.
    for (QAction *a : window->menuBar()->actions())
        if (a->isVisible())
            titles << a->text();
    EXPECT_EQ(titles, (QStringList{u"파일[&F]"_s, u"주문접수[&A]"_s, u"거래정보[&I]"_s, u"출력[&P]"_s, u"다운로드[&D]"_s,
                                   u"결제[&C]"_s, u"기타[&E]"_s}));
    const auto menu = [&](const char *name) { return describe(window->findChild<QMenu *>(QString::fromLatin1(name))); };
    EXPECT_EQ(menu("fileMenu"), (QStringList{u"로그아웃[&O]   (Ctrl+G)"_s, u"-"_s, u"종료[&X] (Ctrl+E)"_s}));
    EXPECT_EQ(menu("orderMenu"), (QStringList{u"주문[&O]"_s, u"-"_s, u"작업및 배송 상황[&S]"_s}));
    EXPECT_EQ(menu("ledgerMenu"), (QStringList{u"거래내역[&L]"_s, u"포인트내역[&P]"_s}));
    EXPECT_EQ(menu("reportMenu"), (QStringList{u"날짜별집계(명세서)[&D]"_s, u"규격별집계(업체합계)[&S]"_s}));
    EXPECT_EQ(menu("downloadMenu"), (QStringList{u"다운로드관리[&M]"_s}));
    EXPECT_EQ(menu("paymentMenu"),
              (QStringList{u"결제계좌[&A]"_s, u"-"_s, u"포인트충전[&P]"_s, u"-"_s, u"사용자결제[&U]"_s}));
    EXPECT_EQ(menu("otherMenu"), (QStringList{u"환경설정[&E]"_s, u"공지사항[&N]"_s, u"업체정보[&I]"_s, u"-"_s,
                                              u"비밀번호 변경[&P]"_s, u"-"_s, u"&About"_s}));

    auto *toolBar = window->findChild<QToolBar *>(u"mainToolBar"_s);
    ASSERT_NE(toolBar, nullptr);
    QStringList items;
    for (QAction *a : toolBar->actions()) {
        if (a->isSeparator()) {
            items << u"-"_s;
            continue;
        }
        auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(a));
        if (!button)
            continue;  // the customer label
        EXPECT_FALSE(button->icon().isNull()) << button->text().toStdString();
        QString item = button->text();
        if (button->menu()) {
            // MenuButtonPopup keeps the button's own click apart from its arrow menu. A later test
            // checks that the click alone opens nothing.
            EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
            item += u" ["_s + describe(button->menu()).join(u", "_s) + u']';
        }
        items << item;
    }
    EXPECT_EQ(items, (QStringList{u"주문접수"_s, u"작업및배송"_s, u"거래내역"_s, u"포인트내역"_s,
                                  u"출력 [날짜별집계(명세서), 규격별집계(업체합계)]"_s, u"다운로드"_s,
                                  u"결제 [결제계좌, 포인트충전, 사용자결제]"_s, u"공지사항"_s, u"업체정보"_s,
                                  u"비밀번호"_s, u"-"_s, u"종료"_s}));
    // the strip's right end holds the customer label
    EXPECT_EQ(toolBar->widgetForAction(toolBar->actions().last())->objectName(), u"customerStrip"_s);
}

TEST_F(MainWindowTest, EveryEntryOpensItsView)
{
    auto window = loadAs(u"studio1"_s, u"studio1"_s);
    // how is "menu", "button" or the caption of a drop-down button whose entry is triggered. child
    // says whether a sub-window opens rather than a dialog.
    struct Case {
        QString how;     // "menu", "button" or "button/entry"
        QString entry;
        QString caption; // the child window's or the dialog's title
        bool child;
        QString meName;  // of a dialog opened through LoadForm_Select; empty for the others
    } cases[] = {
        {u"menu"_s, u"주문[&O]"_s, u"주문접수"_s, true, {}},
        // the status view replaces its caption with its own
        {u"menu"_s, u"작업및 배송 상황[&S]"_s, u"작업및 배송상태"_s, true, {}},
        {u"menu"_s, u"거래내역[&L]"_s, u"거래내역 조회"_s, true, {}},
        {u"menu"_s, u"포인트내역[&P]"_s, u"포인트거래내역 조회"_s, true, {}},
        {u"menu"_s, u"날짜별집계(명세서)[&D]"_s, u"날짜별집계(명세서)"_s, false, u"frmRptDayList"_s},
        {u"menu"_s, u"규격별집계(업체합계)[&S]"_s, u"규격별집계(업체합계)"_s, false, u"frmRptDayList"_s},
        {u"menu"_s, u"다운로드관리[&M]"_s, u"포맷 다운로드"_s, true, {}},
        {u"menu"_s, u"결제계좌[&A]"_s, u"MyApp 정보"_s, false, {}},
        {u"menu"_s, u"포인트충전[&P]"_s, u"퀼라로 현상소-포인트충전"_s, false, u"frmUserPrePayment"_s},
        {u"menu"_s, u"사용자결제[&U]"_s, u"퀼라로 현상소 - 사용자결제"_s, false, u"frmUserPayment"_s},
        {u"menu"_s, u"환경설정[&E]"_s, u"환경설정"_s, false, u"frmConfig"_s},
        {u"menu"_s, u"공지사항[&N]"_s, u"공지사항"_s, false, u"frmWebNotice"_s},
        {u"menu"_s, u"업체정보[&I]"_s, u"업체정보"_s, false, u"frmCompany"_s},
        {u"menu"_s, u"비밀번호 변경[&P]"_s, u"비밀번호 변경"_s, false, u"frmPasswdChange"_s},
        {u"menu"_s, u"&About"_s, u"About KIVO"_s, false, {}},
        {u"button"_s, u"주문접수"_s, u"주문접수"_s, true, {}},
        {u"button"_s, u"작업및배송"_s, u"작업및 배송상태"_s, true, {}},
        {u"button"_s, u"거래내역"_s, u"거래내역 조회"_s, true, {}},
        {u"button"_s, u"포인트내역"_s, u"포인트거래내역 조회"_s, true, {}},
        {u"출력"_s, u"날짜별집계(명세서)"_s, u"날짜별집계(명세서)"_s, false, u"frmRptDayList"_s},
        {u"출력"_s, u"규격별집계(업체합계)"_s, u"규격별집계(업체합계)"_s, false, u"frmRptDayList"_s},
        {u"button"_s, u"다운로드"_s, u"포맷 다운로드"_s, true, {}},
        {u"결제"_s, u"결제계좌"_s, u"MyApp 정보"_s, false, {}},
        {u"결제"_s, u"포인트충전"_s, u"퀼라로 현상소-포인트충전"_s, false, u"frmUserPrePayment"_s},
        {u"결제"_s, u"사용자결제"_s, u"퀼라로 현상소 - 사용자결제"_s, false, u"frmUserPayment"_s},
        {u"button"_s, u"공지사항"_s, u"공지사항"_s, false, u"frmWebNotice"_s},
        {u"button"_s, u"업체정보"_s, u"업체정보"_s, false, u"frmCompany"_s},
        {u"button"_s, u"비밀번호"_s, u"비밀번호 변경"_s, false, u"frmPasswdChange"_s},
    };
    // meIcon by caption, for the views LoadForm_Select opens
    const QMap<QString, int> icons = {
        {u"주문접수"_s, 1}, {u"작업및 배송상태"_s, 2}, {u"거래내역 조회"_s, 3}, {u"포인트거래내역 조회"_s, 4},
        {u"날짜별집계(명세서)"_s, 5}, {u"규격별집계(업체합계)"_s, 5}, {u"포맷 다운로드"_s, 6}, {u"공지사항"_s, 8},
        {u"업체정보"_s, 9}, {u"비밀번호 변경"_s, 10}, {u"환경설정"_s, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.how + u' ' + c.entry).toStdString());
        QString title;
        QVariant meName, rptType, meIcon;
        bool iconShown = false;
        // Records what the dialog exposes, then rejects it so the loop can move on.
        const ModalDriver::Step inspect = [&](QDialog *d) {
            title = d->windowTitle();
            meName = d->property("meName");
            rptType = d->property("RptType");
            meIcon = d->property("meIcon");
            iconShown = !d->windowIcon().isNull();
            d->reject();
        };
        // A child view opens no dialog, so its driver gets no steps, and any dialog that does
        // appear is recorded as unexpected.
        ModalDriver modal(c.child ? QList<ModalDriver::Step>{} : QList<ModalDriver::Step>{inspect});
        const qsizetype childrenBefore = window->mdiArea()->subWindowList().size();
        // Views open only once, so a view that is already open must not add another sub-window.
        const bool wasOpen = childCaptions(*window).contains(c.caption);
        if (c.how == u"menu") {
            QAction *entry = menuEntry(*window, c.entry);
            ASSERT_NE(entry, nullptr);
            entry->trigger();
        } else if (c.how == u"button") {
            QToolButton *button = toolButton(*window, c.entry);
            ASSERT_NE(button, nullptr);
            button->click();
        } else {
            QAction *entry = dropDownEntry(*window, c.how, c.entry);
            ASSERT_NE(entry, nullptr);
            entry->trigger();
        }
        EXPECT_TRUE(modal.unexpected.isEmpty()) << modal.unexpected.join(u", "_s).toStdString();
        if (c.child) {
            // one window per view: a second call brings the open one forward
            EXPECT_EQ(window->mdiArea()->subWindowList().size(), childrenBefore + (wasOpen ? 0 : 1));
            EXPECT_EQ(childCaptions(*window).count(c.caption), 1);
            QMdiSubWindow *active = window->mdiArea()->activeSubWindow();
            ASSERT_NE(active, nullptr);
            EXPECT_EQ(active->windowTitle(), c.caption);
            EXPECT_TRUE(active->isMaximized());
            EXPECT_FALSE(active->windowIcon().isNull());
            // icons.value gives 0 for a caption that is not in the map.
            EXPECT_EQ(active->widget()->property("meIcon").toInt(), icons.value(c.caption));
        } else {
            EXPECT_TRUE(modal.done());
            // the report dialog names itself after its report type
            if (c.meName == u"frmRptDayList")
                EXPECT_EQ(title, c.caption == u"날짜별집계(명세서)" ? u"날짜별 거래처 집계표"_s : u"규격별 집계표"_s);
            else
                EXPECT_EQ(title, c.caption);
            // A dialog with a meName must show an icon. The two without one are not checked.
            EXPECT_TRUE(iconShown || c.meName.isEmpty());
            EXPECT_EQ(meName.toString(), c.meName);
            // Captions missing from the map, such as the bank account dialog's, have no icon
            // number to compare.
            if (icons.contains(c.caption)) {
                EXPECT_EQ(meIcon.toInt(), icons.value(c.caption));
            }
            if (c.meName == u"frmRptDayList") {
                EXPECT_EQ(rptType.toInt(), c.caption == u"날짜별집계(명세서)" ? 0 : 1);
            }
            // A dialog closes again without leaving a sub-window behind.
            EXPECT_EQ(window->mdiArea()->subWindowList().size(), childrenBefore);
        }
    }
    // Five child views are open now: order entry, status, transaction ledger, point ledger and
    // download.
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 5);

    // no entry opens the lab data download; a caller passing its key gets it, other keys do nothing
    window->LoadForm_Select(u"frmDown"_s);
    // An unknown key opens nothing, so the download view from the previous call stays active.
    window->LoadForm_Select(u"frmNoSuchView"_s);
    EXPECT_EQ(window->mdiArea()->activeSubWindow()->windowTitle(), u"다운로드"_s);
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 6);
    window->mdiArea()->activeSubWindow()->close();
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 5);

    // the drop-down buttons themselves do nothing
    for (const QString &caption : {u"출력"_s, u"결제"_s}) {
        ModalDriver modal;
        toolButton(*window, caption)->click();
        // The short wait gives a dialog the chance to appear, so that the driver, which has no
        // steps, can catch and record it.
        QTest::qWait(50);
        EXPECT_TRUE(modal.unexpected.isEmpty()) << caption.toStdString();
    }
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 5);
    EXPECT_TRUE(m_prompter.messages.isEmpty()) << m_prompter.texts().join(u" | "_s).toStdString();

    // "종료" closes the child windows one at a time, then asks to end the program
    QToolButton *exit = toolButton(*window, u"종료"_s);
    // Each click closes one child, 5 → 4 → … → 0. Every count is waited for up to 2 s.
    for (int left = 4; left >= 0; --left) {
        exit->click();
        EXPECT_TRUE(waitFor([&] { return window->mdiArea()->subWindowList().size() == left; }, 2000)) << left;
    }
    EXPECT_TRUE(m_prompter.messages.isEmpty());
    // The queued "No" answers the exit question. The question is still asked, and the window
    // stays.
    m_prompter.answers.enqueue(false);
    exit->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{u"프로그램을 종료 하시겠습니까?"_s});
    EXPECT_TRUE(window->isVisible());
}

TEST_F(MainWindowTest, LogoutAndAnotherCustomer)
{
    auto window = loadAs(u"studio1"_s, u"studio1"_s);
    menuEntry(*window, u"거래내역[&L]"_s)->trigger();
    ASSERT_EQ(window->mdiArea()->subWindowList().size(), 2);
    // QPointer turns null if the browser is deleted, which shows which browsers were recreated
    // after the new login.
    const QPointer<PopupNoticesWidget> firstBrowser = window->popupBrowsers().value(0);
    const QPointer<PopupNoticesWidget> secondBrowser = window->popupBrowsers().value(1);

    // "No" keeps everything as it is
    m_prompter.answers.enqueue(false);
    // The entry's text includes the two trailing spaces.
    menuEntry(*window, u"로그아웃[&O]  "_s)->trigger();
    EXPECT_EQ(m_prompter.texts(), QStringList{u"로그아웃 하시겠습니까?"_s});
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 2);
    m_prompter.clear();

    // the login starts with the launcher's credentials again; no notice board, no order entry
    QString shownUser;
    {
        ModalDriver modal({logInAs(u"studio2"_s, u"Studio2"_s, &shownUser)});
        menuEntry(*window, u"로그아웃[&O]  "_s)->trigger();
        EXPECT_TRUE(modal.done());
        // Gives a dialog that must not come, such as the notice board, time to appear and be
        // recorded.
        QTest::qWait(100);
        EXPECT_TRUE(modal.unexpected.isEmpty()) << modal.unexpected.join(u", "_s).toStdString();
    }
    // The dialog offered studio1 from the command line, not the user who was last logged in.
    EXPECT_EQ(shownUser, u"studio1"_s);
    EXPECT_EQ(m_prompter.texts(), QStringList{u"로그아웃 하시겠습니까?"_s});
    EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(window->windowTitle().startsWith(u"꽃담스튜디오(퀼라로 현상소 주문 프로그램 Ver 1.0.0)"_s));
    EXPECT_EQ(window->customerLabelText(), u"3010020(꽃담스튜디오)"_s);
    EXPECT_EQ(window->findChild<QLabel *>(u"statusPanel3"_s)->text(), u"3010020(꽃담스튜디오)"_s);
    EXPECT_EQ(m_user.userId, u"studio2"_s);
    // the point charge is for customers who use points only
    EXPECT_FALSE(menuEntry(*window, u"포인트충전[&P]"_s)->isEnabled());
    EXPECT_FALSE(dropDownEntry(*window, u"결제"_s, u"포인트충전"_s)->isEnabled());
    // the pop-up notices are shown again for the new customer: browser 0 stays, the others are new
    ASSERT_EQ(window->popupBrowsers().size(), 3);
    // The first browser object is reused. The second was deleted and replaced.
    EXPECT_EQ(window->popupBrowsers()[0], firstBrowser.data());
    EXPECT_TRUE(secondBrowser.isNull());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(window->popupBrowsers()[i]->page()->requestedUrl().toString().contains(
            u"popupsrc.asp?id="_s + QString::number(i)));

    // the new customer's rules apply: a warning, and the order entry view opens
    m_prompter.clear();
    menuEntry(*window, u"주문[&O]"_s)->trigger();
    ASSERT_EQ(m_prompter.messages.size(), 1);
    // Only the start of the message is compared, so its continuation does not matter.
    EXPECT_TRUE(m_prompter.messages[0].text.startsWith(u"미결제잔액(11,400원)이 있습니다."_s));
    EXPECT_EQ(childCaptions(*window), QStringList{u"주문접수"_s});

    // a customer who must pay first is refused the order entry view
    m_prompter.clear();
    {
        ModalDriver modal({logInAs(u"nocredit"_s, u"nocredit"_s)});
        menuEntry(*window, u"로그아웃[&O]  "_s)->trigger();
        EXPECT_TRUE(modal.done());
    }
    m_prompter.clear();
    toolButton(*window, u"주문접수"_s)->click();
    // The order entry view is refused with one message and adds no sub-window.
    EXPECT_EQ(m_prompter.texts(),
              QStringList{u"미결제잔액(9,900원)이 있습니다.\n\n미결제 잔액을 먼저 결제하신 후 주문 하실 수 있습니다."_s});
    EXPECT_TRUE(window->mdiArea()->subWindowList().isEmpty());

    // giving up the login ends the program without the exit question
    m_prompter.clear();
    {
        ModalDriver modal({cancelLogin()});
        menuEntry(*window, u"로그아웃[&O]  "_s)->trigger();
        EXPECT_TRUE(modal.done());
    }
    // closeMe closes the window without asking the exit question, so the prompter holds only the
    // logout question.
    EXPECT_TRUE(window->closeMe());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(m_prompter.texts(), QStringList{u"로그아웃 하시겠습니까?"_s});
}

TEST_F(MainWindowTest, ExitQuestionAndTheStoredSize)
{
    // The stored size is below 13170 × 9460 twips, and the window is expected at that larger size
    // instead.
    m_userSettings.setValue(u"Display"_s, u"Width"_s, u"12000"_s);
    m_userSettings.setValue(u"Display"_s, u"Height"_s, u"9000"_s);
    auto window = loadAs(u"studio1"_s, u"studio1"_s);
    const double dpiX = window->logicalDpiX(), dpiY = window->logicalDpiY();
    EXPECT_EQ(window->size(),
              QSize(MainWindowSize::twipsToPixels(13170, dpiX), MainWindowSize::twipsToPixels(9460, dpiY)));

    // the lock panels follow the lock keys
    auto *caps = window->findChild<QLabel *>(u"statusPanel11"_s);
    auto *insert = window->findChild<QLabel *>(u"statusPanel9"_s);
    EXPECT_FALSE(caps->isEnabled());
    EXPECT_TRUE(insert->isEnabled());
    // Keys go to the focused widget, or to the window when nothing has focus.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
    QTest::keyClick(focus, Qt::Key_CapsLock);
    QTest::keyClick(focus, Qt::Key_Insert);
    EXPECT_TRUE(caps->isEnabled());
    EXPECT_FALSE(insert->isEnabled());
    QTest::keyClick(focus, Qt::Key_CapsLock);
    EXPECT_FALSE(caps->isEnabled());

    // Closing with "No" stores nothing, so the width stays 12000 even after this resize.
    window->resize(1000, 720);
    m_prompter.answers.enqueue(false);
    EXPECT_FALSE(window->close());
    EXPECT_EQ(m_prompter.texts(), QStringList{u"프로그램을 종료 하시겠습니까?"_s});
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(m_userSettings.value(u"Display"_s, u"Width"_s), u"12000"_s);

    // With no answer queued, this close goes through. It stores the current size, removes the
    // notice windows and closes the main connection.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(noticeWindows().isEmpty());
    // The stored values are the 1000 × 720 resize converted to twips at the window's DPI.
    EXPECT_EQ(m_userSettings.value(u"Display"_s, u"Width"_s),
              QString::number(MainWindowSize::pixelsToTwips(1000, dpiX)));
    EXPECT_EQ(m_userSettings.value(u"Display"_s, u"Height"_s),
              QString::number(MainWindowSize::pixelsToTwips(720, dpiY)));
    EXPECT_FALSE(m_db.mainConnection().isOpen());
}

TEST_F(MainWindowTest, NoDatabaseAsksToEndAndKeepsAnEmptyWindowOnNo)
{
    const QString host = labtest::randomLoopbackHost();
    // A random loopback host with an unused port, so opening the database fails.
    m_settings.mainConnectionString = labtest::connectionString(host, labtest::unusedPort(host));
    auto window = makeWindow();
    m_prompter.answers.enqueue(false);
    // The driver has no steps, so a login dialog would be recorded as unexpected.
    ModalDriver modal;
    EXPECT_TRUE(window->load());
    EXPECT_TRUE(modal.unexpected.isEmpty()) << "no login without a database";
    EXPECT_TRUE(m_prompter.texts().contains(u"데이터베이스 연결 실패!!!"_s));
    EXPECT_EQ(m_prompter.texts().last(), u"프로그램을 종료 하시겠습니까?"_s);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->findChild<QMenu *>(u"orderMenu"_s)->menuAction()->isVisible());
    // no customer: "()" is not drawn
    EXPECT_EQ(window->customerLabelText(), u"()"_s);
    EXPECT_TRUE(window->findChild<QLabel *>(u"statusPanel3"_s)->text().isEmpty());
    // The label text is "()", yet no pixel in the label colour is drawn.
    EXPECT_TRUE(labelColumns(window->findChild<QWidget *>(u"customerStrip"_s)).isEmpty());

    auto ended = makeWindow();
    EXPECT_FALSE(ended->load());  // "Yes": the program ends
    EXPECT_FALSE(ended->isVisible());

    // An empty command line gives only the message about not running on its own, and load fails.
    auto standalone = makeWindow(QString());
    m_prompter.clear();
    EXPECT_FALSE(standalone->load());
    EXPECT_EQ(m_prompter.texts(),
              QStringList{u"이 프로그램은 단독으로 실행할 수 없습니다. 관리자에게 문의하세요."_s});
    EXPECT_FALSE(standalone->isVisible());
}

TEST_F(MainWindowTest, AccountDialogs)
{
    auto window = loadAs(u"studio1"_s, u"studio1"_s);
    const QString folder = m_dir.filePath(u"내려받기"_s);

    // settings: the passive-mode warning, then "확 인" stores all three values
    {
        ModalDriver modal({[&](QDialog *d) {
            auto *tabs = d->findChild<QTabWidget *>(u"settingsTabs"_s);
            ASSERT_NE(tabs, nullptr);
            EXPECT_EQ(tabs->tabText(0), u"프린터 설정"_s);
            EXPECT_EQ(tabs->tabText(1), u"TMP 설정"_s);
            auto *passive = d->findChild<QCheckBox *>(u"passiveBox"_s);
            EXPECT_TRUE(passive->isChecked());
            // Opening the dialog raises no message. The warning comes only after the box is
            // unchecked.
            EXPECT_TRUE(m_prompter.messages.isEmpty());
            EXPECT_EQ(d->findChild<QLineEdit *>(u"downFolderField"_s)->text(), m_user.downFolder);
            passive->setChecked(false);
            d->findChild<QLineEdit *>(u"downFolderField"_s)->setText(folder);
            d->findChild<QPushButton *>(u"okButton"_s)->click();
        }});
        menuEntry(*window, u"환경설정[&E]"_s)->trigger();
        EXPECT_TRUE(modal.done());
    }
    EXPECT_EQ(m_prompter.texts(), QStringList{u"이 옵션이 변경 되면 파일 전송이 안될수 있습니다."_s});
    EXPECT_EQ(m_userSettings.value(u"FTP"_s, u"Passive"_s), u"0"_s);
    EXPECT_EQ(m_userSettings.value(u"Folder"_s, u"DownFolder"_s), folder);
    EXPECT_EQ(m_user.ftpPassive, 0);
    EXPECT_EQ(m_user.downFolder, folder);

    // "종 료" stores nothing
    {
        ModalDriver modal({[&](QDialog *d) {
            EXPECT_FALSE(d->findChild<QCheckBox *>(u"passiveBox"_s)->isChecked());
            d->findChild<QLineEdit *>(u"downFolderField"_s)->setText(u"/elsewhere"_s);
            d->findChild<QPushButton *>(u"closeButton"_s)->click();
        }});
        menuEntry(*window, u"환경설정[&E]"_s)->trigger();
        EXPECT_TRUE(modal.done());
    }
    EXPECT_EQ(m_userSettings.value(u"Folder"_s, u"DownFolder"_s), folder);

    // company data, read-only; the id field stays greyed out below area "900"
    const auto companyFields = [&](qint32 uid) {
        m_user.UID = uid;
        QMap<QString, QString> texts;
        bool idEnabled = false, readOnly = true;
        ModalDriver modal({[&](QDialog *d) {
            for (QLineEdit *e : d->findChildren<QLineEdit *>()) {
                texts[e->objectName()] = e->text();
                // readOnly starts true and stays true only while every edit is read-only.
                readOnly = readOnly && e->isReadOnly();
            }
            idEnabled = d->findChild<QLineEdit *>(u"userIdField"_s)->isEnabled();
            texts[u"labTel"_s] = d->findChild<QLabel *>(u"labTelLabel"_s)->text();
            EXPECT_FALSE(d->findChild<QPushButton *>(u"zipSearchButton"_s)->isEnabled());
            d->findChild<QPushButton *>(u"okButton"_s)->click();
        }});
        toolButton(*window, u"업체정보"_s)->click();
        EXPECT_TRUE(modal.done());
        EXPECT_TRUE(readOnly);
        return std::make_pair(texts, idEnabled);
    };
    const auto studio = companyFields(7);
    EXPECT_EQ(studio.first[u"customerNameField"_s], u"햇살사진관"_s);
    EXPECT_EQ(studio.first[u"regIdField"_s], u"211-05-12345"_s);
    EXPECT_EQ(studio.first[u"labTel"_s], u"02-555-1234"_s);
    EXPECT_FALSE(studio.second);
    const auto tokyo = companyFields(14);  // area 901
    EXPECT_EQ(tokyo.first[u"customerNameField"_s], u"도쿄포토"_s);
    EXPECT_TRUE(tokyo.second);
    // The single message is the passive-mode warning from earlier, so neither company dialog
    // raised one.
    EXPECT_EQ(m_prompter.texts().size(), 1) << m_prompter.texts().join(u" | "_s).toStdString();
    // UID is put back so the later dialogs see the studio's data.
    m_user.UID = 7;

    // bank accounts
    {
        QString first, second;
        ModalDriver modal({[&](QDialog *d) {
            first = d->findChild<QLabel *>(u"bankName1"_s)->text() + u' '
                + d->findChild<QLabel *>(u"account1"_s)->text() + u' ' + d->findChild<QLabel *>(u"depositor1"_s)->text();
            second = d->findChild<QLabel *>(u"bankName2"_s)->text();
            d->findChild<QPushButton *>(u"okButton"_s)->click();
        }});
        menuEntry(*window, u"결제계좌[&A]"_s)->trigger();
        EXPECT_TRUE(modal.done());
        EXPECT_EQ(first, u"국민은행 123401-04-567890 (주)퀼라로"_s);
        EXPECT_EQ(second, u"신한은행"_s);
    }

    // password change: letter case counts, and the focus goes back to the current password
    {
        m_prompter.clear();
        bool focusOnCurrent = false;
        ModalDriver modal({[&](QDialog *d) {
            // The right password in different letter case is rejected, and the dialog stays open.
            d->findChild<QLineEdit *>(u"currentPasswordField"_s)->setText(u"STUDIO1"_s);
            d->findChild<QLineEdit *>(u"newPasswordField"_s)->setText(u"n"_s);
            d->findChild<QLineEdit *>(u"confirmPasswordField"_s)->setText(u"n"_s);
            // Focus is placed on the new-password field first, so the check proves that the OK
            // button moves it back.
            d->findChild<QLineEdit *>(u"newPasswordField"_s)->setFocus();
            d->findChild<QPushButton *>(u"okButton"_s)->click();
            focusOnCurrent = d->focusWidget() == d->findChild<QLineEdit *>(u"currentPasswordField"_s);
            EXPECT_TRUE(d->isVisible());
            d->findChild<QPushButton *>(u"cancelButton"_s)->click();
        }});
        menuEntry(*window, u"비밀번호 변경[&P]"_s)->trigger();
        EXPECT_TRUE(modal.done());
        EXPECT_EQ(m_prompter.texts(), QStringList{u"비밀번호가 틀립니다."_s});
        EXPECT_TRUE(focusOnCurrent);
    }

    // without a printer that has A4 paper the work sheet is not printed, and the user is told
    m_prompter.clear();
    // Fails with one message when no A4 printer is found.
    EXPECT_FALSE(window->PrintarWorksheetA4(1, folder));
    EXPECT_EQ(m_prompter.messages.size(), 1);
}

TEST_F(MainWindowTest, RendersKoreanTextAndTheCustomerLabel)
{
    auto window = loadAs(u"studio1"_s, u"studio1"_s);
    window->resize(1100, 720);
    menuEntry(*window, u"작업및 배송 상황[&S]"_s)->trigger();
    QApplication::processEvents();

    // The screenshot is saved beside the test executable, and its path is printed.
    const QString path = QCoreApplication::applicationDirPath() + u"/main-window.png"_s;
    const QImage shot = window->grab().toImage();
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    std::cout << "[ INFO     ] main window rendered to " << path.toStdString() << std::endl;

    // the label's colour ends 5 pixels from the strip's right edge, and follows a resize
    for (int width : {1100, 1300}) {
        window->resize(width, 720);
        QApplication::processEvents();
        QWidget *strip = window->findChild<QWidget *>(u"customerStrip"_s);
        const QList<int> columns = labelColumns(strip);
        ASSERT_FALSE(columns.isEmpty());
        const int right = *std::max_element(columns.begin(), columns.end());
        EXPECT_LT(right, strip->width() - 5);
        // With a strip 1000 px wide, the label's rightmost pixel has to fall between 991 and 994.
        EXPECT_GE(right, strip->width() - 5 - 4);
        // More than 100 px between the label's leftmost and rightmost pixel shows the whole text
        // was drawn.
        EXPECT_GT(right - *std::min_element(columns.begin(), columns.end()), 100);
    }
}
