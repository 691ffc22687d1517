/*
 * Drives the option grid of a catalog group. openGroup resets the shared SelectionState, and
 * buildOptionGrid builds rows from the catalog's option kinds, fills their value lists and chooses
 * first values. Each choice then goes through onOptionChanged, which reloads sizes, colours and
 * dependent rows, fixes the CategorySpec row and file hint, and then prices and rebuilds the
 * summary. Lookups are first made inside CatalogLookup::askTogether by planning passes
 * (planChange, and the first loop of buildOptionGrid) that set values only for the moment, and are
 * then made again for real. The state's rebuilding flag holds back per-row pricing during bulk
 * changes, so price and rebuildSummary run once at the end.
 */
#include "catalog/OptionSelection.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "catalog/AmountCalculator.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogLookup.h"
#include "catalog/CatalogMath.h"
#include "catalog/PhotoRows.h"
#include "catalog/SelectionState.h"

using namespace Qt::StringLiterals;
namespace T = CatalogText;

namespace {

// Line ending placed between the lines of spec texts and prompt messages.
const QString CrLf = u"\r\n"_s;

// Builds the texts from..to, each followed by suffix. numbered(1, 3, u"권"_s) gives "1권", "2권",
// "3권"; from greater than to gives an empty list.
QStringList numbered(int from, int to, const QString &suffix = {})
{
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << QString::number(n) + suffix;
    return out;
}

// Size text for spec lines, in CatalogMath::numberText's formatting.
QString sizeText(double value)
{
    return CatalogMath::numberText(value);
}

// Puts a value back as it was when the scope ends: planning only pretends to choose.
template<typename Value>
class Restore
{
public:
    // Copies the value on construction and moves the copy back in the destructor, so every change
    // made while it lives is undone, even on an early return or an exception. Copying is deleted
    // because two copies would each restore.
    explicit Restore(Value &value) : m_value(value), m_saved(value) {}
    ~Restore() { m_value = std::move(m_saved); }
    Restore(const Restore &) = delete;
    Restore &operator=(const Restore &) = delete;

private:
    // Held by reference, so the restored value must outlive the Restore.
    Value &m_value;
    Value m_saved;
};

} // namespace

// Only stores references. The catalog, state, photo rows, calculator, prompter and user context
// must outlive the selection, and the state is shared with whoever else holds it.
OptionSelection::OptionSelection(CatalogLookup &catalog, SelectionState &state, PhotoRows &photos,
                                 AmountCalculator &amounts, Prompter &prompter, const UserContext &user)
    : m_catalog(catalog), m_state(state), m_photos(photos), m_amounts(amounts), m_prompter(prompter), m_user(user)
{
}

// Clears the photo rows first and then tells the view through the hook, so the view sees the empty
// list.
void OptionSelection::emptyPhotoList()
{
    m_photos.clear();
    if (hooks.emptyPhotoList)
        hooks.emptyPhotoList();
}

void OptionSelection::gridChanged()
{
    if (hooks.gridChanged)
        hooks.gridChanged();
}

QSize OptionSelection::previewSize() const
{
    // A 400x400 pane is used when no hook supplies one.
    return hooks.previewSize ? hooks.previewSize() : QSize(400, 400);
}

void OptionSelection::openGroup(int tabIndex, const CategoryProperty &group)
{
    // a new visit: what the lab answered before is asked again
    m_catalog.db().newVisit();
    // Every per-tab field is reset before the grid is built, so no spec, per-file mode, summary or
    // total carries over from the previous group.
    m_state.tabIndex = tabIndex;
    m_state.group = group;
    m_state.specItems.clear();
    m_state.categorySpecUid = -1;
    m_state.perFileMode = false;
    m_state.perFileSizes.clear();
    m_state.summary.clear();
    m_state.totalAmount = 0;
    m_state.totalShown = false;

    buildOptionGrid();
    // perFileSizeSelectingKind fills perFileSizes through its pointer. It is asked with an empty
    // value because nothing is chosen yet.
    if (group.isPerFile())
        m_state.sizeSelectingKind =
            m_catalog.perFileSizeSelectingKind(group.CategoryA, QString(), &m_state.perFileSizes);
    // The due date is zeroed and the calculator's changed callback, if set, is notified.
    m_amounts.setDueDate(0, 0);
    if (m_amounts.changed)
        m_amounts.changed();

    // Picture-board groups let the hook pick a cover item first. A non-empty pick becomes the
    // first row's value and goes through the normal change path. An empty pick, or a grid with no
    // rows, leaves the grid as built.
    if (group.ImageBoard && hooks.pickItem) {
        m_state.selectedItem.clear();
        m_state.selectedItem = hooks.pickItem(group.CategoryA, T::CoverKind, QString());
        if (!m_state.selectedItem.isEmpty() && !m_state.rows.isEmpty()) {
            m_state.rows[0].Value = m_state.selectedItem;
            onOptionChanged(0);
            gridChanged();
        }
    }
}

void OptionSelection::addRow(const QString &label, const QString &flag, int selectSize, int factorType)
{
    OptionRow row;
    row.Label = label;
    row.ImageFlag = flag;
    row.SelectSize = selectSize;
    row.PriceFactorType = factorType;
    m_state.rows << row;
}

// The colour row is appended right after its owner, because each caller calls this immediately
// after adding the owner; previewQuestion relies on that when it reads the owner at i - 1 for flag
// "D". Without a "D" owner, the colour row gets an empty flag and has no preview.
void OptionSelection::addColourRow(int ownerRow)
{
    QString flag;
    if (m_state.rows[ownerRow].ImageFlag == u"D"_s) {
        // the colour shows the picture of the value it colours
        flag = u"D"_s;
        m_state.rows[ownerRow].ImageFlag = u"0"_s;
    }
    addRow(T::Colour, flag);
}

void OptionSelection::ensureRow(const QString &label)
{
    // A row is added only when none has that label, so repeated calls keep a single Size row.
    if (m_state.find(label) < 0)
        addRow(label);
}

void OptionSelection::buildOptionGrid()
{
    // Rows follow the catalog's option kinds in order, each name once. Take a non-album group with
    // kinds A then B, neither selecting size or colour, and sumSelectSize zero. A is added and, as
    // the only row, gets Size after it; B follows; ensureRow finds Size; Quantity closes, giving
    // A, Size, B, Quantity.
    const QString group = m_state.group.CategoryA;
    m_state.fileHint.clear();
    m_state.groupSelectsSize = false;
    m_state.sizeSelectingKind.clear();
    m_state.rows.clear();

    // Print groups get no option rows. Files are always needed, the print specs go to the
    // calculator, and the function returns before value lists, planning and pricing.
    if (m_state.isPrintGroup()) {
        m_state.needsFiles = true;
        m_printSpecs = m_catalog.printSpecs();
        m_amounts.setPrintSpecs(m_printSpecs);
        emptyPhotoList();
        gridChanged();
        return;
    }
    emptyPhotoList();
    // until a CategorySpec row is fixed, the group's own rule: never the previous tab's
    m_state.needsFiles = m_state.group.ImageTrans;

    const CatalogLookup::OptionKinds kinds = m_catalog.optionKinds(group);
    m_state.groupSelectsSize = kinds.sumSelectSize != 0;
    auto &rows = m_state.rows;
    for (const OptionKind &kind : kinds.kinds) {
        if (kind.name.isEmpty() || m_state.find(kind.name) >= 0)
            continue;
        // A Pages kind that would open the grid gets a Size row placed before it.
        if (kind.name == T::Pages && rows.isEmpty())
            addRow(T::Size);
        addRow(kind.name, kind.ProductImage, kind.SelectSize, kind.UnitprCalType);
        const int row = int(rows.size()) - 1;
        // A size-selecting kind sets sizeSelectingKind, so the last such kind wins. Its colour row
        // follows, then, for a 일반액자 frame kind, a Moulding row with its own colour row, and then
        // Size.
        if (kind.SelectSize == 1) {
            m_state.sizeSelectingKind = kind.name;
            if (kind.SelectColor == 1) {
                rows[row].SelectColor = 1;
                addColourRow(row);
            }
            if (kind.name == T::FrameKind && group == u"일반액자"_s) {
                addRow(T::Moulding, rows[row].ImageFlag, 0, 0);
                const int moulding = int(rows.size()) - 1;
                rows[moulding].SelectColor = 1;
                addColourRow(moulding);
            }
            ensureRow(T::Size);
        } else if (kind.SelectColor == 1) {
            if (m_state.find(T::Colour) < 0) {
                rows[row].SelectColor = 1;
                addColourRow(row);
                if (m_state.find(T::Size) < 0 && !m_state.groupSelectsSize)
                    addRow(T::Size);
            }
        } else if (rows.size() == 1 || (rows[0].Label == u"급속"_s && rows.size() == 2)) {
            if (m_state.find(T::Size) < 0 && !m_state.groupSelectsSize)
                addRow(T::Size);
        }
    }
    ensureRow(T::Size);
    // Albums get no Quantity row. Others get 1 to 50 with 1 chosen, which fillValueLists may
    // replace.
    if (!m_state.group.isAlbum() && m_state.find(T::Quantity) < 0) {
        addRow(T::Quantity);
        rows.last().Values = numbered(1, 50);
        rows.last().Value = rows.last().Values.first();
    }

    fillValueLists();

    // rebuilding stays set until the end. planChange then skips planPricing and onOptionChanged
    // skips pricing, so price and rebuildSummary run once.
    m_state.rebuilding = true;
    const bool setAlbum = CatalogGroups::isSetAlbum(group);
    // In the planning pass the rows take the same values as the real pass below, and planChange
    // makes the lookups onOptionChanged will make for them. Restore then puts all rows back.
    m_catalog.askTogether([&] {
        // each row as the loop below leaves it, the rows before it chosen already; then the
        // rows as they were
        const Restore<QList<OptionRow>> restore(rows);
        for (int i = 0; i < rows.size(); ++i) {
            OptionRow &row = rows[i];
            if (row.Label == T::Pages) {
                row.Value = setAlbum && !row.Values.isEmpty() ? row.Values.first() : QString();
                continue;
            }
            // A Size row is chosen only when it has exactly one size. With several, the customer
            // must pick; with none, it is left alone.
            if (row.Values.isEmpty() || (row.Label == T::Size && row.Values.size() != 1))
                continue;
            row.Value = row.Values.first();
            planChange(i, row.Value);
        }
    });
    // The real pass runs in row order, so each onOptionChanged sees the earlier rows already
    // chosen. It may also replace later rows' lists and values before the loop reaches them.
    for (int i = 0; i < rows.size(); ++i) {
        OptionRow &row = rows[i];
        if (row.Label == T::Pages) {
            row.Value = setAlbum && !row.Values.isEmpty() ? row.Values.first() : QString();
            continue;
        }
        if (row.Label == T::Size && row.Values.size() != 1)
            continue;
        if (row.Values.isEmpty())
            continue;
        row.Value = row.Values.first();
        onOptionChanged(i);
    }

    // A saved start page other than the default is applied when the grid has a StartDirection row.
    // It is used when it is one of the row's values; otherwise the first value is used, or an
    // empty one when the list is empty.
    const int start = m_state.find(T::StartDirection);
    if (m_user.StartPage != T::DefaultStartPage && start >= 0) {
        OptionRow &row = rows[start];
        row.Value = row.Values.contains(m_user.StartPage) ? m_user.StartPage : row.Values.value(0);
    }

    price();
    rebuildSummary();
    m_state.rebuilding = false;
    gridChanged();
}

void OptionSelection::fillValueLists()
{
    // Every row's list, plus the calculator's group planning, is asked first inside askTogether;
    // the rows are then filled by asking again.
    const QString group = m_state.group.CategoryA;
    const bool setAlbum = CatalogGroups::isSetAlbum(group);
    m_catalog.askTogether([&] {
        for (const OptionRow &row : std::as_const(m_state.rows)) {
            if (row.Label == T::Size)
                m_catalog.groupSizes(group);
            else
                m_catalog.optionValues(group, row.Label);
        }
        m_amounts.planGroup();
    });
    for (OptionRow &row : m_state.rows) {
        if (row.Label == T::Size) {
            QStringList sizes = m_catalog.groupSizes(group);
            // Per-file groups offer PerFileOrder ahead of the sizes. The one-size check comes
            // after the prepend, so a single catalog size makes two entries and nothing is chosen.
            if (m_state.group.isPerFile())
                sizes.prepend(T::PerFileOrder);
            row.Values = sizes;
            if (sizes.size() == 1)
                row.Value = sizes.first();
        } else if (row.Label == T::Quantity) {
            // When the catalog gives no quantities, the list already there is kept (1 to 50 from
            // buildOptionGrid), or one is made. A first value that is empty means 1 to 400;
            // otherwise the catalog's list is used. The first entry is always chosen.
            const QStringList values = m_catalog.optionValues(group, row.Label);
            if (values.isEmpty()) {
                if (row.Values.isEmpty())
                    row.Values = numbered(1, 50);
            } else if (values.first().isEmpty()) {
                row.Values = numbered(1, 400);
            } else {
                row.Values = values;
            }
            row.Value = row.Values.value(0);
        } else if (row.Label == T::Volumes) {
            const QStringList values = m_catalog.optionValues(group, row.Label);
            // Volumes fall back to 1권 to 200권 under the same two conditions, and the first entry
            // is chosen.
            row.Values = values.isEmpty() || values.first().isEmpty() ? numbered(1, 200, u"권"_s) : values;
            row.Value = row.Values.value(0);
        } else {
            QStringList values = m_catalog.optionValues(group, row.Label);
            // Set albums offer FolderPages as the only page count whenever the catalog lists any.
            if (setAlbum && row.Label == T::Pages && !values.isEmpty())
                values = QStringList{T::FolderPages};
            row.Values = values;
            // These three lists are also copied into the state.
            if (row.Label == u"단수"_s)
                m_state.tierValues = values;
            else if (row.Label == T::Pages)
                m_state.pageValues = values;
            else if (row.Label == u"속지두께"_s)
                m_state.innerThicknessValues = values;
        }
    }
}

void OptionSelection::reloadSizes(const QStringList &sizes, bool perFileEntry, bool chooseOnlyEntry,
                                  const QString &keep)
{
    // The Size row's list is replaced. The current value survives only through keep, when keep is
    // in the new list; otherwise a lone entry is chosen only if chooseOnlyEntry is set, else the
    // value is emptied. Example: sizes {S}, chooseOnlyEntry true and keep empty give S; with
    // perFileEntry also true, the list is PerFileOrder, S and the value is empty.
    const int i = m_state.find(T::Size);
    if (i < 0)
        return;
    QStringList list = sizes;
    if (perFileEntry)
        list.prepend(T::PerFileOrder);
    m_state.rows[i].Values = list;
    if (!keep.isEmpty() && list.contains(keep))
        m_state.rows[i].Value = keep;
    else
        m_state.rows[i].Value = chooseOnlyEntry && list.size() == 1 ? list.first() : QString();
}

void OptionSelection::loadDependentRows(const QString &label, const QString &value)
{
    const QString group = m_state.group.CategoryA;
    // dependentKinds answers a '|'-separated list of row labels. Names are trimmed, and labels not
    // in the grid are skipped.
    const QString dependents = m_catalog.dependentKinds(group, label, value);
    if (dependents.isEmpty())
        return;
    // The planned questions use the same trimming and filtering as the loop below, so they match
    // the questions it asks.
    m_catalog.askTogether([&] {
        for (const QString &name : dependents.split(u'|')) {
            if (!name.trimmed().isEmpty() && m_state.find(name.trimmed()) >= 0)
                m_catalog.optionValuesUnder(group, name.trimmed(), value);
        }
    });
    for (QString name : dependents.split(u'|')) {
        name = name.trimmed();
        const int j = m_state.find(name);
        if (name.isEmpty() || j < 0)
            continue;
        const QStringList values = m_catalog.optionValuesUnder(group, name, value);
        OptionRow &row = m_state.rows[j];
        // No values makes the row T::None with an empty list. One value is chosen. Several leave
        // the row empty for the customer.
        if (values.isEmpty()) {
            row.Values.clear();
            row.Value = T::None;
        } else {
            row.Values = values;
            row.Value = values.size() == 1 ? values.first() : QString();
        }
    }
}

std::optional<OptionSelection::PreviewQuestion> OptionSelection::previewQuestion(int i)
{
    // Works out which picture row i shows, or none. Flag D shows the owner row above in this row's
    // colour, and sends the two "none" values as an empty colour. Flag E shows the first row's
    // value at the chosen size. Any other flag shows the row's own value.
    if (i < 0 || i >= m_state.rows.size())
        return std::nullopt;
    const OptionRow &row = m_state.rows[i];
    PreviewQuestion q;
    q.flag = row.ImageFlag;
    // A Size row with a value switches to E when the catalog has a picture for that size. When the
    // group selects sizes through a kind, the picture is looked up under that kind's value.
    if (row.Label == T::Size && !row.Value.isEmpty()) {
        const QString group = m_state.group.CategoryA;
        const int k = m_state.groupSelectsSize ? m_state.find(m_state.sizeSelectingKind) : -1;
        const bool own = k >= 0
            ? m_catalog.sizeHasPicture(group, m_state.sizeSelectingKind, m_state.rows[k].Value, row.Value)
            : m_catalog.sizeHasPicture(group, QString(), QString(), row.Value);
        if (own)
            q.flag = u"E"_s;
    }
    if (q.flag.isEmpty() || q.flag == u"0"_s)
        return std::nullopt;
    if (q.flag == u"D"_s) {
        // Row 0 has no owner row above it, so a D flag there shows nothing.
        if (i == 0)
            return std::nullopt;
        q.kind = m_state.rows[i - 1].Label;
        q.value = m_state.rows[i - 1].Value;
        q.colour = row.Value == T::NoneShort || row.Value == T::None ? QString() : row.Value;
    } else if (q.flag == u"E"_s) {
        q.kind = m_state.rows[0].Label;
        q.value = m_state.rows[0].Value;
        q.colour = m_state.valueOf(T::Size);
    } else {
        q.kind = row.Label;
        q.value = row.Value;
    }
    return q;
}

QUrl OptionSelection::previewUrlOf(const PreviewQuestion &q)
{
    // The URL asks for a picture that fits the preview pane.
    const QSize pane = previewSize();
    return m_catalog.previewUrl(m_state.group.CategoryA, q.kind, q.value, q.colour, q.flag, pane.width(),
                                pane.height());
}

void OptionSelection::showRowPreview(int i)
{
    if (!hooks.showPreview)
        return;
    if (const auto q = previewQuestion(i))
        hooks.showPreview(previewUrlOf(*q));
}

void OptionSelection::planChange(int i, const QString &value)
{
    // the questions onOptionChanged asks whatever their answers; `value` as if chosen
    const QString group = m_state.group.CategoryA;
    OptionRow &row = m_state.rows[i];
    const QString label = row.Label;
    // row.Value holds value only for this call; Restore puts it back on return, and the preview
    // URL and lookup answers are discarded. The conditions mirror onOptionChanged's, so both make
    // the same questions.
    const Restore<QString> restore(row.Value);
    row.Value = value;
    if (hooks.showPreview) {
        if (const auto q = previewQuestion(i))
            previewUrlOf(*q);
    }
    if (row.SelectColor == 1 && m_state.find(T::Colour) >= 0)
        m_catalog.colours(group, label, value);
    if (m_state.group.isPerFile() && row.SelectSize == 1)
        m_catalog.perFileSizeSelectingKind(group, value);
    const bool album = m_state.group.isAlbum();
    if (row.SelectSize == 1)
        m_catalog.sizesOfSelectingValue(group, label, value, album);
    else if (i == 0)
        m_catalog.sizesUnderFirstValue(group, value, album);
    m_catalog.dependentKinds(group, label, value);
    if (!m_state.rebuilding)
        m_amounts.planPricing();
}

QString OptionSelection::specText(int specUid)
{
    // Also stores the items in the state, where coverFileHint reads them. Each item makes one
    // line, "Spec(WxHInch) = qty장". Albums prefix [표지], except a PrintQty of -1, which reads "=
    // 페이지수". Spec uid -1 gives an empty text.
    const bool album = m_state.group.isAlbum();
    // there are no items of "no spec": the answer is known without asking
    m_state.specItems = specUid == -1 ? QList<SpecItem>() : m_catalog.specItems(specUid, album);
    QString text;
    for (const SpecItem &item : m_state.specItems) {
        const QString size = item.Spec + u'(' + sizeText(item.Wsize) + u'x' + sizeText(item.HSize) + u"Inch"_s + u')';
        if (album && item.PrintQty == -1)
            text += size + u" = 페이지수"_s;
        else if (album)
            text += u"[표지] "_s + size + u" = "_s + QString::number(item.PrintQty) + u"장"_s;
        else
            text += size + u" = "_s + QString::number(item.PrintQty) + u"장"_s;
        text += CrLf;
    }
    return text;
}

void OptionSelection::fixAlbumSpec(int i)
{
    const QString group = m_state.group.CategoryA;
    const QString label = m_state.rows[i].Label;
    // The spec is keyed by the first size-selecting row (or the changed row when none selects
    // size) together with the Size value.
    int selecting = -1;
    for (int r = 0; r < m_state.rows.size(); ++r) {
        if (m_state.rows[r].SelectSize == 1) {
            selecting = r;
            break;
        }
    }
    const OptionRow &by = m_state.rows[selecting >= 0 ? selecting : i];
    const QString kind = by.Label, value = by.Value, size = m_state.valueOf(T::Size);
    const int printRow = m_state.find(T::PrintOrNot);
    const bool setAlbum = CatalogGroups::isSetAlbum(group);
    // A print row set to no print clears the spec and needs no files. Otherwise the spec's items
    // and code are asked together, the hint becomes the spec text (with folder-drag instructions
    // for set albums), and files are needed.
    if (printRow >= 0 && CatalogGroups::isNoPrintValue(m_state.rows[printRow].Value)) {
        m_state.categorySpecUid = -1;
        m_state.specItems.clear();
        m_state.fileHint = T::NoFilesNeeded;
        m_state.needsFiles = false;
    } else {
        m_state.categorySpecUid = m_catalog.productSpecUid(group, kind, value, size);
        if (m_state.categorySpecUid != -1) {
            m_catalog.askTogether([&] {
                m_catalog.specItems(m_state.categorySpecUid, true);
                if (m_state.find(T::Size) >= 0)
                    m_catalog.specCodeOfUid(m_state.categorySpecUid);
            });
        }
        const QString text = specText(m_state.categorySpecUid);
        m_state.fileHint = setAlbum ? text + CrLf + u"스냅,원판폴더를 드래그 하세요."_s + CrLf
                + u"폴더형식을 [_스냅(원판)_권수_]로 구성하면 자동으로 인식 합니다."_s + CrLf
                + u"ex) xxx_스냅_1권_yy_zzz . . . . "_s
                                    : text;
        m_state.needsFiles = true;
    }
    if (const int s = m_state.find(T::Size); s >= 0) {
        // a spec code that no longer applies must not travel with the order
        m_state.rows[s].SpecCode =
            m_state.categorySpecUid != -1 ? m_catalog.specCodeOfUid(m_state.categorySpecUid) : QString();
    }
    // A new print choice or size empties the photo list, so files start over under the new spec.
    if (label == T::PrintOrNot || label == T::Size)
        emptyPhotoList();
    // The file check runs through the hook for albums that are not set albums.
    if (!setAlbum && hooks.checkFiles)
        hooks.checkFiles();
}

void OptionSelection::fixGeneralSpec(int i)
{
    const QString group = m_state.group.CategoryA;
    Q_UNUSED(i);
    // The spec key defaults to the first row's kind and value, and is cleared when that row is
    // Size itself. When the group selects sizes through a kind and that row exists, its kind and
    // value are used instead.
    QString kind = m_state.rows[0].Label, value = m_state.rows[0].Value;
    if (kind == T::Size) {
        kind.clear();
        value.clear();
    }
    const QString size = m_state.valueOf(T::Size);
    const int printRow = m_state.find(T::PrintOrNot);
    bool noPrint = false;
    // needsFiles follows the group's ImageTrans when there is no print row. A no-print value makes
    // it false; any other print value makes it true.
    if (printRow < 0) {
        m_state.needsFiles = m_state.group.ImageTrans;
    } else if (CatalogGroups::isNoPrintValue(m_state.rows[printRow].Value)) {
        noPrint = true;
        m_state.categorySpecUid = -1;
        m_state.specItems.clear();
        m_state.fileHint = T::NoFilesNeeded;
        m_state.needsFiles = false;
    } else {
        m_state.needsFiles = true;
    }
    if (!noPrint) {
        if (m_state.groupSelectsSize) {
            if (const int k = m_state.find(m_state.sizeSelectingKind); k >= 0) {
                kind = m_state.rows[k].Label;
                value = m_state.rows[k].Value;
            }
            m_state.categorySpecUid = m_catalog.productSpecUid(group, kind, value, size);
        } else {
            m_state.categorySpecUid = m_catalog.productSpecUid(group, QString(), QString(), size);
        }
        m_state.fileHint = specText(m_state.categorySpecUid);
    }
    // While one photo row is being repriced, only the spec and hint change. Per-file mode and the
    // photo list are left as they are.
    if (m_state.repricingPhotoRow >= 0)
        return;
    // PerFileOrder as the size switches to per-file mode. There are no spec items, and the hint
    // names the mode.
    if (!noPrint && size == T::PerFileOrder) {
        m_state.specItems.clear();
        m_state.perFileMode = true;
        m_state.fileHint = T::PerFileOrder;
    } else {
        m_state.perFileMode = false;
    }
    emptyPhotoList();
}

void OptionSelection::onOptionChanged(int i)
{
    // Called after row i's Value is set; out-of-range rows are ignored. Step 1 and the rework step
    // call back into the Size row's handling.
    if (i < 0 || i >= m_state.rows.size())
        return;
    const QString group = m_state.group.CategoryA;
    const bool perFile = m_state.group.isPerFile();
    const QString label = m_state.rows[i].Label;
    const QString value = m_state.rows[i].Value;

    // 1. a picture-picked first row of a per-file group: the picture gives the size
    if (m_state.group.ImageBoard && perFile && i == 0 && hooks.pickItem) {
        m_state.selectedItem.clear();
        m_state.selectedItem = hooks.pickItem(group, label, m_state.rows[0].Value);
        // A non-empty pick sets the size from the item's code, hands over to the Size row, and
        // skips the remaining steps for row 0. An empty pick falls through.
        if (!m_state.selectedItem.isEmpty()) {
            const int s = m_state.find(T::Size);
            if (s >= 0) {
                m_state.rows[s].Value = m_catalog.specNameOfCode(m_state.selectedItem);
                onOptionChanged(s);
            }
            return;
        }
    }
    m_catalog.askTogether([&] { planChange(i, value); });
    // 2. a new first choice of a per-file group starts the later choices over
    if (perFile && i == 0) {
        // From the fifth row on, every row except Quantity loses its value and amount.
        for (int r = 4; r < m_state.rows.size(); ++r) {
            if (m_state.rows[r].Label == T::Quantity)
                continue;
            m_state.rows[r].Value.clear();
            m_state.rows[r].Amount.reset();
        }
        m_state.specItems.clear();
    }
    // 3. rework takes the first size
    const bool rework = CatalogGroups::isRework(group) && i == 0;
    if (rework) {
        if (const int s = m_state.find(T::Size); s >= 0 && !m_state.rows[s].Values.isEmpty())
            m_state.rows[s].Value = m_state.rows[s].Values.first();
    }
    // 4. preview
    showRowPreview(i);
    // 5. colours of the chosen value
    if (m_state.rows[i].SelectColor == 1) {
        if (const int c = m_state.find(T::Colour); c >= 0) {
            QStringList colours = m_catalog.colours(group, label, value);
            // No colours gives the single "none" entry, which is chosen; previewQuestion sends it
            // as an empty colour.
            if (colours.isEmpty())
                colours << T::NoneShort;
            m_state.rows[c].Values = colours;
            m_state.rows[c].Value = colours.first();
            showRowPreview(c);
        }
    }
    // 6. the size-selecting kind of a per-file group follows the value
    if (perFile && m_state.rows[i].SelectSize == 1)
        m_state.sizeSelectingKind = m_catalog.perFileSizeSelectingKind(group, value, &m_state.perFileSizes);

    if (m_state.group.isAlbum()) {
        // In albums, a size-selecting value reloads sizes without choosing one, and a new first
        // row chooses a lone size; neither offers PerFileOrder.
        if (m_state.rows[i].SelectSize == 1)
            reloadSizes(m_catalog.sizesOfSelectingValue(group, label, value, true), false, false);
        else if (i == 0)
            reloadSizes(m_catalog.sizesUnderFirstValue(group, value, true), false, true);
        if (label == T::PrintOrNot || label == T::CoverKind || label == T::Size || label == T::Pages)
            fixAlbumSpec(i);
        if (label == T::PrintMethod && hooks.reinspectPhotos)
            hooks.reinspectPhotos();
        loadDependentRows(label, value);
        if (label == T::CoverKind)
            coverFileHint(value);
    } else {
        // Outside albums, per-file groups get PerFileOrder in the list. A changed first row that
        // is Size itself keeps its value if it is still listed.
        if (m_state.rows[i].SelectSize == 1)
            reloadSizes(m_catalog.sizesOfSelectingValue(group, label, value, false), perFile, false);
        else if (i == 0)
            reloadSizes(m_catalog.sizesUnderFirstValue(group, value, false), perFile, false,
                        label == T::Size ? value : QString());
        if (rework && (m_state.rows[i].SelectSize == 1 || i == 0)) {
            // the reloaded list must not undo the rework's first size, and that size fixes the
            // CategorySpec row as the customer's own choice of it would
            if (const int s = m_state.find(T::Size); s >= 0 && !m_state.rows[s].Values.isEmpty()) {
                m_state.rows[s].Value = m_state.rows[s].Values.first();
                fixGeneralSpec(s);
            }
        }
        loadDependentRows(label, value);
        if (perFile && label == T::Quantity) {
            // A per-file quantity goes to every ticked photo row that is not a separator.
            const int quantity = int(CatalogMath::numberIn(value));
            for (PhotoRow &photo : m_photos.rows) {
                if (!photo.separator && photo.ticked)
                    photo.quantity = quantity;
            }
        }
        if (label == T::Size || label == T::PrintOrNot)
            fixGeneralSpec(i);
    }

    // During rebuilding, the bulk caller prices and summarises once at the end.
    if (!m_state.rebuilding) {
        price();
        rebuildSummary();
    }
}

void OptionSelection::chooseValue(int row, const QString &value)
{
    // Entry point for the view. Out-of-range rows are ignored; otherwise the change runs and
    // gridChanged lets the view redraw.
    if (row < 0 || row >= m_state.rows.size())
        return;
    m_state.rows[row].Value = value;
    onOptionChanged(row);
    gridChanged();
}

void OptionSelection::price()
{
    // Per-file groups price all files (-1) unless a single photo row is being repriced, in which
    // case nothing is priced here. Other groups price the options.
    if (m_state.group.isPerFile()) {
        if (m_state.repricingPhotoRow < 0)
            m_amounts.pricePerFile(-1);
    } else {
        m_amounts.priceOptions();
    }
}

void OptionSelection::coverFileHint(const QString &coverValue)
{
    // Without spec items there is never a prompt.
    if (m_state.specItems.isEmpty())
        return;
    int coverFiles = 0;
    // Counts ticked photo files whose names contain 표지 or COVER in any case.
    for (const PhotoRow &photo : m_photos.rows) {
        if (photo.ticked && photo.isPhoto()
            && (photo.fileName.contains(u"표지"_s) || photo.fileName.contains(u"COVER"_s, Qt::CaseInsensitive)))
            ++coverFiles;
    }
    bool coverItems = false;
    QString lines;
    for (const SpecItem &item : m_state.specItems) {
        if (!item.IsCover)
            continue;
        coverItems = true;
        // A cover item with PrintQty 0 still counts as a cover item but adds no line.
        if (item.PrintQty == 0)
            continue;
        lines += u'[' + item.Spec + u'(' + sizeText(item.Wsize) + u'x' + sizeText(item.HSize)
            + (item.SizeUnit == 0 ? u"Inch"_s : u"cm"_s) + u")]의 필요수량("_s + QString::number(item.PrintQty)
            + u"장)"_s + CrLf;
    }
    // The user is prompted only on a mismatch: cover items but no cover files, or cover files but
    // no cover items.
    if (coverItems && coverFiles == 0) {
        m_prompter.information(QString(), u'[' + coverValue + u"]에는 표지파일이 필요합니다."_s + CrLf + CrLf
                                              + u"파일명에 '표지'라는 단어가 들어간 파일이 필요 합니다."_s + CrLf + CrLf
                                              + lines);
    } else if (!coverItems && coverFiles > 0) {
        m_prompter.information(QString(), u'[' + coverValue + u"]에는 [표지]파일이 필요 없습니다."_s);
    }
}

void OptionSelection::rebuildSummary()
{
    // Empty values are left out; values A, empty, S and 1 give "A/S/1".
    QStringList values;
    for (const OptionRow &row : m_state.rows) {
        if (!row.Value.isEmpty())
            values << row.Value;
    }
    m_state.summary = values.join(u'/');
}

void OptionSelection::applyDetails(const QList<QPair<QString, QString>> &details)
{
    // Saved kind-value pairs are applied in order under rebuilding. Unknown kinds and Pages are
    // skipped. Quantity is rewritten as the number CatalogMath::numberIn reads from it, and
    // Volumes is always 1권. Each pair runs the change path, so later pairs overwrite values
    // reloaded by earlier ones.
    m_state.rebuilding = true;
    for (const auto &[kind, value] : details) {
        const int i = m_state.find(kind);
        if (i < 0 || kind == T::Pages)
            continue;
        if (kind == T::Quantity)
            m_state.rows[i].Value = QString::number(CatalogMath::numberIn(value));
        else if (kind == T::Volumes)
            m_state.rows[i].Value = u"1권"_s;
        else
            m_state.rows[i].Value = value;
        onOptionChanged(i);
    }
    price();
    rebuildSummary();
    m_state.rebuilding = false;
    gridChanged();
}
