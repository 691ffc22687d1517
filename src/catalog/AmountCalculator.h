#pragma once

#include "catalog/CatalogTypes.h"

#include <functional>

class PhotoRows;
class PriceSource;
struct SelectionState;
struct UserContext;

// The amount of the product being composed and its due date, by the group's rule: options,
// per file, set album or prints. Each rule is one recomputation of the price source.
class AmountCalculator
{
public:
    AmountCalculator(PriceSource &prices, SelectionState &state, PhotoRows &photos, const UserContext &user);

    // The print sizes of "출력" (for size codes by name).
    void setPrintSpecs(const QList<PrintSpec> &specs) { m_printSpecs = specs; }

    // The rule of the open group.
    void priceSelection();
    void priceOptions();
    // row: a photo row index, -1 for all photo rows.
    void pricePerFile(int row);
    void priceAlbumRows();
    void recalcPrintAmounts(int row);

    QString estimateDueDate(int leadTime, int editLeadTime = 0);
    void refreshDueDate();

    // A wait cursor around the longer rules; told true at the start and false at the end.
    std::function<void(bool)> busy;
    // The total or the due date changed.
    std::function<void()> changed;

private:
    void setTotal(qint64 total);
    QString chosenValue(const QString &label) const;

    PriceSource &m_prices;
    SelectionState &m_state;
    PhotoRows &m_photos;
    const UserContext &m_user;
    QList<PrintSpec> m_printSpecs;
};
