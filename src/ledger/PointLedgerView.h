/*
 * Declares the point history window. It keeps references to the gateway, user context and
 * prompter, which must outlive it, and pointers to child widgets that Qt owns.
 */
#pragma once

#include <QWidget>

class DbGateway;
class Prompter;
class QDateEdit;
class QLabel;
class QTableWidget;
struct UserContext;

// "포인트거래내역 조회": the points the customer gained and used in a period.
class PointLedgerView : public QWidget
{
    Q_OBJECT
public:
    PointLedgerView(DbGateway &db, const UserContext &user, Prompter &prompter, QWidget *parent = nullptr);

    // Returns false when the query failed or could not run.
    bool search();
    void setPeriod(const QDate &from, const QDate &to);

protected:
    bool event(QEvent *event) override;

private:
    DbGateway &m_db;
    const UserContext &m_user;
    Prompter &m_prompter;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_carried = nullptr;
    QLabel *m_added = nullptr;
    QLabel *m_used = nullptr;
    QLabel *m_remaining = nullptr;
};
