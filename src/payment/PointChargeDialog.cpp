/*
 * Builds the point-charge window on OnlineAmountDialog, which supplies the amount box, the pay
 * button and amount(). This class adds read-only boxes for the current points and the points after
 * the charge, and overrides load, refusal and caption. load reads the point balance and then fills
 * the after box; each edit of the amount recomputes that box. chargeRefusal decides whether an
 * amount may be charged.
 */
#include "payment/PointChargeDialog.h"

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

PointChargeDialog::PointChargeDialog(AppContext &context, QWidget *parent)
    : OnlineAmountDialog(context, PaymentFlow::PointCharge, parent)
{
    setObjectName(u"frmUserPrePayment"_s);
    auto *heading = new QLabel(u"Online Prepayment"_s, this);
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    heading->setFont(big);

    // Read-only boxes carry the same accessible names as their form captions, so a screen reader
    // announces the caption.
    const auto readOnly = [this](const QString &name, const QString &caption) {
        auto *box = new QLineEdit(this);
        box->setObjectName(name);
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        box->setAccessibleName(caption);
        return box;
    };
    m_points = readOnly(u"pointsBox"_s, u"현재포인트잔액:"_s);
    m_after = readOnly(u"pointsAfterBox"_s, u"충전후 포인트:"_s);
    m_amount->setAccessibleName(u"충전할금액:"_s);

    auto *form = new QFormLayout;
    form->addRow(u"현재포인트잔액:"_s, m_points);
    form->addRow(u"충전할금액:"_s, m_amount);
    form->addRow(u"충전후 포인트:"_s, m_after);

    auto *row = new QHBoxLayout;
    row->addLayout(form, 1);
    row->addWidget(m_pay, 0, Qt::AlignBottom);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(new QLabel(u"충전하실 금액을 입력하세요."_s, this));
    layout->addLayout(row);
    layout->addWidget(new QLabel(u"※ 충전금액은 만원 단위로 입력 하세요!"_s, this));
    setMinimumWidth(360);
    // The order runs from the amount to the pay button and only then to the read-only boxes, so
    // Tab goes straight from typing to paying.
    setTabOrder(m_amount, m_pay);
    setTabOrder(m_pay, m_points);
    setTabOrder(m_points, m_after);
    FocusColours::install(this);

    // m_current stays 0 until load runs, so an edit made before load shows only the charged
    // points.
    connect(m_amount, &QLineEdit::textChanged, this, &PointChargeDialog::showPointsAfter);
}

void PointChargeDialog::load()
{
    m_current = PaymentQueries::pointBalance(m_context.db, m_context.user);
    m_points->setText(PaymentRules::amountText(m_current));
    showPointsAfter();
}

void PointChargeDialog::showPointsAfter()
{
    // Example: 5,000 current points, an amount of 10,000 and a bonus of 3 give chargedPoints
    // 10,300, so the box shows "15,300".
    m_after->setText(PaymentRules::amountText(
        m_current + UserPaymentRules::chargedPoints(amount(), m_context.user.PrePaymentAddPercent)));
}

QString PointChargeDialog::refusal(qint64 amount) const
{
    return UserPaymentRules::chargeRefusal(amount);
}

QString PointChargeDialog::caption() const
{
    return m_context.user.LabCompany + u"-포인트충전"_s;
}
