#pragma once

#include <QString>

// What the payment dialog leaves for the transmission run: how the waiting orders are paid and
// where they go. Registration consumes the record lists one element per registered order and
// the delivery fee on the first order only.
struct PaymentHandOver
{
    bool bPaymentCancel = false;   // the customer closed the dialog: nothing is sent
    qint16 Deliverymethod = 0;
    qint32 DeliveryAmount = 0;     // whole won; booked on the first registered order
    bool bPrePayment = false;      // paid from the prepaid balance
    qint32 OrderDC = 0;
    QString PointUID;              // point records spent, comma-separated
    QString SettlementUID;         // settlement records of online payments, comma-separated
    QString chkPaymentErrorUID;    // the payment-check record of an online payment
    QString d_Name;                // delivery address; empty name: the customer's own
    QString d_Tel;
    QString d_Zip;
    QString d_Addr1;
    QString d_Addr2;

    // Before a run: nothing paid yet.
    void resetPayment()
    {
        SettlementUID.clear();
        chkPaymentErrorUID.clear();
        PointUID.clear();
        DeliveryAmount = 0;
        OrderDC = 0;
        Deliverymethod = 0;
        bPrePayment = false;
    }
    void clearAddress()
    {
        d_Name.clear();
        d_Tel.clear();
        d_Zip.clear();
        d_Addr1.clear();
        d_Addr2.clear();
    }
    // Takes the first element of a comma-separated record list, leaving the rest.
    static QString takeFirst(QString &list)
    {
        const qsizetype comma = list.indexOf(u',');
        QString first;
        if (comma < 0) {
            first = list;
            list.clear();
        } else {
            first = list.left(comma);
            list = list.mid(comma + 1);
        }
        return first.trimmed();
    }
};
