#pragma once

#include <QString>

// What the order payment dialog (frmPayment, PaymentDialog) hands back to the transmission run,
// and what the run then books with each registered order (see PaymentRegistration.h).
//
// For the run's author:
//   1. Before the dialog: handOver.clearForRun().
//   2. PaymentDialog dialog(context, orders, handOver, parent); dialog.exec();
//      `orders` holds one PaymentOrder per wait-list row, in wait-list order, each with a
//      PaymentOrderLine per option line slot: {kind, Speccode, paymentSpecName(printSpecs,
//      Speccode, open group is "출력"), CategoryC, Amount} (PaymentGrid.h). The dialog writes the
//      fields below into `handOver` as it closes.
//   3. bPaymentCancel: the user closed the dialog with its close box; clear it and send nothing.
//      missingPaymentMessage() (PaymentRegistration.h) says whether a customer who must pay
//      first may send.
//   4. For each order, inside its registration transaction: planOrderPayment() before the
//      attempt, bookOrderPayment() after the order's lines and "CreateProcessNo", and after the
//      commit `handOver = plan.after` (a failed attempt leaves the hand-over as it was, so the
//      next attempt books the same records again). After the commit, on another connection,
//      linkPaymentCheck().
//   5. A run that stops: cancelUnusedPaymentRecords() on the open main connection hands the
//      records no order took back; its text may be shown after "주문접수(전송)이 취소 되었습니다.".
//   6. At the end of the run: clearDeliveryAddress().
struct PaymentHandOver
{
    // the user closed the dialog with its close box: the transmission is abandoned
    bool bPaymentCancel = false;
    // 0 택배선불 (courier, fee paid now), 1 택배착불 (fee paid on delivery), 2 직접수령 (pickup)
    int Deliverymethod = 0;
    // the delivery fee charged, whole won; booked once, with the first order registered
    double DeliveryAmount = 0;
    // the orders are paid from the prepaid balance ("AcptPrePayment_new" with Flag 0)
    bool bPrePayment = false;
    // the prepayment discount of the whole run, whole won (sent with every order as "OrderDC")
    double OrderDC = 0;
    // point-use records, "12,13": one per order in send order
    QString PointUID;
    // online settlements, "45,46,47": one per order in send order; an element beyond the orders
    // (the delivery fee's own settlement) is taken by no order and handed back at the end
    QString SettlementUID;
    // the gateway's payment-check row of an online payment; every registered order is added to it
    QString chkPaymentErrorUID;
    // the delivery address entered in the dialog; an empty d_Name means the customer's own
    QString d_Name;
    QString d_Tel;
    QString d_Zip;
    QString d_Addr1;
    QString d_Addr2;

    // The run's clearing before it opens the dialog; the delivery address stays.
    void clearForRun()
    {
        bPaymentCancel = false;
        SettlementUID.clear();
        chkPaymentErrorUID.clear();
        PointUID.clear();
        DeliveryAmount = 0;
        OrderDC = 0;
        Deliverymethod = 0;
        bPrePayment = false;
    }
    void clearDeliveryAddress()
    {
        d_Name.clear();
        d_Tel.clear();
        d_Zip.clear();
        d_Addr1.clear();
        d_Addr2.clear();
    }
};
