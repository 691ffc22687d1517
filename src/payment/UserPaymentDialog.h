#pragma once

#include "payment/OnlineAmountDialog.h"

// frmUserPayment ("사용자결제"): pays any amount of 1000 won or more against the open balance.
class UserPaymentDialog : public OnlineAmountDialog
{
    Q_OBJECT
public:
    explicit UserPaymentDialog(AppContext &context, QWidget *parent = nullptr);

protected:
    void load() override;
    QString refusal(qint64 amount) const override;
    QString caption() const override;

private:
    QLineEdit *m_balance = nullptr;
};

