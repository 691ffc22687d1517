#pragma once

#include "catalog/CatalogTypes.h"
#include "order/WaitingOrder.h"

#include <QString>

#include <functional>

class AmountCalculator;
class CatalogLookup;
class OptionSelection;
class OrderRules;
class OrderWaitList;
class PhotoRows;
class Prompter;
struct OrderForm;
struct SelectionState;
struct UserContext;

// "주문대기": turns the composed selection into waiting orders at the bottom of the wait list
// after the order rules passed — one per ticked photo for per-file products, one per album
// folder for set albums, one per folder for prints made per folder, otherwise one — and
// then resets the composition for the next order. Either every entry of the command is
// added or none is. Database failures throw DbError to the view operation.
class OrderQueue
{
public:
    // The most distinct print sizes one order may hold.
    static constexpr int MaxSizesPerOrder = 12;

    OrderQueue(SelectionState &state, PhotoRows &photos, OrderWaitList &waitList, CatalogLookup &catalog,
               AmountCalculator &amounts, OptionSelection &selection, OrderRules &rules, Prompter &prompter,
               const UserContext &user);

    void setCompanySwitches(const CompanySwitches &switches) { m_switches = switches; }

    // The photo list was emptied (its empty state shows the file hint).
    std::function<void()> photosCleared;

    // queueOrder(); true when entries were added.
    bool queueOrder(OrderForm &form);

    // "WxH(DPI)" -> its three numbers; zeros for what is missing.
    struct Resolution
    {
        qint32 width = 0;
        qint32 height = 0;
        qint32 dpi = 0;
    };
    static Resolution parseResolution(const QString &text);
    // The folder part of a file entry: the folder path from the display folder's name on.
    static QString folderPart(const QString &displayFolder, const QString &folderPath);
    // "전체파일크기": bytes / 1024 / 1024 rounded to two decimals, then "MB".
    static QString megabytes(qint64 bytes);

private:
    struct Built
    {
        WaitingOrder order;
        QList<FileEntry> files;
    };
    bool buildPerFile(OrderForm &form, QList<Built> &out);
    void buildGeneral(OrderForm &form, QList<Built> &out);
    void buildSetAlbums(OrderForm &form, QList<Built> &out);
    bool buildPrints(OrderForm &form, QList<Built> &out);
    void optionLinesFromRows(WaitingOrder &order, const QString &name, const QString &memo,
                             const OrderForm &form) const;
    FileEntry fileFromRow(int rowIndex, const QString &name, const QString &memo, const OrderForm &form) const;
    void setRowTotals(Built &built) const;
    bool productionFromRows() const;
    void noteMatteFromRows();
    void finish(OrderForm &form);

    SelectionState &m_state;
    PhotoRows &m_photos;
    OrderWaitList &m_waitList;
    CatalogLookup &m_catalog;
    AmountCalculator &m_amounts;
    OptionSelection &m_selection;
    OrderRules &m_rules;
    Prompter &m_prompter;
    const UserContext &m_user;
    CompanySwitches m_switches;
    bool m_matte = false;  // once set, for the rest of the command
};
