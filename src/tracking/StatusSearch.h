#pragma once

#include "tracking/StatusQueries.h"
#include "tracking/StatusRules.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class BriscoService;
class BriscoStatusBatch;

// One search of the status list: the orders of the period from the lab, the status of the
// print partner's orders from the partner (all asked at once, bounded in time), then the
// status of every order. The database part runs at once; the partner part runs while events
// run, so the view stays usable. A new search replaces the one still waiting.
class StatusSearch : public QObject
{
    Q_OBJECT
public:
    struct Order
    {
        QList<StatusRules::StatusRow> rows;  // the order's result rows; the first gives its columns
        StatusRules::Status status;
    };

    StatusSearch(StatusQueries &queries, const BriscoService &brisco, QObject *parent = nullptr);
    ~StatusSearch() override;

    // The computer's clock for the quick-cancel window; tests set their own.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // Throws DbError (nothing is then running). finished() follows, queued when the partner
    // has nothing to be asked.
    void run(const StatusQueries::SearchParams &params, const StatusRules::Context &context);
    bool isRunning() const;
    // Drops the search still waiting; finished() does not come for it.
    void cancel();

    // The statuses of the orders of `rows` as the rules give them for these partner answers.
    static QList<Order> ordersOf(const QList<StatusRules::StatusRow> &rows, const StatusRules::Context &context);

signals:
    void finished(const QList<StatusSearch::Order> &orders);

private:
    StatusQueries &m_queries;
    const BriscoService &m_brisco;
    std::function<QDateTime()> m_clock;
    QPointer<BriscoStatusBatch> m_batch;
};
