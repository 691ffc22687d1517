/*
 * Runs one status search: the lab rows come synchronously from StatusQueries, then a
 * BriscoStatusBatch asks about the partner's orders, and its answer is combined with the rows
 * through StatusRules and emitted as finished. Only one batch is current at a time; run and cancel
 * drop the previous one.
 */
#include "tracking/StatusSearch.h"

#include "tracking/BriscoService.h"

StatusSearch::StatusSearch(StatusQueries &queries, const BriscoService &brisco, QObject *parent)
    : QObject(parent), m_queries(queries), m_brisco(brisco), m_clock([] { return QDateTime::currentDateTime(); })
{
}

StatusSearch::~StatusSearch()
{
    cancel();
}

bool StatusSearch::isRunning() const
{
    return m_batch && m_batch->isRunning();
}

void StatusSearch::cancel()
{
    if (m_batch) {
        // Clearing m_batch below makes this batch's finished handler return early should it still
        // fire.
        m_batch->abort();
        m_batch->deleteLater();
        m_batch = nullptr;
    }
}

QList<StatusSearch::Order> StatusSearch::ordersOf(const QList<StatusRules::StatusRow> &rows,
                                                  const StatusRules::Context &context)
{
    QList<Order> orders;
    for (const QList<StatusRules::StatusRow> &order : StatusRules::groupByOrder(rows))
        orders.append({order, StatusRules::orderStatus(order, context)});
    return orders;
}

void StatusSearch::run(const StatusQueries::SearchParams &params, const StatusRules::Context &context)
{
    cancel();
    // Throws before any batch exists, so a failed query leaves nothing running.
    const QList<StatusRules::StatusRow> rows = m_queries.search(params);
    QList<qint32> partnerOrders;
    // One entry per partner row, so an AUID with several rows is listed several times.
    for (const StatusRules::StatusRow &row : rows)
        if (row.productCompanyName.trimmed() == QStringView(StatusRules::Brisco))
            partnerOrders.append(row.AUID);

    auto *batch = new BriscoStatusBatch(m_brisco, this);
    m_batch = batch;
    connect(batch, &BriscoStatusBatch::finished, this,
            [this, batch, rows, context](const QHash<qint32, QString> &statuses) {
                // A batch replaced or cancelled since it started is ignored.
                if (m_batch != batch)
                    return;
                m_batch = nullptr;
                batch->deleteLater();
                StatusRules::Context answered = context;
                answered.partnerStatuses = statuses;
                // The clock is read when the answers arrive, so the quick-cancel window is
                // measured at that moment.
                answered.now = m_clock();
                emit finished(ordersOf(rows, answered));
            });
    batch->start(partnerOrders);
}
