/*
 * Lays out a period picker, the ledger grid and two label strips, one for amounts and one for
 * points, and fills them from TransactionLedger. search() runs TransactionLedger::query inside
 * LedgerViewParts::searchShowingWait, rebuilds the grid from the result's rows, colouring subtotal
 * and total rows and spanning their caption, and then writes the summary into the labels.
 * exportGrid() hands the filled grid to the spreadsheet export. The grid is the only state that
 * search() and exportGrid() share, so exporting before any search writes out just the captions.
 */
#include "ledger/TransactionLedgerView.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "ledger/BandedReport.h"
#include "ledger/LedgerViewParts.h"
#include "ledger/TransactionLedger.h"
#include "ui/GridExport.h"
#include "ui/GridStyle.h"

#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Row backgrounds used by search(): the first for Subtotal rows, the second for Total rows; detail
// and carried-forward rows keep the grid style's background.
const QColor kSubtotalBack(255, 224, 192);
const QColor kTotalBack(255, 153, 0);

} // namespace

TransactionLedgerView::TransactionLedgerView(DbGateway &db, const UserContext &user, Prompter &prompter,
                                             QWidget *parent)
    : QWidget(parent)
    , m_db(db)
    , m_user(user)
    , m_prompter(prompter)
{
    setObjectName(u"frmTransactionView"_s);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"거래기간:"_s, this));
    // The default period comes from the user's server date, not the local clock, so every client
    // opens on the same period.
    m_from = LedgerViewParts::dateField(u"fromDate"_s, LedgerViewParts::periodStart(user.serverDate), this);
    top->addWidget(m_from);
    top->addWidget(new QLabel(u"부터"_s, this));
    m_to = LedgerViewParts::dateField(u"toDate"_s, LedgerViewParts::periodEnd(user.serverDate), this);
    top->addWidget(m_to);
    top->addWidget(new QLabel(u"까지"_s, this));
    auto *searchButton = new QPushButton(u"검   색"_s, this);
    searchButton->setObjectName(u"searchButton"_s);
    top->addWidget(searchButton);
    auto *exportButton = new QPushButton(u"엑셀저장"_s, this);
    exportButton->setObjectName(u"exportButton"_s);
    top->addWidget(exportButton);
    top->addStretch();
    layout->addLayout(top);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(u"ledgerGrid"_s);
    applyGridStyle(m_grid);
    // Column count and captions both come from TransactionLedger, so each GridRow's kColumns cells
    // fill one grid row exactly.
    m_grid->setColumnCount(TransactionLedger::kColumns);
    m_grid->setHorizontalHeaderLabels(TransactionLedger::captions());
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);

    auto *amounts = new QHBoxLayout;
    m_carried = LedgerViewParts::amountLabel(amounts, u"전월이월:"_s, u"carriedLabel"_s, this);
    m_orders = LedgerViewParts::amountLabel(amounts, u"주문금액:"_s, u"ordersLabel"_s, this);
    m_payments = LedgerViewParts::amountLabel(amounts, u"결제금액:"_s, u"paymentsLabel"_s, this);
    m_dc = LedgerViewParts::amountLabel(amounts, u"D/C:"_s, u"dcLabel"_s, this);
    m_balance = LedgerViewParts::amountLabel(amounts, u"잔액:"_s, u"balanceLabel"_s, this);
    amounts->addStretch();
    layout->addLayout(amounts);
    auto *points = new QHBoxLayout;
    m_carriedPoints = LedgerViewParts::amountLabel(points, u"전월이월:"_s, u"carriedPointsLabel"_s, this);
    m_addedPoints = LedgerViewParts::amountLabel(points, u"포인트추가:"_s, u"addedPointsLabel"_s, this);
    m_usedPoints = LedgerViewParts::amountLabel(points, u"포인트결제:"_s, u"usedPointsLabel"_s, this);
    m_pointBalance = LedgerViewParts::amountLabel(points, u"현재 포인트잔액:"_s, u"pointBalanceLabel"_s, this);
    points->addStretch();
    layout->addLayout(points);

    // The lambdas drop search()'s bool; a failed search leaves the previous grid and labels as
    // they were.
    connect(searchButton, &QPushButton::clicked, this, [this] { search(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportGrid(); });
}

void TransactionLedgerView::setPeriod(const QDate &from, const QDate &to)
{
    m_from->setDate(from);
    m_to->setDate(to);
}

bool TransactionLedgerView::search()
{
    TransactionLedger::Result result;
    // The lambda fills result by reference; the grid is touched only when this reports true, so a
    // failed query never clears what is shown.
    const bool ok = LedgerViewParts::searchShowingWait(m_db, [&] {
        return TransactionLedger::query(m_db, m_user, LedgerViewParts::dateText(m_from),
                                         LedgerViewParts::dateText(m_to), result);
    });
    if (!ok)
        return false;

    // Spans are cleared and the rows dropped first, so a subtotal span or item from the previous
    // search cannot survive on a reused row index.
    m_grid->clearSpans();
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(result.rows.size()));
    for (int r = 0; r < result.rows.size(); ++r) {
        const TransactionLedger::GridRow &row = result.rows[r];
        const bool summaryRow = row.kind == TransactionLedger::GridRow::Subtotal
            || row.kind == TransactionLedger::GridRow::Total;
        for (int c = 0; c < TransactionLedger::kColumns; ++c) {
            // value(c) gives an empty text when a row has fewer than kColumns cells, so a short
            // row still gets an item in every column.
            auto *item = new QTableWidgetItem(row.cells.value(c));
            // Columns 7 to 11, five in all, hold amounts and are right-aligned; the others are
            // left-aligned.
            const bool number = c >= 7 && c <= 11;
            item->setTextAlignment(int(number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            if (summaryRow) {
                item->setBackground(row.kind == TransactionLedger::GridRow::Total ? kTotalBack : kSubtotalBack);
                if (c == 0)
                    item->setTextAlignment(Qt::AlignCenter);
            }
            m_grid->setItem(r, c, item);
        }
        // A subtotal or total row merges columns 0 to 6 into one cell, so its caption in cell 0
        // sits centred across them, while its amounts stay in their own columns from 7 on.
        if (summaryRow)
            m_grid->setSpan(r, 0, 1, 7);
    }
    // Widths are fitted only after every item is set, so they follow the new texts.
    fitColumnWidths(m_grid);

    const TransactionLedger::Summary &s = result.summary;
    m_carried->setText(report::amountText(s.carried));
    m_orders->setText(report::amountText(s.orders));
    m_payments->setText(report::amountText(s.payments));
    m_dc->setText(report::amountText(s.dc));
    m_balance->setText(report::amountText(s.balance));
    m_carriedPoints->setText(report::amountText(s.carriedPoints));
    m_addedPoints->setText(report::amountText(s.addedPoints));
    m_usedPoints->setText(report::amountText(s.usedPoints));
    m_pointBalance->setText(report::amountText(s.pointBalance));
    return true;
}

void TransactionLedgerView::exportGrid()
{
    QString error;
    // Only a Failed outcome is reported here, with the error text the export filled in; any other
    // outcome shows nothing.
    if (exportGridToSpreadsheet(m_grid, u"거래내역"_s, u"거래내역"_s, m_prompter, &error) == GridExportOutcome::Failed)
        m_prompter.error(QString(), error);
}

// parentWidget() is a QMdiSubWindow only when the view sits in an MDI area; otherwise the cast
// gives null and activation changes nothing. Every event still reaches QWidget::event.
bool TransactionLedgerView::event(QEvent *event)
{
    // the ledger fills the main window whenever it is brought forward
    if (event->type() == QEvent::WindowActivate)
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !frame->isMaximized())
            frame->showMaximized();
    return QWidget::event(event);
}
