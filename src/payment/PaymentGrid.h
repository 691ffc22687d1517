#pragma once

#include "catalog/CatalogTypes.h"

#include <QList>
#include <QString>

// The orders the payment dialog lists, as the wait list gives them.

// One option line of a waiting order, as far as the payment reads it. The run builds these
// from the order's OptionLine slots in slot order (unused slots may be left out).
struct PaymentOrderLine
{
    static constexpr int PrintKind = -1;
    static constexpr int OptionKind = 0;

    int kind = OptionKind;
    QString Speccode;
    // print lines: the name of the print size of Speccode (paymentSpecName() finds it)
    QString SpecName;
    QString CategoryC;
    qint64 Amount = 0;
};

// One waiting order: its option lines.
struct PaymentOrder
{
    QList<PaymentOrderLine> lines;
};

// One row of the dialog's order grid.
struct PaymentGridRow
{
    QString product;     // "상품명"
    qint64 amount = 0;   // "금액"
    qint64 dc = 0;       // "DC(rate%)": amount x rate / 100, whole won
    qint64 payAmount() const { return amount - dc; }  // "결제금액"
};

struct PaymentGrid
{
    QList<PaymentGridRow> rows;
    qint64 goodsTotal = 0;     // G: the order amounts without the fee
    qint64 discountTotal = 0;  // D: the running sum of the discounts, made whole after each order
};

// The grid of the orders whose aOrderIndex element is 1 (a missing element counts as 1).
// A print line with a Speccode gives its SpecName, an option line with a CategoryC gives that;
// the product is the given names joined with "/", the amount the sum of the giving lines.
PaymentGrid buildPaymentGrid(const QList<PaymentOrder> &orders, const QList<int> &aOrderIndex, double dcRate);

// The name a print line shows: the SpecName of the print size with that code; empty when there
// is none, or when the group "출력" is open and the size is not in use (tmpused 0).
QString paymentSpecName(const QList<PrintSpec> &printSpecs, const QString &speccode, bool printGroupOpen);
