#pragma once

#include "catalog/CatalogTypes.h"

#include <functional>

class DbError;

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

    // Notes what pricing the open group asks first (inside the catalog's askTogether).
    void planGroup();
    // Notes what the option rule will ask before it knows the chosen size (inside askTogether).
    void planPricing();

    QString estimateDueDate(int leadTime, int editLeadTime = 0);
    // The due date by the lead times of the option rows; setDueDate(0, 0) takes the group's own.
    void refreshDueDate();
    void setDueDate(int leadTime, int editLeadTime);

    // A wait cursor around the longer rules; told true at the start and false at the end.
    std::function<void(bool)> busy;
    // The total or the due date changed.
    std::function<void()> changed;
    // A question the lab could not answer; told once until a recomputation succeeds again.
    std::function<void(const DbError &)> failed;

private:
    void setTotal(qint64 total);
    // Takes the price source's failure into the state; true when there was one.
    bool settleFailure();
    QString chosenValue(const QString &label) const;

    PriceSource &m_prices;
    SelectionState &m_state;
    PhotoRows &m_photos;
    const UserContext &m_user;
    QList<PrintSpec> m_printSpecs;
    bool m_failureReported = false;
};
