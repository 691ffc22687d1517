#pragma once

#include <QWidget>

class DbGateway;
class Prompter;
class QDateEdit;
class QLabel;
class QTableWidget;
struct UserContext;

// "거래내역 조회": the customer's transaction ledger for a period, by shipping day with subtotals,
// the running balance, the period's total and the summary of amounts and points.
class TransactionLedgerView : public QWidget
{
    Q_OBJECT
public:
    TransactionLedgerView(DbGateway &db, const UserContext &user, Prompter &prompter, QWidget *parent = nullptr);

    // "검   색": rebuilds the grid and the strip. False when the lab could not be asked.
    bool search();
    void setPeriod(const QDate &from, const QDate &to);

protected:
    bool event(QEvent *event) override;

private:
    void exportGrid();

    DbGateway &m_db;
    const UserContext &m_user;
    Prompter &m_prompter;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_carried = nullptr;
    QLabel *m_orders = nullptr;
    QLabel *m_payments = nullptr;
    QLabel *m_dc = nullptr;
    QLabel *m_balance = nullptr;
    QLabel *m_carriedPoints = nullptr;
    QLabel *m_addedPoints = nullptr;
    QLabel *m_usedPoints = nullptr;
    QLabel *m_pointBalance = nullptr;
};
