#pragma once

#include "payment/PaymentGrid.h"
#include "payment/PaymentHandOver.h"
#include "payment/PaymentRules.h"

#include <QDialog>

class OnlinePaymentWindow;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct AppContext;
struct GatewayResult;

// frmPayment: before the waiting orders are sent, the customer chooses how they are delivered
// and pays them from the prepaid balance, with points, online, or later. The outcome goes into
// the hand-over the transmission run reads (see PaymentHandOver.h); the dialog itself records
// only point payments and online payments.
class PaymentDialog : public QDialog
{
    Q_OBJECT
public:
    // `orders` are the wait list's orders in their order; `handOver` is the run's, written as
    // the dialog closes (the run clears it before).
    PaymentDialog(AppContext &context, QList<PaymentOrder> orders, PaymentHandOver &handOver,
                  QWidget *parent = nullptr);
    ~PaymentDialog() override;

    // Which orders are paid: an element equal to 1 includes the order at its position. The run
    // includes all (the default).
    void setOrderIndex(const QList<int> &aOrderIndex) { m_orderIndex = aOrderIndex; }
    // Hides one "※" mark when set.
    void setLoadMethod(bool loadMethod) { m_loadMethod = loadMethod; }

    // Reads the customer, the balances and the orders and fills the dialog; exec() does it first.
    void prepare();
    int exec() override;
    void done(int result) override;

    const PaymentGrid &grid() const { return m_grid; }
    const PaymentRules::Labels &labels() const { return m_labels; }
    qint64 fee() const { return m_fee; }
    OnlinePaymentWindow *onlinePayment() const { return m_online; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void chooseDeliveryMethod();
    void computeLabels(qint64 total, qint64 discount);
    void showLabels();
    void showAddress();
    int methodCode() const;
    bool paymentPageOpen() const;
    // Ends the dialog writing the delivery choice; false when a payment page keeps it open.
    bool finish();

    void payLater();
    void payPrepaid();
    void payWithPoints();
    void onlineButton();
    void enterAddress();
    void onlineStarted();
    void onlineEnded();
    void onlineRecorded(const QStringList &uids, const GatewayResult &result);
    void onlineNotRecorded(const GatewayResult &result);

    AppContext &m_context;
    QList<PaymentOrder> m_orders;
    PaymentHandOver &m_handOver;
    QList<int> m_orderIndex;
    bool m_loadMethod = false;

    PaymentGrid m_grid;
    qint64 m_fee = 0;
    PaymentRules::Labels m_labels;
    bool m_rememberedPrepaid = false;
    bool m_rememberedPoint = false;
    bool m_rememberedOnline = true;
    bool m_methodChosen = false;
    OnlinePaymentWindow *m_online = nullptr;

    QTableWidget *m_gridView = nullptr;
    QLabel *m_pointNoteMark = nullptr;
    QComboBox *m_method = nullptr;
    QLabel *m_feeLabel = nullptr;
    QLabel *m_freeNoteMark = nullptr;
    QLabel *m_freeNote = nullptr;
    QLabel *m_address = nullptr;
    QPushButton *m_addressButton = nullptr;
    QGroupBox *m_orderFrame = nullptr;
    QLabel *m_amount = nullptr;
    QLabel *m_discountCaption = nullptr;
    QLabel *m_discount = nullptr;
    QLineEdit *m_payAmount = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_onlineButton = nullptr;
    QLabel *m_prepaidCurrent = nullptr;
    QLabel *m_prepaidToPay = nullptr;
    QLabel *m_prepaidAfter = nullptr;
    QPushButton *m_prepaidButton = nullptr;
    QLabel *m_pointCurrent = nullptr;
    QLabel *m_pointToPay = nullptr;
    QLabel *m_pointAfter = nullptr;
    QPushButton *m_pointButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QFrame *m_busyPanel = nullptr;
};
