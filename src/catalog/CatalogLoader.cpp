/*
 * Reads, in one call, everything the order entry view needs when it opens: company switches, the
 * customer's product groups, then the print panel's lists, stopping after the groups when there
 * are none. The remaining helpers work on the group list only: which tab to open, how many tab
 * rows five to a row make, and the captions joined for display.
 */
#include "catalog/CatalogLoader.h"

#include "catalog/CatalogLookup.h"

using namespace Qt::StringLiterals;

namespace CatalogLoader {

LoadedCatalog load(CatalogLookup &catalog, const QString &basicTab)
{
    LoadedCatalog loaded;
    // the lists do not depend on each other: one round trip for them, one for the procedure
    catalog.askTogether([&] {
        catalog.companySwitches();
        catalog.printTypes();
        catalog.coatings();
        catalog.printSpecs();
    });
    loaded.switches = catalog.companySwitches();
    loaded.groups = catalog.categoryProperties();
    // Without groups only the switches are filled: firstTab stays 0 and every list stays empty.
    if (loaded.groups.isEmpty())
        return loaded;
    loaded.firstTab = tabToOpen(loaded.groups, basicTab);
    loaded.printTypes = catalog.printTypes();
    loaded.coatings = QStringList{CatalogText::None} + catalog.coatings();
    loaded.printSpecs = catalog.printSpecs();
    // Every spec name goes into sizeChoices; only those with tmpused also go into offeredSizes.
    for (const PrintSpec &spec : loaded.printSpecs) {
        loaded.sizeChoices << spec.SpecName;
        if (spec.tmpused)
            loaded.offeredSizes << spec.SpecName;
    }
    return loaded;
}

int tabToOpen(const QList<CategoryProperty> &groups, const QString &basicTab)
{
    int found = -1;
    // The scan does not stop at a match, so the last one wins: groups A, B, A with basicTab A give
    // 2; no match gives 0.
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i].CategoryA == basicTab)
            found = i;
    }
    return found < 0 ? 0 : found;
}

int tabRowCount(int groupCount)
{
    // Rounds up: 0 groups give 0 rows, 5 give 1, 6 give 2, 11 give 3.
    return (groupCount + 4) / 5;
}

QString tabCaptions(const QList<CategoryProperty> &groups)
{
    QStringList names;
    for (const CategoryProperty &g : groups)
        names << g.CategoryA;
    return names.join(u'|');
}

} // namespace CatalogLoader
