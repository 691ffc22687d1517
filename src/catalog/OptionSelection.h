#pragma once

#include "catalog/CatalogTypes.h"

#include <QSize>
#include <QUrl>

#include <functional>

class AmountCalculator;
class CatalogLookup;
class PhotoRows;
class Prompter;
struct SelectionState;
struct UserContext;

// What the option rules ask of the view around them. Unset hooks do nothing.
struct OptionSelectionHooks
{
    std::function<void()> emptyPhotoList;             // empty state, showing the file hint
    std::function<void(const QUrl &)> showPreview;
    std::function<QSize()> previewSize;
    // The picture item picker; the item code, empty when closed without a choice.
    std::function<QString(const QString &group, const QString &kind, const QString &value)> pickItem;
    std::function<void()> checkFiles;                 // the order's file checks
    std::function<void()> reinspectPhotos;            // the print method changed
    std::function<void()> gridChanged;                // rows, values or lists changed
};

// The option grid rules: building the rows of a product group, the consequences of choosing
// a value (dependent rows, sizes, the fixed spec, preview), the spec text, the cover-file hint
// and the summary. Database failures throw DbError to the view operation.
class OptionSelection
{
public:
    OptionSelection(CatalogLookup &catalog, SelectionState &state, PhotoRows &photos, AmountCalculator &amounts,
                    Prompter &prompter, const UserContext &user);

    OptionSelectionHooks hooks;

    // The rules of opening a group: spec emptied, grid (or print panel) built, the group's own
    // due date, and the item picker for picture groups.
    void openGroup(int tabIndex, const CategoryProperty &group);
    void buildOptionGrid();
    // The value of rows[row] was chosen (by the user, by code, a favourite or the picker).
    void onOptionChanged(int row);
    // The user chose `value` in rows[row].
    void chooseValue(int row, const QString &value);
    // Builds the spec item list of a spec and returns its file hint text.
    QString specText(int specUid);
    void coverFileHint(const QString &coverValue);
    void rebuildSummary();
    // A favourite's option lines (kind, value) in stored order, applied as one change.
    void applyDetails(const QList<QPair<QString, QString>> &details);

    const QList<PrintSpec> &printSpecs() const { return m_printSpecs; }
    void setPrintSpecs(const QList<PrintSpec> &specs) { m_printSpecs = specs; }

private:
    void addRow(const QString &label, const QString &flag = {}, int selectSize = 0, int factorType = 0);
    void addColourRow(int ownerRow);
    void ensureRow(const QString &label);
    void fillValueLists();
    // `keep` stays chosen when it is still in the new list (a size row that is itself the
    // first row would otherwise lose every choice made in it).
    void reloadSizes(const QStringList &sizes, bool perFileEntry, bool chooseOnlyEntry, const QString &keep = {});
    void loadDependentRows(const QString &label, const QString &value);
    void showRowPreview(int row);
    void fixAlbumSpec(int row);
    void fixGeneralSpec(int row);
    void price();
    void emptyPhotoList();
    void gridChanged();
    QSize previewSize() const;

    CatalogLookup &m_catalog;
    SelectionState &m_state;
    PhotoRows &m_photos;
    AmountCalculator &m_amounts;
    Prompter &m_prompter;
    const UserContext &m_user;
    QList<PrintSpec> m_printSpecs;
};
