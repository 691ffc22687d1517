/*
 * Base of the dialogs that take an online amount; a subclass supplies load, refusal and caption.
 * prepare settles kept payments, loads the shown values and places the window. pay validates the
 * typed amount and hands a PendingPayment to the OnlinePaymentWindow. The controls are disabled
 * while an attempt runs and given back on attemptEnded, and a refused, recorded or
 * taken-not-recorded result closes the dialog as Accepted. done and closeEvent refuse to close
 * while a browser window shows the flow's busy title.
 */
#include "payment/OnlineAmountDialog.h"

#include "core/AppContext.h"
#include "core/Prompter.h"
#include "core/UserContext.h"
#include "db/DbGateway.h"
#include "payment/OnlinePaymentWindow.h"
#include "payment/PendingPayments.h"
#include "ui/WindowHelpers.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

OnlineAmountDialog::OnlineAmountDialog(AppContext &context, PaymentFlow flow, QWidget *parent)
    : QDialog(parent), m_context(context), m_flow(flow)
{
    setModal(true);
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(u"amountBox"_s);
    m_amount->setAlignment(Qt::AlignRight);
    // Thirteen characters of digits and commas leave room for a formatted amount such as
    // "1,234,567,890" and keep toLongLong far from overflow.
    m_amount->setMaxLength(13);
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9,]*"_s), m_amount));
    m_pay = new QPushButton(u"결 제"_s, this);
    m_pay->setObjectName(u"payButton"_s);
    m_pay->setDefault(true);
    m_online = new OnlinePaymentWindow(context, flow, this);

    connect(m_pay, &QPushButton::clicked, this, &OnlineAmountDialog::pay);
    connect(m_online, &OnlinePaymentWindow::attemptEnded, this, [this] { setPaying(false); });
    // any result ends the dialog; the user has been told what happened
    const auto close = [this] {
        m_online->stop();
        QDialog::done(QDialog::Accepted);
    };
    connect(m_online, &OnlinePaymentWindow::refused, this, close);
    connect(m_online, &OnlinePaymentWindow::recorded, this, close);
    connect(m_online, &OnlinePaymentWindow::takenNotRecorded, this, close);
}

qint64 OnlineAmountDialog::amount() const
{
    // Commas are removed before parsing, so "1,234,000" gives 1234000; an empty or unparsable text
    // gives 0 from toLongLong.
    return QString(m_amount->text()).remove(u',').trimmed().toLongLong();
}

int OnlineAmountDialog::exec()
{
    prepare();
    return QDialog::exec();
}

void OnlineAmountDialog::prepare()
{
    // Kept payments are settled before load so the values shown already include them.
    settleKeptPayments(m_context.db, m_context.prompter, m_context.user);
    try {
        // A database failure is reported, but the dialog still opens with whatever load had filled
        // before it threw.
        load();
    } catch (const DbError &error) {
        m_context.db.reportError(error);
    }
    setWindowTitle(caption());
    adjustSize();
    centreWindow(this, 1);
    m_amount->setFocus();
}

void OnlineAmountDialog::pay()
{
    const qint64 value = amount();
    const QString why = refusal(value);
    // A refusal leaves the controls enabled and opens no window; focus returns to the amount so it
    // can be corrected.
    if (!why.isEmpty()) {
        m_context.prompter.information(QString(), why);
        m_amount->setFocus();
        return;
    }
    setPaying(true);
    PendingPayment payment;
    payment.flow = m_flow;
    payment.payer = PaymentPayer::of(m_context.user);
    payment.amount = value;
    // The bonus percentage is taken from the user at the moment of paying and travels with the
    // payment to its record.
    payment.addPercent = m_context.user.PrePaymentAddPercent;
    m_online->start(payment);
}

void OnlineAmountDialog::setPaying(bool paying)
{
    setControlEnabled(m_amount, !paying);
    m_pay->setEnabled(!paying);
}

bool OnlineAmountDialog::paymentPageOpen() const
{
    return OnlinePaymentWindow::anyWindowShows(PaymentExchange::busyTitle(m_flow, m_context.user.LabCompany));
}

void OnlineAmountDialog::done(int result)
{
    // Only a visible dialog is held back, so a done call on a hidden dialog always goes through.
    if (isVisible() && paymentPageOpen()) {
        m_context.prompter.information(QString(), u"결제가 진행 중 입니다."_s);
        return;
    }
    // Stopping here closes any payment window still open and drops the answers of its pending
    // scripts.
    m_online->stop();
    QDialog::done(result);
}

void OnlineAmountDialog::closeEvent(QCloseEvent *event)
{
    if (paymentPageOpen()) {
        m_context.prompter.information(QString(), u"결제가 진행 중 입니다."_s);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void OnlineAmountDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Focus returns to the amount box when the dialog becomes active again, for example after the
    // payment window closes, but not while a payment runs and the box is disabled.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_amount->isEnabled())
        m_amount->setFocus();
}
