#pragma once

#include "payment/PaymentExchange.h"
#include "payment/PendingPayments.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>

#include <memory>

class BrowserWindow;
struct AppContext;

// The online payment of one dialog: the payment window on the lab's start page, the buyer form
// filled field by field, a poll of the window every 500 ms, and the record of the result.
//
// A payment the gateway approved is told as "결제 성공" only once it is recorded. When its record
// fails, the user is told plainly that it was taken but not recorded, and the payment is kept in
// the per-user data folder (PendingPayments) to be recorded at the next chance, once.
class OnlinePaymentWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr QSize WindowSize{660, 690};
    static constexpr int PollMilliseconds = 500;
    static constexpr int FillRetryMilliseconds = 100;

    // `owner` is the dialog: the window stays usable while it is modal and closes with it.
    OnlinePaymentWindow(AppContext &context, PaymentFlow flow, QWidget *owner);
    ~OnlinePaymentWindow() override;

    // Opens the window and starts filling and polling. `payment` carries what the record needs
    // (payer, amount, and the grid or the bonus percentage); its result is filled in later.
    // A window still open from an earlier attempt is closed first.
    void start(const PendingPayment &payment);
    // Closes the window and stops polling, quietly.
    void stop();

    bool isActive() const { return m_poll.isActive() || m_filling; }
    bool formFilled() const { return m_filled; }
    BrowserWindow *window() const;

    // True while any browser window of the program shows a page titled `title`.
    static bool anyWindowShows(const QString &title);

protected:
    // A payment window closed while it shows an unread result waits until the result is read.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // The attempt ended without a result (window closed, or an order payment refused): the
    // dialog gives its controls back.
    void attemptEnded();
    // The gateway refused the payment; the user has been told.
    void refused();
    // The payment was approved and recorded (uids: the records) and the user told "결제 성공".
    void recorded(const QStringList &uids, const GatewayResult &result);
    // The payment was approved but its record failed; the user has been told and it is kept.
    void takenNotRecorded(const GatewayResult &result);

private:
    void fillStep();
    void pollTick();
    void handle(const PaymentPoll::Decision &decision);
    void record(const GatewayResult &result);
    QString pageUrl() const;

    AppContext &m_context;
    PaymentFlow m_flow;
    QPointer<QWidget> m_owner;
    QPointer<BrowserWindow> m_window;
    PaymentPoll m_decider;
    PendingPayment m_payment;
    QTimer m_poll;
    bool m_filling = false;
    bool m_filled = false;
    bool m_closeDeferred = false;  // the user closed the window on the result page
    int m_generation = 0;  // answers of an earlier attempt's scripts are ignored
};
