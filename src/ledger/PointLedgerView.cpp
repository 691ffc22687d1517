/*
 * A window that lists the reward points a customer gained and used in a period. The constructor
 * builds a row with the period and a search button, a read-only seven-column grid and a strip of
 * four amount labels. search runs PointLedger::query through LedgerViewParts::searchShowingWait,
 * refills the grid, narrows the number columns and writes the carried, added, used and remaining
 * totals. event maximizes the enclosing MDI sub-window each time the window is activated.
 */
#include "ledger/PointLedgerView.h"

#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "ledger/BandedReport.h"
#include "ledger/LedgerViewParts.h"
#include "ledger/PointLedger.h"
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

constexpr int kNumberColumnWidth = 10;  // characters, for the point and order columns

} // namespace

PointLedgerView::PointLedgerView(DbGateway &db, const UserContext &user, Prompter &prompter, QWidget *parent)
    : QWidget(parent)
    , m_db(db)
    , m_user(user)
    , m_prompter(prompter)
{
    setObjectName(u"frmPointView"_s);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(u"거래기간:"_s, this));
    // The default period runs from the first day of the server date's month to the server date
    // itself.
    m_from = LedgerViewParts::dateField(u"fromDate"_s, LedgerViewParts::periodStart(user.serverDate), this);
    top->addWidget(m_from);
    top->addWidget(new QLabel(u"부터"_s, this));
    m_to = LedgerViewParts::dateField(u"toDate"_s, LedgerViewParts::periodEnd(user.serverDate), this);
    top->addWidget(m_to);
    top->addWidget(new QLabel(u"까지"_s, this));
    auto *searchButton = new QPushButton(u"검   색"_s, this);
    searchButton->setObjectName(u"searchButton"_s);
    top->addWidget(searchButton);
    top->addStretch();
    layout->addLayout(top);

    m_grid = new QTableWidget(this);
    m_grid->setObjectName(u"pointGrid"_s);
    applyGridStyle(m_grid);
    m_grid->setColumnCount(7);
    m_grid->setHorizontalHeaderLabels(
        {u"거래일자"_s, u"추가포인트"_s, u"사용포인트"_s, u"주문번호"_s, u"고객명"_s, u"규격"_s, u"비고"_s});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grid, 1);

    auto *strip = new QHBoxLayout;
    m_carried = LedgerViewParts::amountLabel(strip, u"전월이월:"_s, u"carriedLabel"_s, this);
    m_added = LedgerViewParts::amountLabel(strip, u"추가포인트 :"_s, u"addedLabel"_s, this);
    m_used = LedgerViewParts::amountLabel(strip, u"사용포인트 :"_s, u"usedLabel"_s, this);
    m_remaining = LedgerViewParts::amountLabel(strip, u"남은포인트 :"_s, u"remainingLabel"_s, this);
    strip->addStretch();
    layout->addLayout(strip);

    // A click ignores search's return value; failures have already been reported inside
    // searchShowingWait.
    connect(searchButton, &QPushButton::clicked, this, [this] { search(); });
}

void PointLedgerView::setPeriod(const QDate &from, const QDate &to)
{
    m_from->setDate(from);
    m_to->setDate(to);
}

bool PointLedgerView::search()
{
    PointLedger::Result result;
    // The lambda captures result by reference. query fills it only when every read succeeds.
    const bool ok = LedgerViewParts::searchShowingWait(m_db, [&] {
        return PointLedger::query(m_db, m_user, LedgerViewParts::dateText(m_from),
                                   LedgerViewParts::dateText(m_to), result);
    });
    // After a failed or impossible query, the grid and the labels keep what the previous search
    // showed.
    if (!ok)
        return false;

    // Setting the count to 0 first drops all old items, so every row of the new count starts empty
    // before it is filled.
    m_grid->setRowCount(0);
    m_grid->setRowCount(int(result.entries.size()));
    for (int r = 0; r < result.entries.size(); ++r) {
        const PointLedger::Entry &e = result.entries[r];
        // The cell order follows the header labels: date, gained, used, order number, then the
        // three text columns.
        const QStringList cells = {e.date, report::amountText(e.added), report::amountText(e.used), e.auid,
                                   e.userMemo, e.item, e.doc};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // Columns 1 and 2 hold the point amounts and are right-aligned. Column 3, the order
            // number, is centred.
            if (c == 1 || c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            else if (c == 3)
                item->setTextAlignment(Qt::AlignCenter);
            m_grid->setItem(r, c, item);
        }
    }
    fitColumnWidths(m_grid);
    // The width is that of ten '0' glyphs plus 12 pixels. It is set after fitColumnWidths, so for
    // columns 1 to 3 it replaces the fitted width.
    const int width = m_grid->fontMetrics().horizontalAdvance(QString(kNumberColumnWidth, u'0')) + 12;
    for (int c = 1; c <= 3; ++c)
        m_grid->setColumnWidth(c, width);

    m_carried->setText(report::amountText(result.carried));
    m_added->setText(report::amountText(result.added));
    m_used->setText(report::amountText(result.used));
    // remaining() is carried + added − used. For example, 100 carried, 50 added and 30 used shows
    // 120.
    m_remaining->setText(report::amountText(result.remaining()));
    return true;
}

bool PointLedgerView::event(QEvent *event)
{
    // Only a parent that is a QMdiSubWindow is maximized, and only when it is not already; any
    // other parent is left as it is.
    if (event->type() == QEvent::WindowActivate)
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget()); frame && !frame->isMaximized())
            frame->showMaximized();
    // The event always goes on to QWidget, so activation is still handled normally.
    return QWidget::event(event);
}
