/*
 * The program's main MDI window. It builds the menus, toolbar and status bar, and load() runs the
 * start-up: start rules, size, database check, login, notice board, customer display, kept
 * payments, order entry and pop-up notices. Every menu and toolbar command passes through
 * LoadForm_Select, which lets ViewTable decide whether and how a view opens. Child views stay as
 * maximised MDI sub-windows, found again by their "meName" property, while modal views are built
 * for each opening and destroyed after exec. Closing shuts the views, both database connections
 * and stores the size in twips.
 */
#include "app/MainWindow.h"

#include "account/AboutDialog.h"
#include "core/AppContext.h"
#include "core/AppSettings.h"
#include "core/AppVersion.h"
#include "account/BankAccountDialog.h"
#include "core/CommandLine.h"
#include "account/CompanyInfoDialog.h"
#include "account/LoginDialog.h"
#include "app/MainWindowSize.h"
#include "order/OrderGuard.h"
#include "account/PasswordChangeDialog.h"
#include "app/PlaceholderView.h"
#include "app/PopupNotices.h"
#include "app/PopupNoticesWidget.h"
#include "core/Prompter.h"
#include "account/SettingsDialog.h"
#include "app/ShellRules.h"
#include "app/Startup.h"
#include "app/ViewTable.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "ui/ViewIcons.h"
#include "ui/ViewProperties.h"
#include "account/WebNoticeDialog.h"
#include "db/DbGateway.h"
#include "download/FormatDownloadView.h"
#include "download/LabDownloadView.h"
#include "order/OrderEntryView.h"
#include "payment/PaymentDialog.h"
#include "payment/PendingPayments.h"
#include "payment/PointChargeDialog.h"
#include "payment/UserPaymentDialog.h"
#include "tracking/StatusView.h"
#include "ui/WindowHelpers.h"
#include "ledger/PointLedgerView.h"
#include "ledger/ReportPreviewWindow.h"
#include "ledger/RptDayListDialog.h"
#include "ledger/TransactionLedgerView.h"
#include "tracking/WorkOrderSheet.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The customer's code and name at the right end of the toolbar strip: a label, so that
// assistive technology reads it as text. Never narrower than its text.
class CustomerStrip : public QLabel
{
public:
    static constexpr QColor Colour{32, 128, 208};
    static constexpr int RightMargin = 5;

    explicit CustomerStrip(QWidget *parent)
        : QLabel(parent)
    {
        setObjectName(u"customerStrip"_s);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setContentsMargins(0, 0, RightMargin, 0);
        setTextFormat(Qt::PlainText);
        QFont bold = font();
        bold.setPointSize(18);
        bold.setBold(true);
        setFont(bold);
        // the toolbar's style sheet would override a palette
        setStyleSheet(u"color: rgb(%1, %2, %3);"_s.arg(Colour.red()).arg(Colour.green()).arg(Colour.blue()));
        setAccessibleDescription(u"거래처"_s);
        // Starts as "()", so a new strip draws nothing and reads to assistive technology as having
        // no customer.
        setCustomer(m_text);
    }

    // "adscode(customerName)"; "()" (no customer) is not drawn.
    void setCustomer(const QString &text)
    {
        m_text = text;
        // "()" is what showCustomer builds when both the code and the name are empty; "A12(North
        // Lab)" is drawn as it stands.
        setText(text == u"()" ? QString() : text);
        setAccessibleName(text == u"()" ? u"거래처 없음"_s : text);
    }
    // Returns the raw text, "()" included, not the text that is drawn.
    QString customer() const { return m_text; }

private:
    QString m_text = u"()"_s;
};

// Turns the char16_t view keys and the version text into QString.
QString s(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

MainWindow::MainWindow(AppContext &context, const QString &commandLine, QWidget *parent)
    : QMainWindow(parent), m_context(context), m_commandLine(commandLine)
{
    setObjectName(u"MainWindow"_s);
    setWindowIcon(ViewIcons::icon(ViewIcons::Order));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(u"mdiArea"_s);
    setCentralWidget(m_mdi);
    buildMenus();
    buildStatusBar();
    // Every key press in the application passes eventFilter so that the lock panels can follow the
    // keys; the destructor removes the filter, so the application never calls a deleted window.
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
}

bool MainWindow::load()
{
    // ShellRules decide from the command line whether this run may start; false leaves the window
    // unshown.
    if (!ShellRules::mayStart(m_commandLine, m_context.prompter))
        return false;
    restoreSize();

    // One pop-up browser exists from the start, moved off screen until showPopupNotices loads a
    // page into it.
    if (m_popupBrowsers.isEmpty())
        m_popupBrowsers.append(new PopupNoticesWidget(this));
    m_popupBrowsers.first()->move(PopupNoticesWidget::OffScreen);
    // Centred on the primary screen's working area after restoreSize, so it is the restored size
    // that gets centred.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The toolbar is built before show() and before showCustomer, which writes into the customer
    // strip that SetTBMenu creates.
    SetTBMenu();
    show();

    DbGateway &db = m_context.db;
    if (!db.openMainConnection()) {
        // without a database there is nothing to log in to; "No" keeps the empty window open
        return !close();
    }
    // Opening the connection only proves that the server answers; it is closed at once, and later
    // users such as PasswordChange open it again themselves.
    db.closeConnection();

    // A refused or abandoned login has already closed the window inside logIn().
    if (!logIn())
        return false;
    updateCaption();
    // The customer menus, hidden since buildMenus, appear only after a login has succeeded.
    for (QMenu *menu : std::as_const(m_customerMenus))
        menu->menuAction()->setVisible(true);
    {
        // the board shown at start carries image 6, unlike the one opened from the menu
        WebNoticeDialog notice(m_context, this);
        ViewProperties::set(&notice, u"frmWebNotice"_s, ViewIcons::Download, u"공지사항"_s);
        notice.exec();
    }
    showCustomer();
    showPaymentEntries();
    settleKeptPayments(m_context.db, m_context.prompter, m_context.user);
    m_context.settings.computeTempFolder();
    // The order entry view opens by itself after the login, through the same route as its menu
    // entry, guard included.
    LoadForm_Select(u"frmAcceptNew_new"_s);
    showPopupNotices();
    return true;
}

bool MainWindow::logIn()
{
    const CommandLineCredentials credentials = CommandLineCredentials::parse(m_commandLine);
    LoginDialog dialog(m_context, this);
    dialog.setFromAdmin(credentials.user, credentials.password);
    dialog.exec();
    // Kept in m_closeMe, which closeEvent passes to ShellRules::mayClose, so the close that
    // follows is judged as the one the login asked for.
    m_closeMe = dialog.closeMe();
    if (m_closeMe) {
        close();
        return false;
    }
    return true;
}

void MainWindow::updateCaption()
{
    setWindowTitle(Startup::mainCaption(m_context.user.customerName, m_context.user.LabCompany,
                                        s(AppVersion::Text)));
}

QString MainWindow::customerLabelText() const
{
    // Before SetTBMenu has built the strip, the text reads as having no customer, "()".
    return m_customerStrip ? static_cast<CustomerStrip *>(m_customerStrip)->customer() : u"()"_s;
}

// The customer label and the status bar's customer panels.
void MainWindow::showCustomer()
{
    // Example: adscode "A12" and name "North Lab" give "A12(North Lab)" in the strip and in panel
    // 2, while panel 3 always reads "user".
    const QString customer = m_context.user.adscode + u'(' + m_context.user.customerName + u')';
    static_cast<CustomerStrip *>(m_customerStrip)->setCustomer(customer);
    m_panels[2]->setText(customer);
    m_panels[3]->setText(u"user"_s);
    // A longer customer text can widen the toolbar, so the window's minimum width is worked out
    // again.
    keepToolBarWhole();
}

// ---- menus, toolbar, status bar ------------------------------------------------------------

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    // entries run on the next turn of the event loop, so that the menu (and whoever chose the
    // entry, a screen reader too) gets its answer before a modal dialog takes over
    const auto add = [this](QMenu *menu, const QString &text, auto slot, const QKeySequence &shortcut = {}) {
        QAction *action = menu->addAction(text);
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, slot, Qt::QueuedConnection);
        return action;
    };
    // Builds a slot that opens the view under key; only the pointer is kept, so key must outlive
    // the action, as the string literals passed here do.
    const auto view = [this](const char16_t *key) { return [this, key] { LoadForm_Select(s(key)); }; };

    QMenu *file = bar->addMenu(u"파일[&F]"_s);
    file->setObjectName(u"fileMenu"_s);
    add(file, u"로그아웃[&O]  "_s, &MainWindow::logout, QKeySequence(Qt::CTRL | Qt::Key_G));
    file->addSeparator();
    add(file, u"종료[&X]"_s, [this] { close(); }, QKeySequence(Qt::CTRL | Qt::Key_E));

    QMenu *order = bar->addMenu(u"주문접수[&A]"_s);
    order->setObjectName(u"orderMenu"_s);
    add(order, u"주문[&O]"_s, view(u"frmAcceptNew_new"));
    order->addSeparator();
    add(order, u"작업및 배송 상황[&S]"_s, view(u"frmStatusView"));

    QMenu *ledger = bar->addMenu(u"거래정보[&I]"_s);
    ledger->setObjectName(u"ledgerMenu"_s);
    add(ledger, u"거래내역[&L]"_s, view(u"frmTransactionView"));
    add(ledger, u"포인트내역[&P]"_s, view(u"frmPointView"));

    QMenu *reports = bar->addMenu(u"출력[&P]"_s);
    reports->setObjectName(u"reportMenu"_s);
    add(reports, u"날짜별집계(명세서)[&D]"_s, view(u"frmRptDayList0"));
    add(reports, u"규격별집계(업체합계)[&S]"_s, view(u"frmRptDayList1"));

    QMenu *download = bar->addMenu(u"다운로드[&D]"_s);
    download->setObjectName(u"downloadMenu"_s);
    add(download, u"다운로드관리[&M]"_s, view(u"frmDownFile"));

    QMenu *payment = bar->addMenu(u"결제[&C]"_s);
    payment->setObjectName(u"paymentMenu"_s);
    add(payment, u"결제계좌[&A]"_s, &MainWindow::showBankAccounts);
    payment->addSeparator();
    // Disabled until showPaymentEntries enables it for a customer who uses points.
    m_chargePointsAction = add(payment, u"포인트충전[&P]"_s, &MainWindow::chargePoints);
    m_chargePointsAction->setEnabled(false);
    payment->addSeparator();
    add(payment, u"사용자결제[&U]"_s, view(u"frmUserPayment"));

    QMenu *other = bar->addMenu(u"기타[&E]"_s);
    other->setObjectName(u"otherMenu"_s);
    add(other, u"환경설정[&E]"_s, view(u"frmConfig"));
    add(other, u"공지사항[&N]"_s, view(u"frmWebNotice"));
    add(other, u"업체정보[&I]"_s, view(u"frmCompany"));
    other->addSeparator();
    add(other, u"비밀번호 변경[&P]"_s, view(u"frmPasswdChange"));
    other->addSeparator();
    add(other, u"&About"_s, &MainWindow::showAbout);

    // These four are hidden until a login succeeds; the file, payment and other menus can be used
    // before it.
    m_customerMenus = {order, ledger, reports, download};
    for (QMenu *menu : std::as_const(m_customerMenus))
        menu->menuAction()->setVisible(false);
}

void MainWindow::SetTBMenu()
{
    // Built only once; a second call leaves the existing toolbar as it is.
    if (m_toolBar)
        return;
    m_toolBar = addToolBar(u"도구 모음"_s);
    m_toolBar->setObjectName(u"mainToolBar"_s);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Hiding the toggle action takes the toolbar out of the context menu, so the user cannot
    // switch it off.
    m_toolBar->toggleViewAction()->setVisible(false);
    // narrow buttons leave room for the customer label at the minimum window width
    m_toolBar->setStyleSheet(u"QToolBar { spacing: 0px; } QToolButton { padding: 0px; } "
                             u"QToolButton[popupMode=\"1\"] { padding-right: 10px; } QToolButton::menu-button { width: 10px; }"_s);

    const auto button = [this](const QString &caption, int image) {
        auto *b = new QToolButton(m_toolBar);
        // The caption doubles as the object name, so each button can be found by its caption.
        b->setObjectName(caption);
        b->setText(caption);
        b->setIcon(ViewIcons::icon(image));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(32, 32));
        b->setAutoRaise(true);
        m_toolBar->addWidget(b);
        return b;
    };
    const auto viewButton = [&](const QString &caption, int image, const char16_t *key) {
        connect(button(caption, image), &QToolButton::clicked, this, [this, key] { LoadForm_Select(s(key)); },
                Qt::QueuedConnection);
    };
    const auto entry = [this](QMenu *menu, const QString &text, auto slot) {
        QAction *action = menu->addAction(text);
        connect(action, &QAction::triggered, this, slot, Qt::QueuedConnection);
        return action;
    };
    // a click on a drop-down's button does nothing; only its entries act
    const auto dropDown = [&](const QString &caption, int image) {
        QToolButton *b = button(caption, image);
        b->setPopupMode(QToolButton::MenuButtonPopup);
        auto *menu = new QMenu(b);
        b->setMenu(menu);
        return menu;
    };

    viewButton(u"주문접수"_s, ViewIcons::Order, u"frmAcceptNew_new");
    viewButton(u"작업및배송"_s, ViewIcons::Status, u"frmStatusView");
    viewButton(u"거래내역"_s, ViewIcons::Transactions, u"frmTransactionView");
    viewButton(u"포인트내역"_s, ViewIcons::Points, u"frmPointView");
    QMenu *reports = dropDown(u"출력"_s, ViewIcons::Reports);
    entry(reports, u"날짜별집계(명세서)"_s, [this] { LoadForm_Select(u"frmRptDayList0"_s); });
    entry(reports, u"규격별집계(업체합계)"_s, [this] { LoadForm_Select(u"frmRptDayList1"_s); });
    viewButton(u"다운로드"_s, ViewIcons::Download, u"frmDownFile");
    QMenu *payment = dropDown(u"결제"_s, ViewIcons::Payment);
    entry(payment, u"결제계좌"_s, &MainWindow::showBankAccounts);
    // The toolbar keeps its own point-charge entry, which showPaymentEntries enables together with
    // the menu entry.
    m_toolbarChargePoints = entry(payment, u"포인트충전"_s, &MainWindow::chargePoints);
    m_toolbarChargePoints->setEnabled(false);
    entry(payment, u"사용자결제"_s, [this] { LoadForm_Select(u"frmUserPayment"_s); });
    viewButton(u"공지사항"_s, ViewIcons::Notice, u"frmWebNotice");
    viewButton(u"업체정보"_s, ViewIcons::Company, u"frmCompany");
    viewButton(u"비밀번호"_s, ViewIcons::Password, u"frmPasswdChange");
    m_toolBar->addSeparator();
    // The exit button closes the active child view; only when no child is left does it close the
    // main window.
    connect(button(u"종료"_s, ViewIcons::Exit), &QToolButton::clicked, this, &MainWindow::closeActiveChild,
            Qt::QueuedConnection);

    // Added last and with an Expanding width, so it takes the room left after the buttons and
    // keeps the customer text right-aligned.
    m_customerStrip = new CustomerStrip(m_toolBar);
    m_toolBar->addWidget(m_customerStrip);
    // the button that shows the buttons a narrow window has no room for
    if (auto *more = m_toolBar->findChild<QToolButton *>(u"qt_toolbar_ext_button"_s))
        more->setAccessibleName(u"도구 더 보기"_s);
}

void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(true);
    // Index 1 captions the customer in panel 2 and index 5 captions the date in panel 6; panel 7
    // holds the time and panels 8 to 11 the lock keys. Only panel 4 stretches, so it takes the
    // spare width.
    const QString texts[12] = {QString(), u"User Name:"_s, QString(), QString(), QString(), u"Today:"_s,
                               QString(), QString(), u"INS"_s, u"NUM"_s, u"CAPS"_s, u"SCRL"_s};
    for (int i = 0; i < 12; ++i) {
        auto *panel = new QLabel(texts[i], bar);
        // Object names count from 1: m_panels[0] is statusPanel1.
        panel->setObjectName(u"statusPanel"_s + QString::number(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(panel, i == 4 ? 1 : 0);
        m_panels.append(panel);
    }
    m_panels[0]->setMinimumWidth(16);
    m_panels[2]->setMinimumWidth(160);
    // Filled once before the timer's first tick, so the date, time and lock panels are never empty
    // during the first second.
    updateClock();
    updateLockPanels();
    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &MainWindow::updateClock);
    clock->start(1000);
}

void MainWindow::setClock(std::function<QDateTime()> now)
{
    // An empty function makes updateClock fall back to the system clock.
    m_now = std::move(now);
    updateClock();
}

void MainWindow::updateClock()
{
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTime();
    const QString date = now.date().toString(u"yyyy-MM-dd"_s);
    // Short Korean time format, with the date kept separate; the timer fires every second, but
    // each panel's text is set only when the day or the shown time changes.
    const QString time = QLocale(QLocale::Korean, QLocale::SouthKorea).toString(now.time(), QLocale::ShortFormat);
    if (m_panels[6]->text() != date)
        m_panels[6]->setText(date);
    if (m_panels[7]->text() != time)
        m_panels[7]->setText(time);
}

// The lock panels show their text greyed out while the state is off. The platform gives no
// lock states, so they follow the lock keys pressed while the program runs.
void MainWindow::updateLockPanels()
{
    const bool states[4] = {m_insertMode, m_numLock, m_capsLock, m_scrollLock};
    // Panel 8+i shows states[i]: INS, NUM, CAPS and SCRL in turn.
    for (int i = 0; i < 4; ++i)
        m_panels[8 + i]->setEnabled(states[i]);
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // a key press passes the filter once for the focus widget and again for each parent it
    // propagates to; it is counted at the first of these
    const auto firstReceiver = [watched] {
        if (QWidget *focus = QApplication::focusWidget())
            return watched == focus;
        // With no focus widget, a key press is counted where it reaches a top-level window.
        return watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow();
    };
    // Auto-repeats are skipped, because a held key would otherwise flip the state on every repeat.
    if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent *>(event)->isAutoRepeat() && firstReceiver()) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Insert:
            m_insertMode = !m_insertMode;
            break;
        case Qt::Key_NumLock:
            m_numLock = !m_numLock;
            break;
        case Qt::Key_CapsLock:
            m_capsLock = !m_capsLock;
            break;
        case Qt::Key_ScrollLock:
            m_scrollLock = !m_scrollLock;
            break;
        default:
            // Any other key leaves the panels untouched.
            return false;
        }
        updateLockPanels();
    }
    // Always false: the filter only watches, and every event still reaches its receiver.
    return false;
}

// ---- size -------------------------------------------------------------------------------------

void MainWindow::restoreSize()
{
    // The size is kept in twips and converted with the logical DPI of each axis, so one stored
    // size keeps its physical size on displays of different density.
    const QSize twips = MainWindowSize::restore(m_context.userSettings);
    const double dpiX = logicalDpiX();
    const double dpiY = logicalDpiY();
    resize(MainWindowSize::twipsToPixels(twips.width(), dpiX), MainWindowSize::twipsToPixels(twips.height(), dpiY));
}

void MainWindow::storeSize()
{
    // While maximised or minimised, the normal geometry's size is stored, so the next start does
    // not open at the screen's size.
    const QSize pixels = isMaximized() || isMinimized() ? normalGeometry().size() : size();
    MainWindowSize::store(m_context.userSettings,
                          QSize(MainWindowSize::pixelsToTwips(pixels.width(), logicalDpiX()),
                                MainWindowSize::pixelsToTwips(pixels.height(), logicalDpiY())));
}

// The toolbar's buttons and the customer label fit the window, so the label is never cut and no
// button is folded away: the window is at least as wide as the toolbar wants, within the screen.
void MainWindow::keepToolBarWhole()
{
    if (!m_toolBar)
        return;
    // The toolbar's wanted width plus whatever the window spends beside the toolbar: a hint of 900
    // for a toolbar 800 wide in a window 820 wide gives 920.
    int wanted = m_toolBar->sizeHint().width() + (width() - m_toolBar->width());
    if (QScreen *s = screen())
        wanted = std::min(wanted, s->availableGeometry().width() - (frameGeometry().width() - width()));
    // The twips minimum still wins over both results, even on a narrower screen.
    setMinimumWidth(std::max(wanted, MainWindowSize::twipsToPixels(MainWindowSize::MinimumWidth, logicalDpiX())));
}

// The order entry view shows whole, without scroll bars: the window grows to what the view's
// content needs, within the screen's working area, and stays on the screen.
void MainWindow::fitOrderEntry()
{
    // Nothing is fitted before the order entry view exists, or while the window is maximised or
    // full screen.
    if (!m_orderEntry || !m_orderEntry->widget() || isMaximized() || isFullScreen())
        return;
    QWidget *view = m_orderEntry->widget();
    auto *scroll = view->findChild<QScrollArea *>(u"orderEntryScroll"_s);
    if (!scroll || !scroll->widget())
        return;
    // the view's layouts take in what it has just shown (its product tabs) before they are measured
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize needed = scroll->widget()->minimumSizeHint();
    // Only the shortfall counts, with each axis clamped at 0: content needing 1000×700 in a
    // 900×720 viewport gives 100×0, so only the width grows.
    const QSize missing = (needed - scroll->viewport()->size()).expandedTo(QSize(0, 0));
    if (missing.width() == 0 && missing.height() == 0)
        return;
    QSize target = size() + missing;
    QScreen *s = screen();
    if (!s) {
        // Without a screen the target size is applied without bounds.
        resize(target);
        return;
    }
    const QRect area = s->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    // The client size may not exceed the working area less the frame, so the framed window fits
    // the area.
    target = target.boundedTo(area.size() - frame);
    resize(target);
    QRect placed = frameGeometry();
    // The window is moved back inside the area; std::max keeps the clamp's upper bound at or above
    // its lower bound, as std::clamp requires, for a window wider or taller than the area.
    placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height() + 1)));
    move(placed.topLeft());
}

// ---- views -------------------------------------------------------------------------------------

void MainWindow::LoadForm_Select(const QString &key)
{
    // The guard is passed as a function, so orderGuard runs only if ViewTable calls it; nullopt
    // means the view is not to open.
    const std::optional<ViewTable::Opening> opening = ViewTable::open(key, [this] {
        return orderGuard(m_context.db, m_context.user, m_context.prompter);
    });
    if (!opening)
        return;
    if (opening->view.kind == ViewTable::Kind::Child)
        openChildWindow(opening->view);
    else
        runModalView(*opening);
}

QMdiSubWindow *MainWindow::findChildWindow(const QString &name) const
{
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    for (QMdiSubWindow *window : windows)
        if (window->widget() && window->widget()->property("meName").toString() == name)
            return window;
    return nullptr;
}

void MainWindow::openChildWindow(const ViewTable::Entry &entry)
{
    // A view that is already open is brought forward and maximised rather than opened a second
    // time.
    if (QMdiSubWindow *open = findChildWindow(entry.key)) {
        m_mdi->setActiveSubWindow(open);
        open->showMaximized();
        open->raise();
        open->widget()->setFocus();
        return;
    }
    QWidget *view = createChildView(entry);
    ViewProperties::set(view, entry.key, entry.icon, entry.caption);
    ViewProperties::apply(view);
    QMdiSubWindow *window = m_mdi->addSubWindow(view);
    window->setObjectName(entry.key);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(entry.caption);
    window->setWindowIcon(ViewIcons::icon(entry.icon));
    if (auto *order = qobject_cast<OrderEntryView *>(view)) {
        // m_orderEntry records the order entry sub-window for fitOrderEntry.
        m_orderEntry = window;
        // the view grows once its product tabs are known and laid out
        connect(order, &OrderEntryView::opened, this, [this] { fitOrderEntry(); }, Qt::QueuedConnection);
    }
    window->showMaximized();
    m_mdi->setActiveSubWindow(window);
    view->setFocus();
    // Fitted at once for the content already laid out; the opened signal fits it again once the
    // product tabs are known.
    if (window == m_orderEntry)
        fitOrderEntry();
}

// The child views; those the program does not have yet stand in with their caption and icon.
QWidget *MainWindow::createChildView(const ViewTable::Entry &entry)
{
    if (entry.key == u"frmAcceptNew_new") {
        auto *view = new OrderEntryView(m_context.db, m_context.settings, m_context.user, m_context.prompter);
        // the run's payment step: frmPayment over the waiting orders
        view->setPaymentStep([this, view](const QList<PaymentOrder> &orders, PaymentHandOver &handOver) {
            PaymentDialog dialog(m_context, orders, handOver, view);
            dialog.exec();
        });
        // no other command while the orders go
        connect(view, &OrderEntryView::transmissionRunning, this, [this](bool running) {
            if (m_toolBar)
                m_toolBar->setEnabled(!running);
        });
        // Views that the order entry asks for go the same route as a menu command, guard included.
        connect(view, &OrderEntryView::viewRequested, this, [this](const QString &name) { LoadForm_Select(name); });
        return view;
    }
    if (entry.key == u"frmStatusView") {
        auto *status = new StatusView(m_context);
        status->setWorksheetHandler([this](const StatusView::WorksheetRequest &request) {
            printWorksheets(request);
        });
        return status;
    }
    if (entry.key == u"frmTransactionView")
        return new TransactionLedgerView(m_context.db, m_context.user, m_context.prompter);
    if (entry.key == u"frmPointView")
        return new PointLedgerView(m_context.db, m_context.user, m_context.prompter);
    // frmDown and frmDownFile both take the FTP account from the application settings.
    if (entry.key == u"frmDown")
        return new LabDownloadView(m_context, FtpAccount::of(m_context.settings));
    if (entry.key == u"frmDownFile")
        return new FormatDownloadView(m_context, FtpAccount::of(m_context.settings));
    // Any other key gets a placeholder built from the table's caption and icon.
    return new PlaceholderView(entry.caption, ViewIcons::icon(entry.icon));
}

void MainWindow::runModalView(const ViewTable::Opening &opening)
{
    const QString &key = opening.view.key;
    // Owned here, so each modal view is destroyed when this function returns; only a preview taken
    // from it outlives the dialog.
    std::unique_ptr<QDialog> dialog;
    if (key == u"frmCompany")
        dialog = std::make_unique<CompanyInfoDialog>(m_context, this);
    else if (key == u"frmWebNotice")
        dialog = std::make_unique<WebNoticeDialog>(m_context, this);
    else if (key == u"frmPasswdChange")
        dialog = std::make_unique<PasswordChangeDialog>(m_context, this);
    else if (key == u"frmConfig")
        dialog = std::make_unique<SettingsDialog>(m_context, this);
    else if (key == u"frmUserPayment")
        dialog = std::make_unique<UserPaymentDialog>(m_context, this);
    else if (key == u"frmUserPrePayment")
        dialog = std::make_unique<PointChargeDialog>(m_context, this);
    else if (key.startsWith(u"frmRptDayList"))
        dialog = std::make_unique<RptDayListDialog>(m_context.db, m_context.user, m_context.prompter, this);
    else
        dialog = std::make_unique<PlaceholderDialog>(opening.view.caption, ViewIcons::icon(opening.view.icon), this);

    // Set only when ViewTable gave a report type for this opening.
    if (opening.rptType)
        dialog->setProperty("RptType", *opening.rptType);
    // The dialog is named by opening.meName, not by the key.
    ViewProperties::set(dialog.get(), opening.meName, opening.view.icon, opening.view.caption);
    ViewProperties::apply(dialog.get());
    centreWindow(dialog.get(), 1, this);
    dialog->exec();
    // The preview is taken after exec and before the dialog is destroyed, then opens as a child
    // window with the dialog's icon.
    if (auto *reports = qobject_cast<RptDayListDialog *>(dialog.get()))
        if (std::optional<RptDayListDialog::Preview> preview = reports->takePreview())
            openReportPreview(std::move(*preview), dialog->windowIcon());
}

void MainWindow::openReportPreview(RptDayListDialog::Preview preview, const QIcon &icon)
{
    auto *view = new ReportPreviewWindow(std::move(preview.report), preview.printerName, m_context.prompter);
    // Previews are not looked up by name: each call adds a new sub-window, all with the object
    // name frmPreview.
    view->setProperty("meName", preview.title);
    view->setProperty("meCaption", preview.title);
    view->setWindowTitle(preview.title);
    QMdiSubWindow *window = m_mdi->addSubWindow(view);
    window->setObjectName(u"frmPreview"_s);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(preview.title);
    window->setWindowIcon(icon);
    window->showMaximized();
    m_mdi->setActiveSubWindow(window);
}

// The point charge is offered to the customers who use points.
void MainWindow::showPaymentEntries()
{
    // Any nonzero UsedPoint enables both point-charge entries, and 0 disables them.
    const bool points = m_context.user.UsedPoint != 0;
    m_chargePointsAction->setEnabled(points);
    // The toolbar entry exists only once SetTBMenu has run.
    if (m_toolbarChargePoints)
        m_toolbarChargePoints->setEnabled(points);
}

void MainWindow::showBankAccounts()
{
    BankAccountDialog dialog(m_context, this);
    dialog.exec();
}

void MainWindow::showAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::chargePoints()
{
    // ViewTable decides; a key it returns opens through the usual route, and without one nothing
    // opens.
    if (const std::optional<QString> key = ViewTable::chargePoints(m_context.user, m_context.prompter))
        LoadForm_Select(*key);
}

void MainWindow::closeActiveChild()
{
    QMdiSubWindow *child = m_mdi->activeSubWindow();
    if (!child) {
        // With no active child, the last window in activation-history order is closed instead.
        const QList<QMdiSubWindow *> windows = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
        if (!windows.isEmpty())
            child = windows.last();
    }
    if (child)
        child->close();
    else
        close();
}

void MainWindow::UnloadChilds()
{
    // The sub-windows go first, then every visible top-level window that the main window owns.
    m_mdi->closeAllSubWindows();
    const QList<QWidget *> owned = findChildren<QWidget *>();
    for (QWidget *widget : owned)
        if (widget->isWindow() && widget->isVisible())
            widget->close();
}

bool MainWindow::PrintarWorksheetA4(qint64 AUID, const QString &curFolder)
{
    WorkOrderSheet::Printer printer(m_context.db, m_context.user, m_context.prompter);
    // Prints one sheet for AUID with the same printer class that printWorksheets uses.
    return printer.printSheet(AUID, curFolder);
}

void MainWindow::printWorksheets(const StatusView::WorksheetRequest &request)
{
    const QList<qint64> selected(request.selected.cbegin(), request.selected.cend());
    const std::optional<qint64> lastClicked =
        request.lastClicked > 0 ? std::optional<qint64>(request.lastClicked) : std::nullopt;
    WorkOrderSheet::CommandHooks hooks;
    hooks.isCancelled = [this](qint64 auid) { return WorkOrderSheet::isCancelled(m_context.db, auid); };
    hooks.fetchThumbnails = [fetch = request.thumbnailFolder](qint64 auid) {
        // The folder callback takes a 32-bit id; without a callback the folder is empty.
        return fetch ? fetch(qint32(auid)) : QString();
    };
    try {
        const QList<WorkOrderSheet::Job> jobs = WorkOrderSheet::planCommand(selected, lastClicked, hooks);
        WorkOrderSheet::Printer printer(m_context.db, m_context.user, m_context.prompter);
        printer.print(jobs);
    } catch (const DbError &error) {
        // A database failure while planning or printing gets the standard error box.
        m_context.db.reportError(error);
    }
}

// ---- pop-up notices ----------------------------------------------------------------------------

void MainWindow::showPopupNotices()
{
    const std::optional<QList<QUrl>> pages = PopupNotices::load(m_context.db, m_context.settings, m_context.user);
    // After a failed or empty load, the browsers already shown stay as they are.
    if (!pages || pages->isEmpty())
        return;
    // Only the first browser is kept and reused; any others from an earlier showing are deleted.
    while (m_popupBrowsers.size() > 1)
        delete m_popupBrowsers.takeLast();
    if (m_popupBrowsers.isEmpty())
        m_popupBrowsers.append(new PopupNoticesWidget(this));
    for (qsizetype i = 0; i < pages->size(); ++i) {
        // Each page after the first gets its own browser window, shown at once, while the first
        // page loads into the kept browser.
        if (i > 0) {
            auto *browser = new PopupNoticesWidget(this);
            browser->show();
            m_popupBrowsers.append(browser);
        }
        m_popupBrowsers[i]->load(pages->at(i));
    }
}

// ---- logout and exit ---------------------------------------------------------------------------

void MainWindow::logout()
{
    // ShellRules may refuse the logout, and then nothing changes.
    if (!ShellRules::mayLogOut(m_context.prompter))
        return;
    // Every view closes before the new login, so none stays open across the change of customer.
    UnloadChilds();
    // A failed login here returns without restoring the views or the customer display.
    if (!logIn())
        return;
    // Unlike load(), a logout does not show the notice board again, recompute the temp folder or
    // open the order entry view.
    updateCaption();
    showCustomer();
    showPaymentEntries();
    settleKeptPayments(m_context.db, m_context.prompter, m_context.user);
    for (QMenu *menu : std::as_const(m_customerMenus))
        menu->menuAction()->setVisible(true);
    showPopupNotices();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // m_closeMe tells ShellRules whether the login asked for this close.
    if (!ShellRules::mayClose(m_closeMe, m_context.prompter)) {
        event->ignore();
        return;
    }
    UnloadChilds();
    if (!m_mdi->subWindowList().isEmpty()) {  // a view kept itself open
        event->ignore();
        return;
    }
    // Both connections are closed and the size is stored only when the close goes ahead.
    m_context.db.closeConnection(m_context.db.mainConnection());
    m_context.db.closeConnection(m_context.db.secondaryConnection());
    storeSize();
    event->accept();
}
