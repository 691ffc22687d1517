#pragma once

#include "catalog/CatalogTypes.h"

// The option area of the order entry view: the open group, the option rows, the fixed spec
// and what pricing wrote. OptionSelection changes it; AmountCalculator prices it.
struct SelectionState
{
    int tabIndex = -1;
    CategoryProperty group;               // CurrentGroup
    QList<OptionRow> rows;                // row 1 of the grid is rows[0]

    QString sizeSelectingKind;            // SizeSelectingKind
    QList<PerFileSize> perFileSizes;      // the sizes a per-file group matches photos to
    bool groupSelectsSize = false;        // GroupSelectsSize
    int categorySpecUid = -1;             // CategorySpecUid
    QList<SpecItem> specItems;
    QString fileHint;                     // FileHint
    bool needsFiles = false;              // NeedsFiles
    bool perFileMode = false;             // PerFileMode
    bool rebuilding = false;              // Rebuilding
    int repricingPhotoRow = -1;           // a single per-file photo row being re-priced, -1 none
    QString selectedItem;                 // m_selectedItem of the item picker

    // lists of "단수", "페이지" and "속지두께" as loaded
    QStringList tierValues;
    QStringList pageValues;
    QStringList innerThicknessValues;

    // print panel (group "출력")
    QString printType;
    QString paper;

    // pricing results
    qint64 totalAmount = 0;
    bool totalShown = false;              // false: the amount label is empty
    // A price or due-date question failed (not "no such price"): the amount or due date shown
    // is not the lab's, and nothing may be queued on it.
    bool pricesUnknown = false;
    bool dueDateUnknown = false;
    bool amountsUnknown() const { return pricesUnknown || dueDateUnknown; }
    QString dueDate;
    QString summary;

    bool isPrintGroup() const { return group.CategoryA == CatalogText::PrintGroup; }
    // The first row whose label is `label`, -1 when none.
    int find(const QString &label) const
    {
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].Label == label)
                return i;
        }
        return -1;
    }
    QString valueOf(const QString &label) const
    {
        const int i = find(label);
        return i < 0 ? QString() : rows[i].Value;
    }
};
