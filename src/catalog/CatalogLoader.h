#pragma once

#include "catalog/CatalogTypes.h"

class CatalogLookup;

// What the order entry view reads once when it opens, in the lab's order: company switches,
// the customer's product groups, the print panel's lists.
struct LoadedCatalog
{
    CompanySwitches switches;
    QList<CategoryProperty> groups;       // tab order; empty: the customer has no product group
    QStringList printTypes;
    QStringList coatings;                 // "<없음>" first
    QList<PrintSpec> printSpecs;
    QStringList sizeChoices;              // SpecName of every print size, query order
    QStringList offeredSizes;             // SpecName of the print sizes offered (tmpused)
    int firstTab = 0;                     // the tab to select after tab 0 was opened
};

namespace CatalogLoader {
// Throws DbError. Stops after the groups when there are none.
LoadedCatalog load(CatalogLookup &catalog, const QString &basicTab);
// The last group named basicTab, else the first.
int tabToOpen(const QList<CategoryProperty> &groups, const QString &basicTab);
// Five tabs to a row.
int tabRowCount(int groupCount);
// The tab captions joined with "|".
QString tabCaptions(const QList<CategoryProperty> &groups);
}
