#pragma once

#include "payment/PaymentExchange.h"

#include <QDialog>

class OnlinePaymentWindow;
class QLabel;
class QLineEdit;
class QPushButton;
struct AppContext;

// What the two dialogs that take money online outside an order share: an amount box and "결 제",
// the online payment of their flow, closing after a result and refusing to close while a
// payment page is open.
class OnlineAmountDialog : public QDialog
{
    Q_OBJECT
public:
    // Records payments kept from an earlier failure and reads the values shown; exec() does it first.
    void prepare();
    int exec() override;
    void done(int result) override;

    QLineEdit *amountBox() const { return m_amount; }
    OnlinePaymentWindow *onlinePayment() const { return m_online; }
    // The amount typed, whole won; 0 when there is none.
    qint64 amount() const;

protected:
    OnlineAmountDialog(AppContext &context, PaymentFlow flow, QWidget *parent);
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Fills the read-only values at opening; throws DbError.
    virtual void load() = 0;
    // Why the amount cannot be paid; empty when it can.
    virtual QString refusal(qint64 amount) const = 0;
    virtual QString caption() const = 0;

    AppContext &m_context;
    PaymentFlow m_flow;
    QLineEdit *m_amount = nullptr;
    QPushButton *m_pay = nullptr;
    OnlinePaymentWindow *m_online = nullptr;

private:
    void pay();
    void setPaying(bool paying);
    bool paymentPageOpen() const;
};

