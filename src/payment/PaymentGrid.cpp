/*
 * Builds the rows shown in the payment grid from the selected orders, each row with its product
 * names, amount and rounded discount, along with the goods and discount totals. It also looks up a
 * print spec's name for the payment view.
 */
#include "payment/PaymentGrid.h"

#include "catalog/CatalogMath.h"

using namespace Qt::StringLiterals;

PaymentGrid buildPaymentGrid(const QList<PaymentOrder> &orders, const QList<int> &aOrderIndex, double dcRate)
{
    PaymentGrid grid;
    for (qsizetype i = 0; i < orders.size(); ++i) {
        // Orders past the end of aOrderIndex are included, so an empty index list includes every
        // order.
        if (i < aOrderIndex.size() && aOrderIndex[i] != 1)
            continue;
        QStringList names;
        qint64 amount = 0;
        for (const PaymentOrderLine &line : orders[i].lines) {
            // Lines that match neither case add neither a name nor their amount.
            if (line.kind == PaymentOrderLine::PrintKind && !line.Speccode.isEmpty())
                names << line.SpecName;
            else if (line.kind == PaymentOrderLine::OptionKind && !line.CategoryC.isEmpty())
                names << line.CategoryC;
            else
                continue;
            amount += line.Amount;
        }
        PaymentGridRow row;
        row.product = names.join(u'/');
        row.amount = amount;
        const double dc = double(amount) * dcRate / 100.0;
        row.dc = CatalogMath::roundHalfEven(dc);
        grid.goodsTotal += amount;
        // made whole after each order, so halves go to the even total, not to the even share
        grid.discountTotal = CatalogMath::roundHalfEven(double(grid.discountTotal) + dc);
        grid.rows.append(row);
    }
    return grid;
}

QString paymentSpecName(const QList<PrintSpec> &printSpecs, const QString &speccode, bool printGroupOpen)
{
    for (const PrintSpec &spec : printSpecs) {
        if (spec.SpecCode != speccode)
            continue;
        // The first spec with the code decides the result. While the print group is open, a spec
        // that is not tmpused gives an empty name, and an unknown code also gives an empty name.
        return printGroupOpen && !spec.tmpused ? QString() : spec.SpecName;
    }
    return {};
}
