#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>

class AppSettings;
class BriscoService;
class DbConnection;
class DbGateway;
class Prompter;

// Cancels an order the customer may still cancel: the checks of every partner post of the
// order, the cancel at the partner (its own database, or the print partner's web service),
// then the cancel in the lab database, which gives back the points the order used. Refusals
// and answers reach the user through the prompter.
class OrderCancellation
{
public:
    enum class Outcome {
        Cancelled,  // the lab cancelled the order
        Refused,    // a rule or a partner refused; nothing changed in the lab database
        Declined,   // the user answered No
        Failed,     // a database or connection failure, reported to the user
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        qint32 retPoint = 0;  // points given back
    };

    // `connection`: the status view's open connection to the lab database.
    OrderCancellation(DbGateway &db, DbConnection &connection, const AppSettings &settings,
                      const BriscoService &brisco, Prompter &prompter);

    void setQuickCancelKinds(QSet<QString> kinds) { m_quickCancelKinds = std::move(kinds); }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    // `outDate`: the order's "출고" value in the list.
    Result run(qint32 AUID, const QString &outDate);

    static QString confirmText(qint32 AUID);
    static QString doneText(qint32 retPoint);
    static const QString ShippedText;
    static const QString InProductionText;

private:
    struct PartnerRow;
    Result refuse();
    bool cancelAtPartner(const QString &connectionString, qint32 partnerOrder);

    DbGateway &m_db;
    DbConnection &m_connection;
    const AppSettings &m_settings;
    const BriscoService &m_brisco;
    Prompter &m_prompter;
    QSet<QString> m_quickCancelKinds;
    std::function<QDateTime()> m_clock;
};
