/*
 * Provides the work and delivery status window: a search bar, the order list and a detail panel
 * below it. Opening is deferred to the first show, which fills the combos from the database, lays
 * out fixed and process columns, restores saved column widths and runs the first search. Each
 * search goes through StatusSearch, whose finished signal fills the list; a click or Enter on a
 * row shows it in the panel, and on the status cell starts a cancellation or opens parcel
 * tracking. Column widths are tracked in digit widths of the list's font and saved on close.
 */
#include "tracking/StatusView.h"

#include "core/AppContext.h"
#include "core/AppSettings.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "core/UserSettings.h"
#include "db/DbGateway.h"
#include "tracking/BriscoService.h"
#include "tracking/DeliveryTrackingWindow.h"
#include "tracking/OrderCancellation.h"
#include "tracking/OrderDetailWidget.h"
#include "tracking/StatusQueries.h"
#include "tracking/ThumbnailFetch.h"
#include "ui/GridExport.h"
#include "ui/GridStyle.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr auto Caption = u"작업및 배송상태";
constexpr auto AllKinds = u"<전체>";
// Widths are kept in characters of the list's font, as the setting has always held them.
constexpr double UncoveredWidth = 10;
constexpr int CellPadding = 8;   // pixels of a cell besides its text
constexpr auto ShowDetailsTip = u"상세내역 보기";
constexpr auto HideDetailsTip = u"상세내역 감추기";

// The fixed columns' headers in column order; layOutList appends one process name per process
// column.
const QStringList kHeaders = {u"주문No"_s, u"전송시간"_s, u"고객명"_s, u"규격"_s,  u"작업상태"_s, u"출고예정"_s,
                              u"출고"_s,   u"주문종류"_s, u"비고"_s,   u"주문일"_s, u"배송정보"_s};

QLabel *captionFor(QWidget *field, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setBuddy(field);
    // The caption without its colon becomes the field's accessible name: "고객명:" gives "고객명".
    field->setAccessibleName(QString(text).remove(u':').trimmed());
    return label;
}

QString webBaseOf(const AppSettings &settings)
{
    // The port is left out of the address when it equals the site default.
    if (settings.site.webPort == SiteValues::DefaultWebPort)
        return u"http://"_s + settings.TMPIP;
    return u"http://"_s + settings.TMPIP + u':' + QString::number(settings.site.webPort);
}

bool actionable(const QString &status)
{
    // The two statuses a status-cell click acts on; the hand cursor appears only over these.
    return status == QStringView(StatusRules::Cancellable) || status == QStringView(StatusRules::InDelivery);
}

} // namespace

StatusView::StatusView(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_connection(std::make_unique<DbConnection>()),
      m_queries(std::make_unique<StatusQueries>(context.db, *m_connection)),
      m_brisco(std::make_unique<BriscoService>(context.settings.site.briscoHost,
                                               context.settings.site.briscoSiteCode)),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(u"frmStatusView"_s);
    // An empty configured temp folder falls back to one derived from the system temp path.
    const QString temp = m_context.settings.tempFolder.isEmpty()
        ? AppSettings::tempFolderFrom(QDir::tempPath()) : m_context.settings.tempFolder;
    m_cacheFolder = ThumbnailFetch::cacheFolderFor(temp);
    // Two fetchers share one cache folder: the first serves the detail panel, the second the work
    // order sheets, and only the second reports failed downloads to the user.
    m_thumbnails = new ThumbnailFetch(webBaseOf(m_context.settings), m_cacheFolder, this);
    m_sheetThumbnails = new ThumbnailFetch(webBaseOf(m_context.settings), m_cacheFolder, this);
    connect(m_sheetThumbnails, &ThumbnailFetch::downloadFailed, this,
            [this](const QString &message) { m_context.prompter.warning(QString(), message); });
    m_search = new StatusSearch(*m_queries, *m_brisco, this);
    connect(m_search, &StatusSearch::finished, this, &StatusView::fillList);
    buildUi();
}

StatusView::~StatusView()
{
    m_search->cancel();
    m_thumbnails->cancel();
}

void StatusView::setClock(std::function<QDateTime()> clock)
{
    // Copied here for OrderCancellation, then moved into the search, so both use the same clock.
    m_clock = clock;
    m_search->setClock(std::move(clock));
}

void StatusView::setPartnerTimeout(int milliseconds)
{
    m_brisco->setTimeout(milliseconds);
}

void StatusView::buildUi()
{
    auto *bar = new QGroupBox(u"주문내역"_s, this);
    bar->setObjectName(u"searchFrame"_s);
    m_from = new QDateEdit(bar);
    m_from->setObjectName(u"dtpFrom"_s);
    m_to = new QDateEdit(bar);
    m_to->setObjectName(u"dtpTo"_s);
    for (QDateEdit *date : {m_from, m_to}) {
        date->setDisplayFormat(u"yyyy-MM-dd"_s);
        date->setCalendarPopup(true);
    }
    m_to->setAccessibleName(u"검색기간 끝"_s);
    m_cancelled = new QCheckBox(u"주문취소조회"_s, bar);
    m_cancelled->setObjectName(u"chkCancel"_s);
    m_cancelled->setAccessibleName(u"주문취소조회"_s);
    m_statusKind = new QComboBox(bar);
    m_statusKind->setObjectName(u"cmbStatus"_s);
    m_orderType = new QComboBox(bar);
    m_orderType->setObjectName(u"cmbOrderType"_s);
    m_clientName = new QLineEdit(bar);
    m_clientName->setObjectName(u"txtClientName"_s);
    m_searchButton = new QPushButton(u"검색"_s, bar);
    m_searchButton->setObjectName(u"cmdSearch"_s);
    m_searchButton->setAccessibleName(u"검색"_s);
    m_worksheet = new QPushButton(u"작업지시서"_s, bar);
    m_worksheet->setObjectName(u"cmdWorksheet"_s);
    m_worksheet->setAccessibleName(u"작업지시서"_s);
    m_export = new QPushButton(u"엑셀저장"_s, bar);
    m_export->setObjectName(u"cmdExcel"_s);
    m_export->setAccessibleName(u"엑셀저장"_s);

    auto *row = new QHBoxLayout(bar);
    row->addWidget(captionFor(m_from, u"검색기간:"_s, bar));
    m_from->setAccessibleName(u"검색기간 시작"_s);
    row->addWidget(m_from);
    row->addWidget(new QLabel(u"~"_s, bar));
    row->addWidget(m_to);
    row->addWidget(m_cancelled);
    row->addSpacing(8);
    row->addWidget(captionFor(m_statusKind, u"상태구분 :"_s, bar));
    row->addWidget(m_statusKind);
    row->addWidget(captionFor(m_orderType, u"주문종류 :"_s, bar));
    row->addWidget(m_orderType);
    row->addWidget(captionFor(m_clientName, u"고객명:"_s, bar));
    row->addWidget(m_clientName, 1);
    row->addWidget(m_searchButton);
    row->addSpacing(12);
    row->addWidget(m_worksheet);
    row->addWidget(m_export);

    m_list = new QTableWidget(this);
    m_list->setObjectName(u"statusList"_s);
    m_list->setAccessibleName(u"작업및 배송상태 목록"_s);
    applyGridStyle(m_list);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // several orders are selected for the work order sheets
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setMouseTracking(true);
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    m_list->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_list->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font height plus 8 pixels.
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 8);
    m_list->setWordWrap(false);

    m_detailsBar = new QToolButton(this);
    m_detailsBar->setObjectName(u"detailsBar"_s);
    m_detailsBar->setAccessibleName(QString::fromUtf16(ShowDetailsTip));
    m_detailsBar->setToolTip(QString::fromUtf16(ShowDetailsTip));
    m_detailsBar->setArrowType(Qt::UpArrow);
    m_detailsBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_detailsBar->setFixedHeight(10);

    m_panel = new OrderDetailWidget(*m_queries, m_context.db, *m_thumbnails, this);
    m_panel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(m_list, 3);
    layout->addWidget(m_detailsBar);
    layout->addWidget(m_panel, 2);

    m_fromChanged = new QTimer(this);
    m_fromChanged->setSingleShot(true);
    m_fromChanged->setInterval(300);   // one search after the date stops changing under the keys
    connect(m_fromChanged, &QTimer::timeout, this, &StatusView::search);
    // Changes made while open() fills the controls are ignored, so setting the dates does not
    // start a search of its own.
    connect(m_from, &QDateEdit::dateChanged, this, [this] {
        if (!m_opening)
            m_fromChanged->start();
    });
    connect(m_cancelled, &QCheckBox::clicked, this, &StatusView::search);
    connect(m_searchButton, &QPushButton::clicked, this, &StatusView::search);
    connect(m_clientName, &QLineEdit::returnPressed, this, &StatusView::search);
    for (QComboBox *combo : {m_statusKind, m_orderType})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_opening)
                search();
        });
    connect(m_export, &QPushButton::clicked, this, &StatusView::exportList);
    connect(m_worksheet, &QPushButton::clicked, this, &StatusView::printWorksheets);
    connect(m_list, &QTableWidget::cellClicked, this, &StatusView::showOrderDetails);
    connect(m_detailsBar, &QToolButton::clicked, this, &StatusView::toggleDetails);
    // the widths the user drags are the ones kept; hidden columns keep theirs
    connect(m_list->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // With a digit width of 7 pixels, a 78-pixel column is stored as (78 - 8) / 7 = 10
        // characters; columns beyond m_widths are not recorded.
        if (size > 0 && column < m_widths.size())
            m_widths[column] = qMax(0, size - CellPadding) / charWidth();
    });
    connect(m_panel, &OrderDetailWidget::textsSaved, this,
            [this](qint32 AUID, const QString &request, const QString &clientName) {
                // Every list row of that order is updated, and showOrderDetails reads these cells
                // back, so the panel shows the saved texts next time.
                for (int r = 0; r < m_list->rowCount(); ++r) {
                    if (m_orders.value(r).rows.value(0).AUID != AUID)
                        continue;
                    m_list->item(r, ColClientName)->setText(clientName);
                    m_list->item(r, ColDoc)->setText(request);
                }
            });
    connect(m_panel, &OrderDetailWidget::deliveryTrackingRequested, this, [this](const QString &number) {
        // Tracking from the panel uses the user's DeliveryURL as base, not the carrier lookup used
        // from the status cell.
        openTracking(StatusQueries::deliveryPageFor(m_context.user.DeliveryURL, number));
    });
    setTabOrder(m_clientName, m_searchButton);
}

void StatusView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Setup runs on the first show only; later shows just pass the event on.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // the view's own caption replaces the one it was opened with
    setWindowTitle(QString::fromUtf16(Caption));
    if (QWidget *window = parentWidget(); window && window->inherits("QMdiSubWindow"))
        window->setWindowTitle(QString::fromUtf16(Caption));
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        connect(window, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates before, Qt::WindowStates now) {
                    // Only a change from inactive to active after open() has run calls
                    // activated(), which maximizes and searches again.
                    if (m_opened && !before.testFlag(Qt::WindowActive) && now.testFlag(Qt::WindowActive))
                        activated();
                });
    }
    // Deferred to the event loop so the window is shown before the database work starts.
    QTimer::singleShot(0, this, &StatusView::open);
}

void StatusView::open()
{
    if (m_opened)
        return;
    // Suppresses the combo and date handlers while they are filled and set.
    m_opening = true;
    m_panel->reset();
    DbGateway &db = m_context.db;
    const UserContext &user = m_context.user;
    // When the connection fails, the combos still get their fixed entries and the process count
    // and names stay as they were.
    if (db.openConnection(*m_connection, m_context.settings.mainConnectionString)) {
        try {
            m_processCount = m_queries->processCount();
            m_processNames = m_queries->processNames();
            m_orderType->clear();
            m_orderType->addItem(QString::fromUtf16(AllKinds));
            m_orderType->addItems(m_queries->orderKinds(user));
            m_quickCancelKinds = m_queries->quickCancelKinds();
        } catch (const DbError &error) {
            db.reportError(error);
        }
    }
    m_statusKind->clear();
    m_statusKind->addItems({QString::fromUtf16(AllKinds), u"진행중"_s, u"완료"_s});
    m_statusKind->setCurrentIndex(0);
    m_orderType->setCurrentIndex(0);
    // Today is the server date when it parses, else the computer's date; the search period
    // defaults to the three months up to it.
    const QDate today = QDate::fromString(user.serverDate, u"yyyy-MM-dd"_s).isValid()
        ? QDate::fromString(user.serverDate, u"yyyy-MM-dd"_s) : QDate::currentDate();
    m_to->setDate(today);
    m_from->setDate(today.addMonths(-3));
    // Columns are laid out before the widths are applied, since applySavedWidths walks the current
    // column count.
    layOutList();
    applySavedWidths();
    m_worksheet->setVisible(user.EnableWorksheetPrint);
    setDetailsShown(false);
    m_opening = false;
    m_opened = true;
    // The first search runs here because m_opening kept the control changes from starting one.
    search();
    ThumbnailFetch::emptyCache(m_cacheFolder);
    emit opened();
}

void StatusView::activated()
{
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()); window && !window->isMaximized())
        window->showMaximized();
    search();
}

// Close closes the MDI subwindow around the view when there is one, so its frame goes too.
void StatusView::CommandPass(const QString &command)
{
    if (command == u"Refresh")
        search();
    else if (command == u"Close")
        (parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this)->close();
}

// The qMax keeps the divisor used for character widths at 1 pixel or more.
double StatusView::charWidth() const
{
    // a character of the setting is a digit of the list's font
    return qMax(1, m_list->fontMetrics().horizontalAdvance(u'0'));
}

void StatusView::layOutList()
{
    // Fixed columns up to ColFirstProcess, then one per process; clearing the rows first drops
    // stale items.
    const int columns = int(ColFirstProcess) + m_processCount;
    m_list->setRowCount(0);
    m_list->setColumnCount(columns);
    QStringList headers = kHeaders;
    for (int i = 0; i < m_processCount; ++i)
        headers << m_processNames.value(i);
    m_list->setHorizontalHeaderLabels(headers);
    // From ColDoc on, columns at or before ColDeliveryInfo and process columns before
    // LastProcessColumn are hidden; their cells are still filled, and showOrderDetails reads them.
    for (int c = ColDoc; c < columns; ++c)
        m_list->setColumnHidden(c, c <= ColDeliveryInfo || c < LastProcessColumn);
}

void StatusView::setWidth(int column, double chars)
{
    // Growing fills any skipped columns with UncoveredWidth.
    if (column >= m_widths.size())
        m_widths.resize(column + 1, UncoveredWidth);
    m_widths[column] = chars;
    // Pixels are characters times digit width plus padding: 10 characters at 7 pixels give 78
    // pixels.
    m_list->setColumnWidth(column, qMax(1, qRound(chars * charWidth()) + CellPadding));
}

void StatusView::applySavedWidths()
{
    const QStringList saved = m_context.userSettings.value(QString::fromUtf16(UserSettingKey::StatusView),
                                                           QString::fromUtf16(UserSettingKey::ColWidth))
                                  .split(u',', Qt::SkipEmptyParts);
    m_widths.clear();
    for (int c = 0; c < m_list->columnCount(); ++c) {
        bool ok = false;
        // Entries match columns by position; a missing, unreadable or negative entry gives
        // UncoveredWidth.
        const double width = saved.value(c).trimmed().toDouble(&ok);
        setWidth(c, ok && width >= 0 ? width : UncoveredWidth);
    }
}

void StatusView::applyDefaultWidths()
{
    setWidth(ColOrderNo, 7);
    setWidth(ColSendTime, 17);
    for (int c : {ColClientName, ColItem}) {
        // Client name and item are sized to the rows just filled, then converted back to
        // characters for saving.
        m_list->resizeColumnToContents(c);
        m_widths[c] = (m_list->columnWidth(c) - CellPadding) / charWidth();
    }
    for (int c : {ColStatus, ColEstimate, ColOutDate})
        setWidth(c, 10);
}

void StatusView::saveWidths()
{
    // Nothing is saved before open() has laid out the columns, so closing early leaves the stored
    // widths untouched.
    if (!m_opened)
        return;
    QStringList widths;
    for (int c = 0; c < m_list->columnCount(); ++c)
        widths << QString::number(qRound(m_widths.value(c, UncoveredWidth) * 10) / 10.0);
    m_context.userSettings.setValue(QString::fromUtf16(UserSettingKey::StatusView),
                                    QString::fromUtf16(UserSettingKey::ColWidth), widths.join(u','));
}

void StatusView::search()
{
    if (!m_opened)
        return;
    // A closed connection is reopened first; if that fails the search is skipped with no cursor
    // change and no searchFinished.
    if (!m_connection->isOpen() && !m_context.db.openConnection(*m_connection, m_context.settings.mainConnectionString))
        return;
    StatusQueries::SearchParams params;
    params.from = m_from->date().toString(u"yyyy-MM-dd"_s);
    params.to = m_to->date().toString(u"yyyy-MM-dd"_s);
    params.cancelled = m_cancelled->isChecked();
    // currentIndex is -1 for an empty combo, which becomes 0, all statuses; indices 1 and 2 match
    // the procedure's in progress and done.
    params.status = qMax(0, m_statusKind->currentIndex());
    params.adscode = m_context.user.adscode;
    params.text = m_clientName->text();
    // The all-kinds entry is passed as its text.
    params.orderType = m_orderType->currentText();
    StatusRules::Context rules;
    rules.cancelledView = params.cancelled;
    // The clock and partner answers are filled in by StatusSearch when the answers arrive.
    rules.quickCancelKinds = m_quickCancelKinds;
    setCursor(Qt::BusyCursor);
    try {
        m_search->run(params, rules);
    } catch (const DbError &error) {
        // finished() will not come for a search that threw, so the cursor and searchFinished are
        // handled here.
        unsetCursor();
        m_context.db.reportError(error);
        emit searchFinished();
    }
}

bool StatusView::isSearching() const
{
    return m_search->isRunning();
}

void StatusView::fillList(const QList<StatusSearch::Order> &orders)
{
    // The checkbox is read when the results arrive, and decides whether order numbers are red.
    m_cancelledList = m_cancelled->isChecked();
    m_orders = orders;
    m_list->setRowCount(0);
    // Clearing to 0 first drops every old item before the new rows are sized.
    m_list->setRowCount(int(orders.size()));
    const auto centred = [](const QString &text) {
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignCenter);
        return item;
    };
    const auto left = [](const QString &text) {
        auto *item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return item;
    };
    for (int r = 0; r < orders.size(); ++r) {
        // The first row of each order gives its columns; the status is the one computed over all
        // its rows.
        const StatusRules::StatusRow &o = orders[r].rows.first();
        const StatusRules::Status &status = orders[r].status;
        QTableWidgetItem *number = centred(QString::number(o.AUID));
        if (m_cancelledList)
            number->setForeground(StatusRules::cancelledOrderColour());
        m_list->setItem(r, ColOrderNo, number);
        m_list->setItem(r, ColSendTime, centred(o.sendDate));
        m_list->setItem(r, ColClientName, left(DbGateway::decodeText(o.userMemo)));
        m_list->setItem(r, ColItem, left(o.item));
        QTableWidgetItem *state = centred(status.text);
        state->setForeground(StatusRules::statusColour(status));
        m_list->setItem(r, ColStatus, state);
        m_list->setItem(r, ColEstimate, centred(o.estimateDate));
        m_list->setItem(r, ColOutDate, centred(o.outDate.trimmed()));
        m_list->setItem(r, ColOrderType, new QTableWidgetItem(o.orderType));
        m_list->setItem(r, ColDoc, new QTableWidgetItem(DbGateway::decodeText(o.doc)));
        m_list->setItem(r, ColAcptDate, new QTableWidgetItem(o.acptDate));
        m_list->setItem(r, ColDeliveryInfo, new QTableWidgetItem(StatusRules::deliveryInfo(o)));
        // Every process cell gets an item, empty except LastProcessColumn, which shows the last
        // processing time.
        for (int c = ColFirstProcess; c < m_list->columnCount(); ++c)
            m_list->setItem(r, c, new QTableWidgetItem(c == LastProcessColumn ? StatusRules::lastProcessText(o) : QString()));
    }
    // Without saved widths the defaults are applied after each fill, since two of them depend on
    // the new contents.
    if (m_context.userSettings.value(QString::fromUtf16(UserSettingKey::StatusView),
                                     QString::fromUtf16(UserSettingKey::ColWidth)).isEmpty())
        applyDefaultWidths();
    unsetCursor();
    emit searchFinished();
}

void StatusView::showOrderDetails(int row, int column)
{
    if (row < 0 || row >= m_orders.size())
        return;
    const StatusSearch::Order &order = m_orders[row];
    // Texts come from the list cells rather than the rows, so edits saved from the panel are what
    // it shows.
    const StatusRules::StatusRow &first = order.rows.first();
    m_lastClicked = first.AUID;
    OrderDetailWidget::Order shown;
    shown.AUID = first.AUID;
    shown.orderType = m_list->item(row, ColOrderType)->text();
    shown.status = m_list->item(row, ColStatus)->text();
    shown.clientName = m_list->item(row, ColClientName)->text();
    shown.request = m_list->item(row, ColDoc)->text();
    shown.deliveryInfo = m_list->item(row, ColDeliveryInfo)->text();
    shown.deliveryNo = order.status.deliveryNo;
    // The panel opens by itself only on the first click; once the user hides it, later clicks
    // leave it hidden.
    if (!m_detailsOpened) {
        m_detailsOpened = true;
        setDetailsShown(true);
    }
    m_panel->showOrder(shown);
    if (column != ColStatus)
        return;
    // On the status cell a cancellable order starts the cancellation and one in delivery opens the
    // carrier's tracking page; other statuses only show details.
    if (shown.status == QStringView(StatusRules::Cancellable))
        cancelOrder(row);
    else if (shown.status == QStringView(StatusRules::InDelivery)) {
        try {
            // An empty address, for a missing number or carrier address, opens nothing.
            openTracking(m_queries->trackingAddress(first.AUID));
        } catch (const DbError &error) {
            m_context.db.reportError(error);
        }
    }
}

void StatusView::cancelOrder(int row)
{
    const qint32 AUID = m_orders[row].rows.first().AUID;
    OrderCancellation cancellation(m_context.db, *m_connection, m_context.settings, *m_brisco, m_context.prompter);
    cancellation.setQuickCancelKinds(m_quickCancelKinds);
    // Same clock as the search, so the quick-cancel window is judged alike.
    cancellation.setClock(m_clock);
    // the partner requests wait with events running: nothing else may start meanwhile
    setEnabled(false);
    const OrderCancellation::Result result = cancellation.run(AUID, m_list->item(row, ColOutDate)->text());
    setEnabled(true);
    // The list is searched again only after an actual cancellation.
    if (result.outcome == OrderCancellation::Outcome::Cancelled)
        search();
}

void StatusView::openTracking(const QString &address)
{
    if (address.isEmpty())
        return;
    if (!m_tracking)
        m_tracking = new DeliveryTrackingWindow(this);
    m_tracking->open(QUrl(address));
}

void StatusView::exportList()
{
    QString error;
    // Only a Failed outcome is reported; other outcomes pass silently.
    if (exportGridToSpreadsheet(m_list, QString::fromUtf16(SheetName), QString::fromUtf16(SheetName), &error)
        == GridExportOutcome::Failed)
        m_context.prompter.error(u"Error 확인"_s, error);
}

void StatusView::printWorksheets()
{
    // Nothing happens until a worksheet handler has been set.
    if (!m_worksheetHandler)
        return;
    WorksheetRequest request;
    QList<int> rows;
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        rows << index.row();
    // Selected rows are sorted so the order numbers go in list order, whatever order they were
    // selected in.
    std::sort(rows.begin(), rows.end());
    for (int r : rows)
        request.selected << m_orders.value(r).rows.value(0).AUID;
    request.lastClicked = m_lastClicked;
    // Called per order by the handler: it fetches the order's files and returns the folder of the
    // first, or empty when nothing was fetched or the query failed.
    request.thumbnailFolder = [this](qint32 AUID) -> QString {
        try {
            const QString first = m_sheetThumbnails->fetch(AUID, m_queries->filePaths(AUID));
            return first.isEmpty() ? QString() : QFileInfo(first).path();
        } catch (const DbError &error) {
            m_context.db.reportError(error);
            return {};
        }
    };
    m_worksheetHandler(request);
}

void StatusView::toggleDetails()
{
    // Toggles from the panel's actual visibility.
    setDetailsShown(m_panel->isHidden());
}

void StatusView::setDetailsShown(bool shown)
{
    m_panel->setVisible(shown);
    const QString tip = QString::fromUtf16(shown ? HideDetailsTip : ShowDetailsTip);
    m_detailsBar->setToolTip(tip);
    m_detailsBar->setAccessibleName(tip);
    m_detailsBar->setArrowType(shown ? Qt::DownArrow : Qt::UpArrow);
}

bool StatusView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseMove) {
        const QModelIndex index = m_list->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // The hand shows only outside the cancelled view and over a status cell whose text is
        // actionable; the checkbox's current state is used.
        const bool hand = !m_cancelled->isChecked() && index.column() == ColStatus
            && actionable(index.data().toString());
        if (hand)
            m_list->viewport()->setCursor(Qt::PointingHandCursor);
        else
            m_list->viewport()->unsetCursor();
    } else if (watched == m_list && event->type() == QEvent::KeyPress) {
        // Enter on a cell does what a click does
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter is consumed only when a row is current; other keys go on to the list.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_list->currentRow() >= 0) {
            showOrderDetails(m_list->currentRow(), m_list->currentColumn());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StatusView::closeEvent(QCloseEvent *event)
{
    // Widths are saved and the search and thumbnail fetches stopped before the connection closes,
    // so no answer arrives after close.
    saveWidths();
    m_search->cancel();
    m_thumbnails->cancel();
    m_context.db.closeConnection(*m_connection);
    if (m_tracking)
        m_tracking->close();
    unsetCursor();
    event->accept();
}
