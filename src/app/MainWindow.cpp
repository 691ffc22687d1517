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
#include "app/Startup.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "ui/ViewIcons.h"
#include "ui/ViewProperties.h"
#include "account/WebNoticeDialog.h"
#include "db/DbGateway.h"
#include "download/FormatDownloadView.h"
#include "download/LabDownloadView.h"
#include "order/OrderEntryView.h"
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
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QTime>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The customer's code and name, drawn at the right end of the toolbar strip.
class CustomerStrip : public QWidget
{
public:
    static constexpr QColor Colour{32, 128, 208};
    static constexpr int RightMargin = 5;

    explicit CustomerStrip(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(u"customerStrip"_s);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumWidth(10);
    }

    void setText(const QString &text)
    {
        m_text = text;
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_text == u"()")
            return;
        QPainter p(this);
        QFont font = p.font();
        font.setPointSize(18);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Colour);
        p.drawText(rect().adjusted(0, 0, -RightMargin, 0), Qt::AlignRight | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text = u"()"_s;
};

struct ViewEntry
{
    const char16_t *key;
    const char16_t *caption;
    int icon;
    bool child;
};

// The views LoadForm_Select opens: caption, icon and whether they live inside the main window.
// The two payment dialogs carry their own caption and icon.
constexpr ViewEntry kViews[] = {
    {u"frmAcceptNew_new", u"주문접수", ViewIcons::Order, true},
    {u"frmStatusView", u"주문진행상태", ViewIcons::Status, true},
    {u"frmTransactionView", u"거래내역 조회", ViewIcons::Transactions, true},
    {u"frmPointView", u"포인트거래내역 조회", ViewIcons::Points, true},
    {u"frmDown", u"다운로드", ViewIcons::Download, true},
    {u"frmDownFile", u"포맷 다운로드", ViewIcons::Download, true},
    {u"frmRptDayList0", u"날짜별집계(명세서)", ViewIcons::Reports, false},
    {u"frmRptDayList1", u"규격별집계(업체합계)", ViewIcons::Reports, false},
    {u"frmCompany", u"업체정보", ViewIcons::Company, false},
    {u"frmUserPayment", u"사용자결제", ViewIcons::Payment, false},
    {u"frmUserPrePayment", u"포인트충전", ViewIcons::Payment, false},
    {u"frmWebNotice", u"공지사항", ViewIcons::Notice, false},
    {u"frmPasswdChange", u"비밀번호 변경", ViewIcons::Password, false},
    {u"frmConfig", u"환경설정", ViewIcons::Settings, false},
};

const ViewEntry *findView(const QString &key)
{
    for (const ViewEntry &entry : kViews)
        if (key == QStringView(entry.key))
            return &entry;
    return nullptr;
}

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
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
}

bool MainWindow::load()
{
    if (m_commandLine.isEmpty()) {
        m_context.prompter.information(QString(), s(Startup::StandaloneMessage));
        return false;
    }
    restoreSize();

    if (m_popupBrowsers.isEmpty())
        m_popupBrowsers.append(new PopupNoticesWidget(this));
    m_popupBrowsers.first()->move(PopupNoticesWidget::OffScreen);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    SetTBMenu();
    show();

    DbGateway &db = m_context.db;
    if (!db.openMainConnection()) {
        // without a database there is nothing to log in to; "No" keeps the empty window open
        return !close();
    }
    db.closeConnection();

    if (!logIn())
        return false;
    updateCaption();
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
    return m_customerStrip ? static_cast<CustomerStrip *>(m_customerStrip)->text() : u"()"_s;
}

// The customer label and the status bar's customer panels.
void MainWindow::showCustomer()
{
    const QString customer = m_context.user.adscode + u'(' + m_context.user.customerName + u')';
    static_cast<CustomerStrip *>(m_customerStrip)->setText(customer);
    m_panels[2]->setText(customer);
    m_panels[3]->setText(u"user"_s);
}

// ---- menus, toolbar, status bar ------------------------------------------------------------

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    const auto add = [this](QMenu *menu, const QString &text, auto slot, const QKeySequence &shortcut = {}) {
        QAction *action = menu->addAction(text);
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    const auto view = [this](const char16_t *key) { return [this, key] { LoadForm_Select(s(key)); }; };

    QMenu *file = bar->addMenu(u"파일[&F]"_s);
    file->setObjectName(u"fileMenu"_s);
    add(file, u"로그아웃[&O]  "_s, &MainWindow::logout, QKeySequence(Qt::CTRL | Qt::Key_G));
    file->addSeparator();
    add(file, u"종료[&X]"_s, &MainWindow::close, QKeySequence(Qt::CTRL | Qt::Key_E));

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
    add(payment, u"결제계좌[&A]"_s, [this] {
        BankAccountDialog dialog(m_context, this);
        dialog.exec();
    });
    payment->addSeparator();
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
    add(other, u"&About"_s, [this] {
        AboutDialog dialog(this);
        dialog.exec();
    });

    m_customerMenus = {order, ledger, reports, download};
    for (QMenu *menu : std::as_const(m_customerMenus))
        menu->menuAction()->setVisible(false);
}

void MainWindow::SetTBMenu()
{
    if (m_toolBar)
        return;
    m_toolBar = addToolBar(u"도구 모음"_s);
    m_toolBar->setObjectName(u"mainToolBar"_s);
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(32, 32));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->toggleViewAction()->setVisible(false);
    // narrow buttons leave room for the customer label at the minimum window width
    m_toolBar->setStyleSheet(u"QToolBar { spacing: 0px; } QToolButton { padding: 0px; } "
                             u"QToolButton[popupMode=\"1\"] { padding-right: 10px; } QToolButton::menu-button { width: 10px; }"_s);

    const auto button = [this](const QString &caption, int image) {
        auto *b = new QToolButton(m_toolBar);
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
        connect(button(caption, image), &QToolButton::clicked, this, [this, key] { LoadForm_Select(s(key)); });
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
    connect(reports->addAction(u"날짜별집계(명세서)"_s), &QAction::triggered, this,
            [this] { LoadForm_Select(u"frmRptDayList0"_s); });
    connect(reports->addAction(u"규격별집계(업체합계)"_s), &QAction::triggered, this,
            [this] { LoadForm_Select(u"frmRptDayList1"_s); });
    viewButton(u"다운로드"_s, ViewIcons::Download, u"frmDownFile");
    QMenu *payment = dropDown(u"결제"_s, ViewIcons::Payment);
    connect(payment->addAction(u"결제계좌"_s), &QAction::triggered, this, [this] {
        BankAccountDialog dialog(m_context, this);
        dialog.exec();
    });
    m_toolbarChargePoints = payment->addAction(u"포인트충전"_s);
    m_toolbarChargePoints->setEnabled(false);
    connect(m_toolbarChargePoints, &QAction::triggered, this, &MainWindow::chargePoints);
    connect(payment->addAction(u"사용자결제"_s), &QAction::triggered, this,
            [this] { LoadForm_Select(u"frmUserPayment"_s); });
    viewButton(u"공지사항"_s, ViewIcons::Notice, u"frmWebNotice");
    viewButton(u"업체정보"_s, ViewIcons::Company, u"frmCompany");
    viewButton(u"비밀번호"_s, ViewIcons::Password, u"frmPasswdChange");
    m_toolBar->addSeparator();
    connect(button(u"종료"_s, ViewIcons::Exit), &QToolButton::clicked, this, &MainWindow::closeActiveChild);

    m_customerStrip = new CustomerStrip(m_toolBar);
    m_toolBar->addWidget(m_customerStrip);
}

void MainWindow::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setSizeGripEnabled(true);
    const QString texts[12] = {QString(), u"User Name:"_s, QString(), QString(), QString(), u"Today:"_s,
                               QString(), QString(), u"INS"_s, u"NUM"_s, u"CAPS"_s, u"SCRL"_s};
    for (int i = 0; i < 12; ++i) {
        auto *panel = new QLabel(texts[i], bar);
        panel->setObjectName(u"statusPanel"_s + QString::number(i + 1));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        bar->addWidget(panel, i == 4 ? 1 : 0);
        m_panels.append(panel);
    }
    m_panels[0]->setMinimumWidth(16);
    m_panels[2]->setMinimumWidth(160);
    updateClock();
    updateLockPanels();
    auto *clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, &MainWindow::updateClock);
    clock->start(1000);
}

void MainWindow::updateClock()
{
    const QString date = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
    const QString time = QLocale(QLocale::Korean, QLocale::SouthKorea).toString(QTime::currentTime(), QLocale::ShortFormat);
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
        return watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow();
    };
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
            return false;
        }
        updateLockPanels();
    }
    return false;
}

// ---- size -------------------------------------------------------------------------------------

void MainWindow::restoreSize()
{
    const QSize twips = MainWindowSize::restore(m_context.userSettings);
    const double dpiX = logicalDpiX();
    const double dpiY = logicalDpiY();
    resize(MainWindowSize::twipsToPixels(twips.width(), dpiX), MainWindowSize::twipsToPixels(twips.height(), dpiY));
}

void MainWindow::storeSize()
{
    const QSize pixels = isMaximized() || isMinimized() ? normalGeometry().size() : size();
    MainWindowSize::store(m_context.userSettings,
                          QSize(MainWindowSize::pixelsToTwips(pixels.width(), logicalDpiX()),
                                MainWindowSize::pixelsToTwips(pixels.height(), logicalDpiY())));
}

// ---- views -------------------------------------------------------------------------------------

void MainWindow::LoadForm_Select(const QString &key)
{
    const ViewEntry *entry = findView(key);
    if (!entry)
        return;
    if (key == u"frmAcceptNew_new" && !orderGuard(m_context.db, m_context.user, m_context.prompter))
        return;
    if (entry->child)
        openChildWindow(key, s(entry->caption), entry->icon);
    else
        runModalView(key);
}

QMdiSubWindow *MainWindow::findChildWindow(const QString &name) const
{
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    for (QMdiSubWindow *window : windows)
        if (window->widget() && window->widget()->property("meName").toString() == name)
            return window;
    return nullptr;
}

void MainWindow::openChildWindow(const QString &key, const QString &caption, int icon)
{
    if (QMdiSubWindow *open = findChildWindow(key)) {
        m_mdi->setActiveSubWindow(open);
        open->showMaximized();
        open->raise();
        open->widget()->setFocus();
        return;
    }
    QWidget *view = createChildView(key, caption, icon);
    ViewProperties::set(view, key, icon, caption);
    ViewProperties::apply(view);
    QMdiSubWindow *window = m_mdi->addSubWindow(view);
    window->setObjectName(key);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(caption);
    window->setWindowIcon(ViewIcons::icon(icon));
    if (key == u"frmAcceptNew_new")
        m_orderEntry = window;
    window->showMaximized();
    m_mdi->setActiveSubWindow(window);
    view->setFocus();
}

// The child views; those the program does not have yet stand in with their caption and icon.
QWidget *MainWindow::createChildView(const QString &key, const QString &caption, int icon)
{
    if (key == u"frmAcceptNew_new")
        return new OrderEntryView(m_context.db, m_context.settings, m_context.user, m_context.prompter);
    if (key == u"frmStatusView")
        return new StatusView(m_context);
    if (key == u"frmTransactionView")
        return new TransactionLedgerView(m_context.db, m_context.user, m_context.prompter);
    if (key == u"frmPointView")
        return new PointLedgerView(m_context.db, m_context.user, m_context.prompter);
    if (key == u"frmDown")
        return new LabDownloadView(m_context, FtpAccount::of(m_context.settings));
    if (key == u"frmDownFile")
        return new FormatDownloadView(m_context, FtpAccount::of(m_context.settings));
    return new PlaceholderView(caption, ViewIcons::icon(icon));
}

void MainWindow::runModalView(const QString &key)
{
    const ViewEntry *entry = findView(key);
    std::unique_ptr<QDialog> dialog;
    QString name = key;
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
        dialog = std::make_unique<PlaceholderDialog>(s(entry->caption), ViewIcons::icon(entry->icon), this);

    if (key.startsWith(u"frmRptDayList")) {
        name = u"frmRptDayList"_s;
        dialog->setProperty("RptType", key.right(1).toInt());
    }
    ViewProperties::set(dialog.get(), name, entry->icon, s(entry->caption));
    ViewProperties::apply(dialog.get());
    centreWindow(dialog.get(), 1, this);
    dialog->exec();
    if (auto *reports = qobject_cast<RptDayListDialog *>(dialog.get()))
        if (std::optional<RptDayListDialog::Preview> preview = reports->takePreview())
            openReportPreview(std::move(*preview), dialog->windowIcon());
}

void MainWindow::openReportPreview(RptDayListDialog::Preview preview, const QIcon &icon)
{
    auto *view = new ReportPreviewWindow(std::move(preview.report), preview.printerName, m_context.prompter);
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
    const bool points = m_context.user.UsedPoint != 0;
    m_chargePointsAction->setEnabled(points);
    if (m_toolbarChargePoints)
        m_toolbarChargePoints->setEnabled(points);
}

void MainWindow::chargePoints()
{
    if (m_context.user.UsedPoint != 0)
        LoadForm_Select(u"frmUserPrePayment"_s);
    else
        m_context.prompter.information(QString(), u"이 기능은 사용하실 수 없습니다."_s);
}

void MainWindow::closeActiveChild()
{
    QMdiSubWindow *child = m_mdi->activeSubWindow();
    if (!child) {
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
    m_mdi->closeAllSubWindows();
    const QList<QWidget *> owned = findChildren<QWidget *>();
    for (QWidget *widget : owned)
        if (widget->isWindow() && widget->isVisible())
            widget->close();
}

bool MainWindow::PrintarWorksheetA4(qint64 AUID, const QString &curFolder)
{
    WorkOrderSheet::Printer printer(m_context.db, m_context.user, m_context.prompter);
    return printer.printSheet(AUID, curFolder);
}

// ---- pop-up notices ----------------------------------------------------------------------------

void MainWindow::showPopupNotices()
{
    const std::optional<QList<QUrl>> pages = PopupNotices::load(m_context.db, m_context.settings, m_context.user);
    if (!pages || pages->isEmpty())
        return;
    while (m_popupBrowsers.size() > 1)
        delete m_popupBrowsers.takeLast();
    if (m_popupBrowsers.isEmpty())
        m_popupBrowsers.append(new PopupNoticesWidget(this));
    for (qsizetype i = 0; i < pages->size(); ++i) {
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
    if (!m_context.prompter.yesNo(QString(), u"로그아웃 하시겠습니까?"_s))
        return;
    UnloadChilds();
    if (!logIn())
        return;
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
    if (!m_closeMe && !m_context.prompter.yesNo(QString(), u"프로그램을 종료 하시겠습니까?"_s)) {
        event->ignore();
        return;
    }
    UnloadChilds();
    if (!m_mdi->subWindowList().isEmpty()) {  // a view kept itself open
        event->ignore();
        return;
    }
    m_context.db.closeConnection(m_context.db.mainConnection());
    m_context.db.closeConnection(m_context.db.secondaryConnection());
    storeSize();
    event->accept();
}
