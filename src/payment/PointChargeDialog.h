#pragma once

#include "payment/OnlineAmountDialog.h"

// frmUserPrePayment ("포인트충전"): buys points in steps of 10,000 won, with the customer's bonus.
class PointChargeDialog : public OnlineAmountDialog
{
    Q_OBJECT
public:
    explicit PointChargeDialog(AppContext &context, QWidget *parent = nullptr);

    qint64 currentPoints() const { return m_current; }

protected:
    void load() override;
    QString refusal(qint64 amount) const override;
    QString caption() const override;

private:
    void showPointsAfter();

    qint64 m_current = 0;
    QLineEdit *m_points = nullptr;
    QLineEdit *m_after = nullptr;
};
