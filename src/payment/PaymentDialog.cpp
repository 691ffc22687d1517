/*
 * The order payment dialog shows the orders' grid with its prepayment discount, a delivery method
 * and fee, and three ways to pay: online through OnlinePaymentWindow, from the prepaid balance, or
 * from points. prepare settles kept payments, refreshes the customer and fills captions, methods
 * and the grid. showEvent then picks the first method, whose fee recomputes every label from the
 * balance and points. Finishing buttons write the delivery method and fee into the PaymentHandOver
 * before closing as Accepted, while a rejected close marks bPaymentCancel.
 */
#include "payment/PaymentDialog.h"

#include "account/BankAccountDialog.h"
#include "core/AppContext.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "payment/DeliveryAddrDialog.h"
#include "payment/OnlinePaymentWindow.h"
#include "payment/PaymentExchange.h"
#include "payment/PaymentQueries.h"
#include "payment/PaymentRecorder.h"
#include "payment/PendingPayments.h"
#include "ui/FocusColours.h"
#include "ui/WindowHelpers.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using PaymentRules::amountText;

namespace {

// Delay before the first focus is set, which lets the first method's labels and button states
// settle.
constexpr int kFocusDelayMilliseconds = 500;

// A read-only amount shown right-aligned; its caption names it for assistive tools.
QLabel *valueLabel(QWidget *parent, const QString &name, const QString &caption)
{
    // Shows "0" until computeLabels or prepare writes a real amount.
    auto *label = new QLabel(u"0"_s, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(90);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAccessibleName(caption);
    label->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    return label;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Not auto-default, so Enter in the dialog does not press whichever button has focus.
    b->setAutoDefault(false);
    return b;
}

QTableWidgetItem *cell(const QString &text, bool amount)
{
    auto *item = new QTableWidgetItem(text);
    // Enabled and selectable but not editable, since the grid only displays amounts.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (amount)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

PaymentDialog::PaymentDialog(AppContext &context, QList<PaymentOrder> orders, PaymentHandOver &handOver,
                             QWidget *parent)
    : QDialog(parent), m_context(context), m_orders(std::move(orders)), m_handOver(handOver)
{
    setObjectName(u"frmPayment"_s);
    setModal(true);
    buildUi();
    // Created after buildUi. Its refused signal is not connected here, so a refused order payment
    // only gives the controls back through attemptEnded.
    m_online = new OnlinePaymentWindow(context, PaymentFlow::Order, this);
    connect(m_online, &OnlinePaymentWindow::attemptEnded, this, &PaymentDialog::onlineEnded);
    connect(m_online, &OnlinePaymentWindow::recorded, this, &PaymentDialog::onlineRecorded);
    connect(m_online, &OnlinePaymentWindow::takenNotRecorded, this, &PaymentDialog::onlineNotRecorded);
}

PaymentDialog::~PaymentDialog() = default;

void PaymentDialog::buildUi()
{
    // Four columns: product, amount, discount and amount to pay; the headers are set in prepare
    // once the rate is known.
    m_gridView = new QTableWidget(0, 4, this);
    m_gridView->setObjectName(u"orderGrid"_s);
    m_gridView->setAccessibleName(u"결제할 주문"_s);
    m_gridView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_gridView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_gridView->verticalHeader()->hide();
    m_gridView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_gridView->setMinimumHeight(140);

    m_pointNoteMark = new QLabel(u"※"_s, this);
    auto *pointNote = new QLabel(u"[적립금] 결제는 결제할 금액보다 많을경우만 가능 합니다."_s, this);
    pointNote->setObjectName(u"pointNote"_s);

    // 배송
    auto *delivery = new QGroupBox(u"배송"_s, this);
    delivery->setObjectName(u"deliveryFrame"_s);
    m_method = new QComboBox(delivery);
    m_method->setObjectName(u"deliveryMethod"_s);
    auto *methodCaption = new QLabel(u"배송방법:"_s, delivery);
    methodCaption->setBuddy(m_method);
    m_feeLabel = valueLabel(delivery, u"deliveryFee"_s, u"배송비:"_s);
    auto *choose = new QLabel(u"배송방법을 선택 하세요."_s, delivery);
    m_freeNoteMark = new QLabel(u"※"_s, delivery);
    m_freeNote = new QLabel(delivery);
    m_freeNote->setObjectName(u"freeDeliveryNote"_s);
    m_address = new QLabel(delivery);
    m_address->setObjectName(u"deliveryAddress"_s);
    m_address->setAccessibleName(u"배송지"_s);
    m_address->setWordWrap(true);
    m_addressButton = button(delivery, u"addressButton"_s, u"배송지입력"_s);
    auto *deliveryLayout = new QGridLayout(delivery);
    deliveryLayout->addWidget(methodCaption, 0, 0);
    deliveryLayout->addWidget(m_method, 0, 1);
    deliveryLayout->addWidget(new QLabel(u"배송비:"_s, delivery), 0, 2);
    deliveryLayout->addWidget(m_feeLabel, 0, 3);
    deliveryLayout->addWidget(choose, 0, 4);
    auto *freeRow = new QHBoxLayout;
    freeRow->addWidget(m_freeNoteMark);
    freeRow->addWidget(m_freeNote, 1);
    deliveryLayout->addLayout(freeRow, 1, 0, 1, 5);
    deliveryLayout->addWidget(m_address, 2, 0, 1, 4);
    deliveryLayout->addWidget(m_addressButton, 2, 4);

    // 선 결제
    m_orderFrame = new QGroupBox(u"선 결제"_s, this);
    m_orderFrame->setObjectName(u"orderFrame"_s);
    m_amount = valueLabel(m_orderFrame, u"amount"_s, u"금액:"_s);
    // Placeholder caption; prepare replaces the 0 with the customer's prepayment discount rate.
    m_discountCaption = new QLabel(u"DC(0%):"_s, m_orderFrame);
    m_discount = valueLabel(m_orderFrame, u"discount"_s, u"DC:"_s);
    m_payAmount = new QLineEdit(m_orderFrame);
    m_payAmount->setObjectName(u"payAmount"_s);
    // Read-only display of the amount to pay; it takes focus only so a refusal can point at it.
    m_payAmount->setReadOnly(true);
    m_payAmount->setAlignment(Qt::AlignRight);
    m_hint = new QLabel(m_orderFrame);
    m_hint->setObjectName(u"onlineHint"_s);
    m_onlineButton = button(m_orderFrame, u"onlineButton"_s, u"결제계좌보기"_s);
    auto *orderForm = new QFormLayout(m_orderFrame);
    orderForm->addRow(u"금액:"_s, m_amount);
    orderForm->addRow(m_discountCaption, m_discount);
    orderForm->addRow(u"결제금액:"_s, m_payAmount);
    orderForm->addRow(m_hint);
    orderForm->addRow(m_onlineButton);

    // 선입금 결제
    auto *prepaid = new QGroupBox(u"선입금 결제"_s, this);
    prepaid->setObjectName(u"prepaidFrame"_s);
    m_prepaidCurrent = valueLabel(prepaid, u"prepaidCurrent"_s, u"현재 선입금:"_s);
    m_prepaidToPay = valueLabel(prepaid, u"prepaidToPay"_s, u"결제할 금액:"_s);
    m_prepaidAfter = valueLabel(prepaid, u"prepaidAfter"_s, u"결제후 선입금:"_s);
    m_prepaidButton = button(prepaid, u"prepaidButton"_s, u"선입금으로 결제하기"_s);
    auto *prepaidForm = new QFormLayout(prepaid);
    prepaidForm->addRow(u"현재 선입금:"_s, m_prepaidCurrent);
    prepaidForm->addRow(u"결제할 금액:"_s, m_prepaidToPay);
    prepaidForm->addRow(u"결제후 선입금:"_s, m_prepaidAfter);
    prepaidForm->addRow(m_prepaidButton);

    // 적립금 결제
    auto *points = new QGroupBox(u"적립금 결제"_s, this);
    points->setObjectName(u"pointFrame"_s);
    m_pointCurrent = valueLabel(points, u"pointCurrent"_s, u"현재 적립금:"_s);
    m_pointToPay = valueLabel(points, u"pointToPay"_s, u"결제할 적립금:"_s);
    m_pointAfter = valueLabel(points, u"pointAfter"_s, u"결제후 적립금:"_s);
    m_pointButton = button(points, u"pointButton"_s, u"적립금으로결제하기"_s);
    auto *pointForm = new QFormLayout(points);
    pointForm->addRow(u"현재 적립금:"_s, m_pointCurrent);
    pointForm->addRow(u"결제할 적립금:"_s, m_pointToPay);
    pointForm->addRow(u"결제후 적립금:"_s, m_pointAfter);
    pointForm->addRow(m_pointButton);

    m_closeButton = button(this, u"closeButton"_s, u"나중에 결제하기"_s);

    m_busyPanel = new QFrame(this);
    m_busyPanel->setObjectName(u"busyPanel"_s);
    m_busyPanel->setFrameStyle(QFrame::Box | QFrame::Plain);
    // Hidden until an online attempt starts; onlineStarted shows it and onlineEnded or a result
    // hides it.
    m_busyPanel->setStyleSheet(u"#busyPanel { background: #fff7d6; }"_s);
    auto *busyLayout = new QVBoxLayout(m_busyPanel);
    auto *busyTitle = new QLabel(u"현재 결제처리 진행 중 입니다.!!!!"_s, m_busyPanel);
    QFont bold = busyTitle->font();
    bold.setBold(true);
    busyTitle->setFont(bold);
    busyLayout->addWidget(busyTitle);
    busyLayout->addWidget(new QLabel(u"결제 처리가 완료될때까지 대기 중 입니다."_s, m_busyPanel));
    busyLayout->addWidget(new QLabel(u"결제창에서 결제를 진행해 주세요."_s, m_busyPanel));
    m_busyPanel->hide();

    auto *noteRow = new QHBoxLayout;
    noteRow->addWidget(m_pointNoteMark);
    noteRow->addWidget(pointNote, 1);

    auto *frames = new QHBoxLayout;
    frames->addWidget(m_orderFrame);
    frames->addWidget(prepaid);
    frames->addWidget(points);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(m_closeButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_gridView);
    layout->addLayout(noteRow);
    layout->addWidget(delivery);
    layout->addLayout(frames);
    layout->addWidget(m_busyPanel);
    layout->addLayout(closeRow);

    // The tab order follows the on-screen flow from the grid through delivery to the three payment
    // frames and the close button.
    setTabOrder(m_gridView, m_method);
    setTabOrder(m_method, m_addressButton);
    setTabOrder(m_addressButton, m_payAmount);
    setTabOrder(m_payAmount, m_onlineButton);
    setTabOrder(m_onlineButton, m_prepaidButton);
    setTabOrder(m_prepaidButton, m_pointButton);
    setTabOrder(m_pointButton, m_closeButton);

    // Every method change recomputes the fee and all labels through chooseDeliveryMethod.
    connect(m_method, &QComboBox::currentIndexChanged, this, &PaymentDialog::chooseDeliveryMethod);
    connect(m_closeButton, &QPushButton::clicked, this, &PaymentDialog::payLater);
    connect(m_prepaidButton, &QPushButton::clicked, this, &PaymentDialog::payPrepaid);
    connect(m_pointButton, &QPushButton::clicked, this, &PaymentDialog::payWithPoints);
    connect(m_onlineButton, &QPushButton::clicked, this, &PaymentDialog::onlineButton);
    connect(m_addressButton, &QPushButton::clicked, this, &PaymentDialog::enterAddress);
    FocusColours::install(this);
}

int PaymentDialog::exec()
{
    prepare();
    adjustSize();
    centreWindow(this, 1);
    return QDialog::exec();
}

void PaymentDialog::prepare()
{
    UserContext &user = m_context.user;
    // a payment taken earlier whose record failed is recorded first: it may pay these orders
    settleKeptPayments(m_context.db, m_context.prompter, user);
    try {
        // The customer is refreshed before any of its amounts or flags are read below; on failure
        // the values already held are used.
        PaymentQueries::refreshCustomer(m_context.db, user);
    } catch (const DbError &error) {
        m_context.db.reportError(error);
    }

    // The same rate text feeds the discount caption, its accessible name and the grid header.
    const QString rate = PaymentRules::rateText(user.PrePaymentDCRate);
    setWindowTitle(user.LabCompany + u" - 선결제"_s);
    m_discountCaption->setText(u"DC("_s + rate + u"%):"_s);
    m_discount->setAccessibleName(m_discountCaption->text());
    m_gridView->setHorizontalHeaderLabels({u"상품명"_s, u"금액"_s, u"DC("_s + rate + u"%)"_s, u"결제금액"_s});

    const QString note = PaymentRules::freeDeliveryNote(user.FreeDeliveryAmount);
    m_freeNote->setText(note);
    // The free-delivery note and its mark are both hidden when the rule gives no note text.
    m_freeNote->setVisible(!note.isEmpty());
    m_freeNoteMark->setVisible(!note.isEmpty());
    m_pointNoteMark->setVisible(!m_loadMethod);
    showAddress();

    // Signals are blocked so clearing and refilling the list does not run chooseDeliveryMethod
    // before the grid has been built.
    m_method->blockSignals(true);
    m_method->clear();
    // the list shows the names; each entry with its code behind 100 blanks is the item's data
    for (const QString &entry : PaymentRules::deliveryMethodEntries())
        m_method->addItem(PaymentRules::deliveryMethodName(entry), entry);
    // No method is selected until showEvent selects the first one.
    m_method->setCurrentIndex(-1);
    m_method->blockSignals(false);

    // When MustPayment is 1 the online button pays and the close button cancels; otherwise the
    // online button only shows the bank accounts.
    if (user.MustPayment == 1) {
        m_closeButton->setText(u"취 소"_s);
        m_onlineButton->setText(u"결제하기"_s);
        m_hint->setText(u"[결제하기]를 눌러 결제를 진행 하세요."_s);
    } else {
        m_closeButton->setText(u"나중에 결제하기"_s);
        m_onlineButton->setText(u"결제계좌보기"_s);
        m_hint->setText(u"[결제계좌보기]를 눌러 결제계좌를 확인 하세요."_s);
    }

    // The grid rows, goods total and discount total come from the orders and the prepayment
    // discount rate; m_orderIndex is passed along.
    m_grid = buildPaymentGrid(m_orders, m_orderIndex, user.PrePaymentDCRate);
    m_gridView->setRowCount(int(m_grid.rows.size()));
    for (int r = 0; r < m_grid.rows.size(); ++r) {
        const PaymentGridRow &row = m_grid.rows[r];
        m_gridView->setItem(r, 0, cell(row.product, false));
        m_gridView->setItem(r, 1, cell(amountText(row.amount), true));
        m_gridView->setItem(r, 2, cell(amountText(row.dc), true));
        // The last column is each row's amount after its discount, as payAmount() computes it.
        m_gridView->setItem(r, 3, cell(amountText(row.payAmount()), true));
    }

    // The opening fee depends only on the goods total and the free-delivery threshold, before any
    // method is chosen.
    m_fee = PaymentRules::openingFee(m_grid.goodsTotal, user.FreeDeliveryAmount, user.DeliveryAmount);
    m_feeLabel->setText(amountText(m_fee));
    // The amount passed on includes the delivery fee, while the discount comes only from the
    // goods.
    computeLabels(m_grid.goodsTotal + m_fee, m_grid.discountTotal);
}

void PaymentDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show selects a method, so reshowing the dialog keeps the user's choice.
    if (m_methodChosen)
        return;
    m_methodChosen = true;
    // becoming active selects the first method, which runs the delivery rule
    m_method->setCurrentIndex(0);
    // Called explicitly because the index change may not signal when the first entry was already
    // current.
    chooseDeliveryMethod();
    // After the delay, focus goes to points when both points and online are enabled, else to
    // online. With no usable points, online gets focus; with neither enabled, focus is left alone.
    QTimer::singleShot(kFocusDelayMilliseconds, this, [this] {
        if (m_pointButton->isEnabled() && m_onlineButton->isEnabled())
            m_pointButton->setFocus();
        else if (m_onlineButton->isEnabled())
            m_onlineButton->setFocus();
    });
}

int PaymentDialog::methodCode() const
{
    const int index = m_method->currentIndex();
    // No selection and a negative code both give 0.
    return index < 0 ? 0 : qMax(0, PaymentRules::deliveryMethodCode(m_method->itemData(index).toString()));
}

void PaymentDialog::chooseDeliveryMethod()
{
    const UserContext &user = m_context.user;
    // The fee now depends on the chosen method as well as the free-delivery threshold and the
    // user's delivery amount.
    m_fee = PaymentRules::deliveryFee(methodCode(), m_grid.goodsTotal, user.FreeDeliveryAmount, user.DeliveryAmount);
    m_feeLabel->setText(amountText(m_fee));
    computeLabels(m_grid.goodsTotal + m_fee, m_grid.discountTotal);
}

void PaymentDialog::computeLabels(qint64 total, qint64 discount)
{
    qint64 balance = 0;
    qint64 points = 0;
    try {
        // The open prepaid balance and the points balance are read fresh for each computation.
        balance = PaymentQueries::openAmount(m_context.db, m_context.user, u"FNCurAmountForClient"_s);
        points = m_context.db.clientBalance(DbGateway::BalanceKind::Points, m_context.user);
    } catch (const DbError &error) {
        m_context.db.reportError(error);
    }
    m_labels = PaymentRules::computeLabels(total, discount, balance, points, m_context.user.MustPayment);
    showLabels();
    // These remembered states are what onlineEnded restores after an online attempt disabled the
    // buttons.
    m_rememberedPrepaid = m_labels.prepaidEnabled;
    m_rememberedPoint = m_labels.pointEnabled;
    m_rememberedOnline = m_labels.onlineEnabled;
}

void PaymentDialog::showLabels()
{
    const PaymentRules::Labels &l = m_labels;
    m_amount->setText(amountText(l.amount));
    m_discount->setText(amountText(l.discount));
    m_payAmount->setText(amountText(l.payAmount));
    // The frame itself stays enabled so the online button inside it can still be enabled on its
    // own.
    m_orderFrame->setEnabled(true);
    for (QWidget *w : {static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_discount)})
        w->setEnabled(l.orderPartEnabled);
    // setControlEnabled is used for the line edit instead of setEnabled.
    setControlEnabled(m_payAmount, l.orderPartEnabled);
    m_onlineButton->setEnabled(l.onlineEnabled);

    m_prepaidCurrent->setText(amountText(l.prepaidCurrent));
    m_prepaidToPay->setText(amountText(l.prepaidToPay));
    m_prepaidAfter->setText(amountText(l.prepaidAfter));
    m_prepaidButton->setEnabled(l.prepaidEnabled);

    m_pointCurrent->setText(amountText(l.pointCurrent));
    m_pointToPay->setText(amountText(l.pointToPay));
    m_pointAfter->setText(amountText(l.pointAfter));
    m_pointButton->setEnabled(l.pointEnabled);
}

void PaymentDialog::showAddress()
{
    const UserContext &user = m_context.user;
    // An empty d_Name means no other address has been entered, so the customer's own address is
    // shown.
    if (m_handOver.d_Name.isEmpty()) {
        m_address->setText(PaymentRules::addressLine(user.zip, user.Addr1, user.Addr2, user.customerName, user.Tel));
        return;
    }
    m_address->setText(PaymentRules::addressLine(m_handOver.d_Zip, m_handOver.d_Addr1, m_handOver.d_Addr2,
                                                 m_handOver.d_Name, m_handOver.d_Tel));
}

bool PaymentDialog::paymentPageOpen() const
{
    return OnlinePaymentWindow::anyWindowShows(PaymentExchange::busyTitle(PaymentFlow::Order,
                                                                          m_context.user.LabCompany));
}

bool PaymentDialog::finish()
{
    // No method or fee is written while a payment page is open.
    if (paymentPageOpen()) {
        m_context.prompter.information(QString(), u"결제가 진행 중 입니다."_s);
        return false;
    }
    // The chosen method and the current fee go into the hand-over on every accepted exit.
    m_handOver.Deliverymethod = methodCode();
    m_handOver.DeliveryAmount = double(m_fee);
    m_online->stop();
    // QDialog::done is called directly, so the cancel flag set in this class's done is not
    // touched.
    QDialog::done(QDialog::Accepted);
    return true;
}

void PaymentDialog::done(int result)
{
    // every way out passes here: a payment page still open keeps the dialog
    if (isVisible() && paymentPageOpen()) {
        m_context.prompter.information(QString(), u"결제가 진행 중 입니다."_s);
        return;
    }
    // Only a rejected close marks the payment as cancelled; accepted exits leave the flag alone.
    if (result == QDialog::Rejected)
        m_handOver.bPaymentCancel = true;  // the close box (or Esc): nothing is sent
    m_online->stop();
    QDialog::done(result);
}

void PaymentDialog::closeEvent(QCloseEvent *event)
{
    if (paymentPageOpen()) {
        m_context.prompter.information(QString(), u"결제가 진행 중 입니다."_s);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void PaymentDialog::payLater()
{
    // The result of finish is not needed: when it refuses, the user has already been told and the
    // dialog stays open.
    finish();
}

void PaymentDialog::payPrepaid()
{
    // The user confirms first; the busy check follows, so a confirmed prepaid payment is still
    // refused while a payment page is open.
    if (!m_context.prompter.yesNo(QString(), PaymentRules::prepaidQuestion(m_labels.prepaidToPay)))
        return;
    if (paymentPageOpen()) {
        m_context.prompter.information(QString(), u"결제가 진행 중 입니다."_s);
        return;
    }
    m_handOver.bPrePayment = true;
    // The discount shown in the order frame is handed over as the order discount for a prepaid
    // payment.
    m_handOver.OrderDC = double(m_labels.discount);
    finish();
}

void PaymentDialog::payWithPoints()
{
    if (!m_context.prompter.yesNo(QString(), PaymentRules::pointQuestion(m_labels.pointToPay)))
        return;
    PaymentRecorder recorder(m_context.db);
    const PaymentRecorder::Outcome outcome =
        recorder.recordPointPayment(PaymentPayer::of(m_context.user), m_grid.rows, m_fee);
    if (outcome.ok) {
        // The record's uids are handed over joined by commas.
        m_handOver.PointUID = outcome.uids.join(u',');
    } else {
        // nothing was kept: the run treats the orders as not paid by points
        m_handOver.PointUID.clear();
        if (outcome.error)
            m_context.db.reportError(*outcome.error);
    }
    // The method and fee are written even when the points record failed.
    m_handOver.Deliverymethod = methodCode();
    m_handOver.DeliveryAmount = double(m_fee);
    m_online->stop();
    // QDialog::done is called directly, so the busy-page check and the cancel flag in this class's
    // done are not applied.
    QDialog::done(QDialog::Accepted);
}

void PaymentDialog::onlineButton()
{
    // Without the must-pay flag this button only shows the bank accounts and takes no payment.
    if (m_context.user.MustPayment != 1) {
        BankAccountDialog accounts(m_context, this);
        accounts.exec();
        return;
    }
    const QString refusal = PaymentRules::onlinePaymentRefusal(m_labels.amount, m_labels.payAmount);
    if (!refusal.isEmpty()) {
        m_context.prompter.information(QString(), refusal);
        // Focus moves to the amount to pay only when it is below the full amount.
        if (m_labels.payAmount < m_labels.amount)
            m_payAmount->setFocus();
        return;
    }
    if (!m_context.prompter.yesNo(QString(), PaymentRules::onlinePaymentQuestion(m_labels.payAmount)))
        return;
    // The controls are disabled before the window opens, so a second payment cannot start
    // meanwhile.
    onlineStarted();
    PendingPayment payment;
    payment.flow = PaymentFlow::Order;
    payment.payer = PaymentPayer::of(m_context.user);
    payment.amount = m_labels.payAmount;
    // The grid rows travel with the payment, so its record can be matched to these orders.
    payment.rows = m_grid.rows;
    m_online->start(payment);
}

void PaymentDialog::onlineStarted()
{
    setControlEnabled(m_payAmount, false);
    m_prepaidButton->setEnabled(false);
    m_pointButton->setEnabled(false);
    m_onlineButton->setEnabled(false);
    m_busyPanel->show();
}

void PaymentDialog::onlineEnded()
{
    // The states saved by the last computeLabels are restored, not recomputed.
    setControlEnabled(m_payAmount, m_labels.orderPartEnabled);
    m_prepaidButton->setEnabled(m_rememberedPrepaid);
    m_pointButton->setEnabled(m_rememberedPoint);
    m_onlineButton->setEnabled(m_rememberedOnline);
    m_busyPanel->hide();
}

void PaymentDialog::onlineRecorded(const QStringList &uids, const GatewayResult &result)
{
    // The gateway's check uid and the record uids, joined by commas, are handed back with the
    // method and fee.
    m_handOver.chkPaymentErrorUID = result.paymentCheckUid;
    m_handOver.SettlementUID = uids.join(u',');
    m_handOver.Deliverymethod = methodCode();
    m_handOver.DeliveryAmount = double(m_fee);
    m_busyPanel->hide();
    m_online->stop();
    QDialog::done(QDialog::Accepted);
}

void PaymentDialog::onlineNotRecorded(const GatewayResult &result)
{
    // no settlement is handed back: the payment is kept and recorded later as prepaid credit
    m_handOver.chkPaymentErrorUID = result.paymentCheckUid;
    // The settlement is cleared so the hand-over does not carry a uid from an earlier attempt.
    m_handOver.SettlementUID.clear();
    m_handOver.Deliverymethod = methodCode();
    m_handOver.DeliveryAmount = double(m_fee);
    m_busyPanel->hide();
    m_online->stop();
    QDialog::done(QDialog::Accepted);
}

void PaymentDialog::enterAddress()
{
    DeliveryAddrDialog dialog(m_context, m_handOver, this);
    dialog.exec();
    // The address line is refreshed whether the delivery dialog was confirmed or just closed.
    showAddress();
    // Once another address is entered, the fee label shows the text that enteredAddressFeeLabel
    // gives for the user's adscode instead of an amount; m_fee is left unchanged.
    if (!m_handOver.d_Name.isEmpty())
        m_feeLabel->setText(PaymentRules::enteredAddressFeeLabel(m_context.user.adscode));
}
