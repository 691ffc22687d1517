/*
 * Builds the free-payment window on OnlineAmountDialog, which supplies the amount box, the pay
 * button and amount(). This class adds one read-only box for the customer's open balance, which
 * load fills from the database. The amount is gated by paymentRefusal, which accepts 1000 won and
 * more.
 */
#include "payment/UserPaymentDialog.h"

#include "core/AppContext.h"
#include "core/UserContext.h"
#include "payment/PaymentQueries.h"
#include "payment/PaymentRules.h"
#include "ui/FocusColours.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

UserPaymentDialog::UserPaymentDialog(AppContext &context, QWidget *parent)
    : OnlineAmountDialog(context, PaymentFlow::User, parent)
{
    setObjectName(u"frmUserPayment"_s);
    auto *heading = new QLabel(u"Online Payment"_s, this);
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    heading->setFont(big);

    m_balance = new QLineEdit(this);
    m_balance->setObjectName(u"balanceBox"_s);
    m_balance->setReadOnly(true);
    m_balance->setAlignment(Qt::AlignRight);
    m_balance->setAccessibleName(u"현재잔액:"_s);
    m_amount->setAccessibleName(u"결제금액:"_s);

    auto *form = new QFormLayout;
    form->addRow(u"현재잔액:"_s, m_balance);
    form->addRow(u"결제금액:"_s, m_amount);

    auto *row = new QHBoxLayout;
    row->addLayout(form, 1);
    row->addWidget(m_pay, 0, Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(u"결제하실 금액을 입력하세요."_s, this));
    layout->addLayout(row);
    layout->addWidget(new QLabel(u"※ 이 메뉴는 포인트 충전이 아닙니다."_s, this));
    layout->addWidget(new QLabel(u"포인트 충전은 [적림금충전] 에서 하세요."_s, this));
    setMinimumWidth(360);
    // Tab goes from the amount to the pay button and only then to the read-only balance.
    setTabOrder(m_amount, m_pay);
    setTabOrder(m_pay, m_balance);
    FocusColours::install(this);
}

void UserPaymentDialog::load()
{
    // The open amount comes from the database function named here, formatted with thousands
    // separators.
    m_balance->setText(
        PaymentRules::amountText(PaymentQueries::openAmount(m_context.db, m_context.user, u"FNcurAmountForClient"_s)));
}

QString UserPaymentDialog::refusal(qint64 amount) const
{
    return UserPaymentRules::paymentRefusal(amount);
}

QString UserPaymentDialog::caption() const
{
    return m_context.user.LabCompany + u" - 사용자결제"_s;
}
