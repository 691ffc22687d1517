/*
 * Holds the checks run when photos are taken in (checkIntake) and before a selection is queued as
 * orders (checkQueue). Each check reads the shared SelectionState and PhotoRows, tells the user
 * through the Prompter and returns false when it fails. Several checks also write back: row sizes,
 * quantities, names and ticks, the size and page choices, the per-file mode and the file counts on
 * spec items, followed by photosChanged so the list redraws. checkQueue runs its rules in the
 * order numbered in its comments and stops at the first failure. checkIntake ends by repricing the
 * selection unless the album rule emptied the list.
 */
#include "order/OrderRules.h"

#include "core/Prompter.h"
#include "core/UserContext.h"
#include "catalog/AmountCalculator.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogLookup.h"
#include "catalog/CatalogMath.h"
#include "catalog/OptionSelection.h"
#include "catalog/PhotoRows.h"
#include "catalog/PriceSource.h"
#include "catalog/SelectionState.h"
#include "db/DbCommand.h"
#include "order/NameTemplate.h"
#include "order/OrderForm.h"
#include "order/ImageFacts.h"
#include "order/PhotoSizing.h"

using namespace Qt::StringLiterals;
namespace T = CatalogText;

namespace {

const QString CrLf = u"\r\n"_s;
const QString NoPhotos = u"사진이 선택되지 않았습니다."_s;
const QString NoName = u"고객명이 입력되지 않았습니다."_s;

QString num(double v)
{
    return CatalogMath::numberText(v);
}

bool isCoverName(const QString &fileName)
{
    // Cover files are those whose name contains 표지 or COVER in any case; the name alone decides.
    return fileName.contains(u"표지"_s) || fileName.toUpper().contains(u"COVER"_s);
}

// Album spreads are measured as laid out: two pages side by side or one above the other.
bool doubleWidthUpright(double w, double h, double W, double H, double t)
{
    // W and H are the page size, w and h the photo's, and t the tolerance. A 20x10 photo fits a
    // 10x10 page here because 20 / 2 = 10, two pages side by side.
    return W >= w / 2 - t && W <= w / 2 + t && H >= h - t && H <= h + t;
}
bool doubleHeightUpright(double w, double h, double W, double H, double t)
{
    // The stacked form: a 10x20 photo on a 10x10 page, with the height halved. Neither form tries
    // the turned orientation.
    return W >= w - t && W <= w + t && H >= h / 2 - t && H <= h / 2 + t;
}

qint64 rounded(double v)
{
    // Half-even, so 2.5 becomes 2 and 3.5 becomes 4.
    return CatalogMath::roundHalfEven(v);
}

// Exchanges a later entry forward whenever it is strictly greater: largest first.
template<typename List, typename Key>
void exchangeDescending(List &list, Key key)
{
    // Each pass i ends with the largest remaining key at position i, so the list ends sorted
    // descending. Equal keys keep no guaranteed order.
    for (int i = 0; i < list.size(); ++i) {
        for (int j = i + 1; j < list.size(); ++j) {
            if (key(list[j]) > key(list[i]))
                std::swap(list[i], list[j]);
        }
    }
}

} // namespace

OrderRules::OrderRules(SelectionState &state, PhotoRows &photos, CatalogLookup &catalog, PriceSource &prices,
                       AmountCalculator &amounts, OptionSelection &selection, Prompter &prompter,
                       const UserContext &user)
    : m_state(state), m_photos(photos), m_catalog(catalog), m_prices(prices), m_amounts(amounts),
      m_selection(selection), m_prompter(prompter), m_user(user)
{
}

// A text with "(" goes to dpiOfResolutionText. A bare " 300 " reads as 300, and unreadable text as
// 0, which the range checks count as bad.
double OrderRules::dpiOf(const QString &resolutionText)
{
    // the survey of a set album keeps the bare DPI in the text
    if (!resolutionText.contains(u'('))
        return resolutionText.trimmed().toDouble();
    return dpiOfResolutionText(resolutionText);
}

OrderRules::Resolution OrderRules::resolutionRule() const
{
    Resolution r;
    // Set albums are judged over every collected file, ticked or not.
    if (CatalogGroups::isSetAlbum(m_state.group.CategoryA)) {
        bool first = true;
        double reference = 0;
        for (const PhotoFile &file : m_photos.files) {
            if (file.fullPath.isEmpty())
                continue;
            const double dpi = dpiOf(file.resolutionText);
            // The first file's DPI becomes the reference even when it is out of range. The first
            // differing DPI stops the scan with mixed set, so bad then counts only the files seen
            // so far.
            if (first) {
                reference = dpi;
                first = false;
            } else if (dpi != reference) {
                r.mixed = true;
                return r;
            }
            // 199 to 400 inclusive passes: 199 passes and 198 is bad.
            if (dpi < 199 || dpi > 400)
                ++r.bad;
        }
        return r;
    }
    bool lookedAt = false;
    double reference = 0;
    for (const PhotoRow &row : m_photos.rows) {
        if (!row.isPhoto() || !row.ticked)
            continue;
        const double dpi = dpiOf(row.resolution);
        // Out-of-range photos are counted and skipped, so they never become the reference.
        if (dpi < 199 || dpi > 400) {
            ++r.bad;
            lookedAt = true;
            continue;
        }
        if (!lookedAt) {
            reference = dpi;
            lookedAt = true;
        } else if (dpi != reference) {
            // a first photo out of range leaves the reference at 0: any later one differs
            r.mixed = true;
            return r;
        }
    }
    return r;
}

bool OrderRules::resolutionMessages()
{
    const Resolution r = resolutionRule();
    // Mixed DPI is reported before the bad count, so at most one message shows.
    if (r.mixed) {
        m_prompter.message(QString(), u"한 주문에 서로 다른 해상도의 파일이 있습니다."_s + CrLf + CrLf
                                          + u"주문하는 파일의 해상도를 일치 시켜 주세요"_s);
        return false;
    }
    if (r.bad > 0) {
        m_prompter.message(QString(), u"적정해상도가 아닌 파일이 ["_s + QString::number(r.bad) + u"]개 있습니다."_s
                                          + CrLf + CrLf + u"파일 해상도는 200~400DPI로 맞추어서 주문해 주세요."_s);
        return false;
    }
    return true;
}

bool OrderRules::minimumSizeRule()
{
    int n = 0;
    for (const PhotoRow &row : m_photos.rows) {
        // Only ticked free-size rows are measured.
        if (!row.isPhoto() || !row.ticked || row.sizeName != u"비규격"_s)
            continue;
        // Both sides are rounded half-even before the comparison, so a 3.4 side rounds to 3 and
        // fails, while a 3.5 side rounds to 4 and passes.
        if (qMin(rounded(row.width), rounded(row.height)) < 3.5)
            ++n;
    }
    if (n == 0)
        return true;
    m_prompter.message(QString(), u"주문할 수 있는 최소 사이즈는 [3.5 Inch]입니다."_s + CrLf + CrLf
                                      + u"부적합한 사이즈가 ["_s + QString::number(n) + u"개] 있습니다."_s);
    return false;
}

bool OrderRules::sizeMatchRule()
{
    // Counts are cleared even when the check passes at once. perFileSizeRule and fixAlbumSpec read
    // them.
    for (SpecItem &item : m_state.specItems)
        item.fileCount = 0;
    if (m_state.specItems.isEmpty())
        return true;
    const double t = m_photos.tolerance;
    int n = 0;
    for (const PhotoRow &row : m_photos.rows) {
        if (!row.isPhoto() || !row.ticked)
            continue;
        bool found = false;
        // Each photo is counted under the first spec item it fits, upright or turned, within the
        // list's tolerance; later items never see that photo.
        for (SpecItem &item : m_state.specItems) {
            if (SizeMatch::either(row.width, row.height, item.Wsize, item.HSize, t)) {
                ++item.fileCount;
                found = true;
                break;
            }
        }
        if (!found)
            ++n;
    }
    if (n == 0)
        return true;
    m_prompter.message(QString(), u"일치하지 않는 사이즈가 ["_s + QString::number(n) + u"]개 있습니다."_s);
    return false;
}

bool OrderRules::perFileSizeRule(OrderForm &form)
{
    // Groups that are not per-file always fail here.
    if (!m_state.group.isPerFile())
        return false;
    if (m_state.specItems.isEmpty())
        return perFileAutoSizes(form);
    QString text;
    int required = 0;
    int counted = 0;
    for (const SpecItem &item : m_state.specItems) {
        // Items whose needed count differs from the number of photos counted under them are listed
        // with their spec and size; unit 0 is Inch.
        if (item.PrintQty != item.fileCount) {
            text += u'[' + item.Spec + u'(' + num(item.Wsize) + u'x' + num(item.HSize)
                + (item.SizeUnit == 0 ? u"Inch"_s : u"cm"_s) + u")]의 필요수량("_s + QString::number(item.PrintQty)
                + u"장) 또는 사이즈 오류 입니다."_s + CrLf;
        }
        required += item.PrintQty;
        counted += item.fileCount;
    }
    // Passes only when every item's count matches.
    if (text.isEmpty())
        return true;
    // With a total need other than one, per-file mode is turned off, and the text shows only if
    // the totals differ too. Items needing 2 and 1 with counts 1 and 2 fail without a message.
    if (required != 1) {
        m_state.perFileMode = false;
        if (required != counted)
            m_prompter.message(QString(), text);
        return false;
    }
    // With exactly one photo needed in total, the product is ordered per file and its sizes are
    // found automatically.
    m_state.perFileMode = true;
    text += CrLf + CrLf + u"사이즈를 자동으로 검색 합니다."_s;
    int collected = 0;
    for (const PhotoFile &f : m_photos.files) {
        if (!f.fullPath.isEmpty())
            ++collected;
    }
    if (collected > 1)
        text += CrLf + CrLf + u"파일이름을 고객명으로 인식해서 파일별로 개별 주문이 생성 됩니다."_s;
    // Totals that agree while the items disagree refuse without auto sizing.
    if (required == counted)
        return false;
    // The warning is skipped when the size row already holds the per-file choice. Auto sizing runs
    // either way, and this rule still returns false.
    if (m_state.valueOf(T::Size) != T::PerFileOrder)
        m_prompter.warning(QString(), text);
    perFileAutoSizes(form);
    return false;
}

bool OrderRules::perFileAutoSizes(OrderForm &form)
{
    const double t = m_photos.tolerance;
    const int quantityRow = m_state.find(T::Quantity);
    int quantity = 0;
    // The quantity comes from the quantity row's value. With two or more choices it is kept
    // between the first and the next-to-last: choices read as 1, 5, 10 and a last entry, with 20
    // chosen, give 10. A reversed range leaves the quantity unclamped.
    if (quantityRow >= 0) {
        const OptionRow &q = m_state.rows[quantityRow];
        quantity = int(CatalogMath::numberIn(q.Value));
        if (q.Values.size() >= 2) {
            // the quantity cell takes the first value as minimum and the next-to-last as maximum
            const int low = int(CatalogMath::numberIn(q.Values.first()));
            const int high = int(CatalogMath::numberIn(q.Values[q.Values.size() - 2]));
            if (low <= high)
                quantity = qBound(low, quantity, high);
        }
    }
    int photos = 0;
    int matched = 0;
    int unmatched = 0;
    QString lastMatched;
    // Every photo row is sized, ticked or not. The first per-file size that fits either way within
    // tolerance wins.
    for (PhotoRow &row : m_photos.rows) {
        if (!row.isPhoto())
            continue;
        ++photos;
        const PerFileSize *size = nullptr;
        for (const PerFileSize &s : m_state.perFileSizes) {
            if (SizeMatch::either(row.width, row.height, s.Wsize, s.HSize, t)) {
                size = &s;
                break;
            }
        }
        if (size) {
            ++matched;
            lastMatched = size->name;
            row.sizeName = size->name;
            row.quantity = quantity;
            // A matched row gets the quantity, a name filled from the template and the photo's
            // path, and the form memo.
            row.customerName = NameTemplate::fillFromPhoto(form.nameTemplate, row.fullPath);
            row.memo = form.memo;
        } else {
            ++unmatched;
            // Unmatched rows are unticked with quantity 0, so the ticked-row checks and builders
            // skip them.
            row.ticked = false;
            row.sizeName = u"<사이즈 없음>"_s;
            row.quantity = 0;
        }
    }
    if (matched > 0) {
        if (const int s = m_state.find(T::Size); s >= 0) {
            int collected = 0;
            for (const PhotoFile &f : m_photos.files) {
                if (!f.fullPath.isEmpty())
                    ++collected;
            }
            OptionRow &sizeRow = m_state.rows[s];
            // With several collected files the size row shows its first choice; with one file it
            // names that file's size.
            sizeRow.Value = collected > 1 ? sizeRow.Values.value(0) : lastMatched;
        }
    }
    m_state.perFileMode = true;
    if (photosChanged)
        photosChanged();
    bool pass = true;
    // When every row matched and there are several photos, the form name is cleared because each
    // photo carries its own name.
    if (unmatched == 0) {
        if (photos > 1) {
            form.customerName.clear();
            m_prompter.information(QString(), u"파일별로 주문이 개별 생성 됩니다."_s + CrLf + CrLf
                                                  + u"[고객명]은 각각의 파일명으로 주문 됩니다."_s + CrLf + CrLf
                                                  + u"파일을 클릭하고 [고객명] 또는 [주문요구사항]을 수정할 수 있습니다."_s);
        }
    } else {
        m_prompter.warning(QString(),
                           u"사이즈가 일치하지 않는 파일이 ["_s + QString::number(unmatched) + u"]개 있습니다."_s);
        pass = false;
    }
    // Every photo row is repriced (-1) whatever the outcome.
    m_amounts.pricePerFile(-1);
    return pass;
}

bool OrderRules::inkjetPrintRule(Mode mode)
{
    struct Group
    {
        qint64 w, h;
        int count;
    };
    QList<Group> groups;
    int lowDpi = 0;
    for (const PhotoRow &row : m_photos.rows) {
        if (!row.isPhoto() || !row.ticked)
            continue;
        // The bound here is 200, so a 199 DPI photo refuses here though resolutionRule accepts it.
        if (dpiOf(row.resolution) < 200)
            ++lowDpi;
        // Photos are grouped by rounded width and height in their own orientation. A 4x6 and a 6x4
        // photo form two groups and refuse as two sizes.
        const qint64 w = rounded(row.width), h = rounded(row.height);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group &g) { return g.w == w && g.h == h; });
        if (it == groups.end())
            groups.append({w, h, 1});
        else
            ++it->count;
    }
    if (lowDpi > 0) {
        m_prompter.message(QString(), u"200DPI이하 파일은 주문하실 수 없습니다."_s);
        return false;
    }
    if (groups.size() > 1) {
        m_prompter.message(QString(), u"한가지 사이즈만 불러올수 있습니다."_s);
        return false;
    }
    bool pass = true;
    const int sizeRow = m_state.find(T::Size);
    const int count = groups.isEmpty() ? 0 : groups.first().count;
    if (!groups.isEmpty()) {
        const Group g = groups.first();
        QString found;
        const QStringList values = sizeRow >= 0 ? m_state.rows[sizeRow].Values : QStringList();
        for (const QString &name : values) {
            // Size choices of the form "WxH", in any case, are matched against the group's rounded
            // sides either way round; other choices are skipped. values is empty without a size
            // row, so found stays empty then, and sizeRow is valid wherever it is used below.
            const QStringList parts = name.toUpper().split(u'X');
            if (parts.size() != 2)
                continue;
            bool okW = false, okH = false;
            const double w = parts[0].toDouble(&okW), h = parts[1].toDouble(&okH);
            if (!okW || !okH)
                continue;
            if ((w == double(g.w) && h == double(g.h)) || (w == double(g.h) && h == double(g.w))) {
                found = name;
                break;
            }
        }
        if (found.isEmpty()) {
            m_prompter.message(QString(), u"선택된 사진 사이즈와 일치하는 출력 사이즈가 없습니다."_s);
            return false;
        }
        // Queue mode only compares the chosen size. Intake writes the found size, and the photo
        // count as quantity.
        if (mode == Mode::Queue) {
            if (m_state.rows[sizeRow].Value.toUpper() != found.toUpper()) {
                m_prompter.message(QString(), u"선택된 사이즈와 사진의 사이즈가 일치하지 않습니다."_s);
                pass = false;
            }
        } else {
            m_state.rows[sizeRow].Value = found;
            if (const int q = m_state.find(T::Quantity); q >= 0)
                m_state.rows[q].Value = QString::number(g.count);
            m_selection.rebuildSummary();
        }
    }

    if (m_state.rows.isEmpty())
        return pass;
    const QString label = m_state.rows.first().Label;
    const QString value = m_state.rows.first().Value;
    const QString size = m_state.valueOf(T::Size);
    if (size.isEmpty())
        return pass;
    const QString group = m_state.group.CategoryA;
    // The first option row's label and value are priced for this size. A zero price with a
    // non-empty value refuses that combination.
    const int specUid = m_catalog.specUidByParts(group, QString(), QString(), size);
    const OptionPrice price = m_prices.lookupOptionPrice(group, label, value, specUid, QString());
    if (price.CustomerPrice != 0 || value.isEmpty()) {
        const QString upper = size.toUpper();
        // Two sizes need an exact file count, compared against the single group's count (0 with no
        // photos): 4X6 needs 10 files and 3.9X5.85 needs 12.
        if (upper == u"4X6"_s && count != 10) {
            m_prompter.message(QString(), u'[' + size + u"]은 필요한 파일개수가 10개 입니다."_s);
            return false;
        }
        if (upper == u"3.9X5.85"_s && count != 12) {
            m_prompter.message(QString(), u'[' + size + u"]은 필요한 파일개수가 12개 입니다."_s);
            return false;
        }
        return pass;
    }
    m_prompter.message(QString(), u'[' + size + u"]은 ["_s + value + u"]를 선택할 수 없습니다."_s);
    return false;
}

void OrderRules::fixAlbumSpec()
{
    // the spec from the first size-selecting row (or row 1) and "사이즈", as a choice fixes it,
    // without emptying the photo list
    if (m_state.rows.isEmpty())
        return;
    int by = 0;
    for (int r = 0; r < m_state.rows.size(); ++r) {
        if (m_state.rows[r].SelectSize == 1) {
            by = r;
            break;
        }
    }
    const QString group = m_state.group.CategoryA;
    m_state.categorySpecUid = m_catalog.productSpecUid(group, m_state.rows[by].Label, m_state.rows[by].Value,
                                                       m_state.valueOf(T::Size));
    // The counts on the spec items after specText are copied from this snapshot by SpecCode; items
    // with no match keep their own count.
    QList<SpecItem> counted = m_state.specItems;
    m_state.fileHint = m_selection.specText(m_state.categorySpecUid);
    for (SpecItem &item : m_state.specItems) {
        for (const SpecItem &old : counted) {
            if (old.SpecCode == item.SpecCode)
                item.fileCount = old.fileCount;
        }
    }
    if (const int s = m_state.find(T::Size); s >= 0) {
        // -1 means no spec was found, and the size row's code is then cleared.
        m_state.rows[s].SpecCode =
            m_state.categorySpecUid != -1 ? m_catalog.specCodeOfUid(m_state.categorySpecUid) : QString();
    }
    m_selection.rebuildSummary();
}

bool OrderRules::albumRule(Mode mode)
{
    struct Group
    {
        bool cover;
        double w, h;
        int count;
    };
    QList<Group> groups;
    for (const PhotoRow &row : m_photos.rows) {
        if (!row.isPhoto() || !row.ticked)
            continue;
        const bool cover = isCoverName(row.fileName);
        // Groups hold photos with the same cover flag and exactly equal width and height, with no
        // tolerance and no turning.
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group &g) {
            return g.cover == cover && g.w == row.width && g.h == row.height;
        });
        if (it == groups.end())
            groups.append({cover, row.width, row.height, 1});
        else
            ++it->count;
    }
    // Sorted by area, then by count. The first group ends up with the most photos, the larger area
    // winning a tie, and it alone is tested against the page size below.
    exchangeDescending(groups, [](const Group &g) { return g.w * g.h; });
    exchangeDescending(groups, [](const Group &g) { return g.count; });

    if (m_state.specItems.isEmpty())
        return true;
    double W = 0, H = 0;
    for (const SpecItem &item : m_state.specItems) {
        // The item with PrintQty -1 gives the page size. Without such an item, W and H stay 0.
        if (item.PrintQty == -1) {
            W = item.Wsize;
            H = item.HSize;
            break;
        }
    }
    const double t = m_photos.tolerance;
    const auto spread = [&](const Group &g) {
        return doubleHeightUpright(g.w, g.h, W, H, t) || doubleWidthUpright(g.w, g.h, W, H, t);
    };
    const auto onPage = [&](const Group &g) { return SizeMatch::upright(g.w, g.h, W, H, t) || spread(g); };
    if (!groups.isEmpty() && !onPage(groups.first())) {
        m_prompter.message(QString(), u"선택된 사진 사이즈와 일치하는 앨범 사이즈가 없습니다."_s);
        return false;
    }
    int spreads = 0, covers = 0, singles = 0, wrong = 0;
    // A non-cover group that fits the page counts as spreads or as single pages. Cover groups
    // count as covers whether or not they fit, and anything else is a wrong size.
    for (const Group &g : groups) {
        if (onPage(g)) {
            if (spread(g) && !g.cover)
                spreads += g.count;
            else if (g.cover)
                covers += g.count;
            else
                singles += g.count;
        } else if (g.cover) {
            covers += g.count;
        } else {
            wrong += g.count;
        }
    }
    const QString group = m_state.group.CategoryA;
    // These groups may go on with no photo groups at all.
    const bool exempt = group == u"재작업"_s || group == u"rode 출력의뢰"_s || group == u"zavi 출력의뢰"_s;
    if ((groups.isEmpty() || groups.first().count < 1) && !exempt) {
        m_prompter.message(QString(), u"선택된 사진 사이즈 오류 입니다."_s);
        return false;
    }
    if (wrong > 0) {
        m_prompter.message(QString(), u"잘못된 사이즈 파일이 "_s + QString::number(wrong) + u"개 있습니다."_s);
        return false;
    }
    if (mode == Mode::Intake && m_user.OnlyNoCutSize && singles > 0) {
        if (!m_prompter.warningYesNo(QString(), u"연결편집이 아닌 사진이 ["_s + QString::number(singles) + u"장] 있습니다."_s
                                                    + CrLf + CrLf + u"주문을 계속 진행 하시겠습니까?"_s)) {
            // choosing the size again empties the photo list
            m_selection.onOptionChanged(m_state.find(T::Size));
            return false;
        }
    }

    const QList<CatalogLookup::FixedItem> items = m_catalog.fixedQuantityItems(m_state.categorySpecUid);
    if (!items.isEmpty()) {
        // Covers must equal the summed fixed quantities. Each fixed item also needs a cover group
        // that fits its size either way and holds exactly its quantity, so an item of 1 needs a
        // cover group of one photo.
        int required = 0;
        for (const auto &item : items)
            required += item.PrintQty;
        QString text;
        if (covers > required)
            text += u"표지파일 수량 초과 입니다."_s + CrLf + CrLf;
        else if (covers < required)
            text += u"표지파일 수량이 부족 합니다."_s + CrLf + CrLf;
        bool unsatisfied = false;
        for (const auto &item : items) {
            const bool satisfied = std::any_of(groups.begin(), groups.end(), [&](const Group &g) {
                return g.cover && SizeMatch::either(g.w, g.h, item.wsize, item.hsize, t) && g.count == item.PrintQty;
            });
            if (!satisfied)
                unsatisfied = true;
        }
        if (unsatisfied)
            text += u"일치하는 표지 사이즈가 없습니다."_s + CrLf + CrLf;
        if (!text.isEmpty()) {
            for (const auto &item : items) {
                text += u'[' + num(item.wsize) + u'x' + num(item.hsize) + u"]="_s + QString::number(item.PrintQty)
                    + CrLf + CrLf;
            }
            text += u"파일이 필요 합니다."_s;
            m_prompter.message(QString(), text);
            return false;
        }
    } else if (covers > 0) {
        // With no fixed cover items in the spec, any cover file refuses.
        m_prompter.message(QString(), u"[표지파일]이 필요없는 주문입니다."_s + CrLf + CrLf
                                          + u"[표지]라는 이름이 들어간 파일을 제외하고 주문 해 주세요."_s);
        return false;
    }

    // A spread is two pages, so 5 spreads and 2 single pages make 12.
    const int pages = spreads * 2 + singles;
    const int pageRow = m_state.find(T::Pages);
    if (mode == Mode::Intake) {
        if (pageRow >= 0) {
            OptionRow &row = m_state.rows[pageRow];
            // The first page choice whose number equals the count is selected; with none matching,
            // the value stays.
            for (const QString &v : row.Values) {
                if (CatalogMath::numberIn(v) == pages) {
                    row.Value = v;
                    break;
                }
            }
        }
        fixAlbumSpec();
        albumRule(Mode::Queue);  // its messages tell what is still missing; the photos stay
        return true;
    }
    // Queue mode needs the chosen page count to equal the counted pages exactly; without a page
    // row it refuses.
    if (pageRow >= 0 && CatalogMath::numberIn(m_state.rows[pageRow].Value) == pages)
        return true;
    m_prompter.message(QString(), u"선택된 페이지수와 사진갯수가 일치하지 않습니다."_s);
    return false;
}

QString OrderRules::duplicateNameRule(const QString &name)
{
    // Asks the stored procedure chkDuplUsername whether this user already ordered under the name,
    // passing the UID and the name (up to 250 characters). The answer comes back in RetDate, at
    // most 10 characters.
    DbCommand command(u"chkDuplUsername"_s);
    command.addInput(u"CustomerUID"_s, DbType::Int, 0, m_user.UID);
    command.addInput(u"UserMemo"_s, DbType::VarChar, 250, name);
    command.addOutput(u"RetDate"_s, DbType::VarChar, 10);
    m_catalog.db().call(command);
    const QVariant date = command.output(u"RetDate"_s);
    // An invalid output gives empty text, which checkQueue reads as no earlier order.
    return date.isValid() ? date.toString().trimmed() : QString();
}

bool OrderRules::checkQueue(OrderForm &form)
{
    const QString group = m_state.group.CategoryA;
    const bool print = m_state.isPrintGroup();
    const bool perFile = m_state.group.isPerFile();
    const bool setAlbum = CatalogGroups::isSetAlbum(group);
    const bool album = m_state.group.isAlbum() && !setAlbum;

    // an amount or due date the lab could not answer is not one to order at
    if (m_state.amountsUnknown()) {
        m_prompter.warning(QString(), u"가격 또는 출고예정일을 확인하지 못했습니다."_s + CrLf + CrLf
                                          + u"연결을 확인한 뒤 옵션을 다시 선택해 주세요."_s);
        return false;
    }
    // 1, 2: per-file sizes
    if (perFile && m_state.needsFiles) {
        // A size mismatch is let through when per-file mode is already on.
        if (!sizeMatchRule() && !m_state.perFileMode)
            return false;
        // The per-file rule runs only when the size is not the per-file choice and a file hint
        // exists.
        if (m_state.valueOf(T::Size) != T::PerFileOrder && !m_state.fileHint.isEmpty() && !perFileSizeRule(form))
            return false;
    }
    // 3, 4: every collected photo read again
    int progressive = 0, cmyk = 0;
    // Without an inspect callback no file is read, and both counts stay 0.
    if (inspect) {
        for (const PhotoFile &f : m_photos.files) {
            if (f.fullPath.isEmpty())
                continue;
            const PhotoCheck c = inspect(f.fullPath);
            progressive += c.progressive ? 1 : 0;
            cmyk += c.cmyk ? 1 : 0;
        }
    }
    // Progressive files are reported before CMYK ones.
    if (progressive >= 1) {
        m_prompter.message(QString(), u"JPEG저장옵션 포맷옵션이 [Progressive]로 저장된 파일이 "_s
                                          + QString::number(progressive) + u"개 있습니다."_s + CrLf + CrLf
                                          + u"Baseline(\"Standard\")으로 다시 저장후 주문 해 주세요."_s);
        return false;
    }
    if (cmyk >= 1) {
        m_prompter.message(QString(), u"CMYK컬러모드 파일이"_s + QString::number(cmyk) + u"개 있습니다."_s + CrLf + CrLf
                                          + u"RGB컬러모드로 변환후 주문 해 주세요."_s);
        return false;
    }
    // 5 to 7: amounts
    if (!m_state.group.NoneAmountOrder) {
        // An unshown total counts as zero. Two listed user ids may still order at zero.
        const qint64 amount = m_state.totalShown ? m_state.totalAmount : 0;
        if (amount == 0 && m_user.userId != u"rode주문"_s && m_user.userId != u"zavi주문"_s) {
            m_prompter.message(QString(), u"주문된 금액이 없습니다."_s + CrLf + CrLf + u"선택 내용을 확인 해 주세요."_s);
            return false;
        }
        if (print) {
            for (const PhotoRow &row : m_photos.rows) {
                // Any photo row, ticked or not, with a zero unit price refuses, naming its size.
                if (row.isPhoto() && CatalogMath::fromThousands(row.printUnitPrice) == 0) {
                    m_prompter.message(QString(), u'[' + row.sizeName + u"]단가가 없습니다."_s);
                    return false;
                }
            }
        }
        if (group == u"잉크젯출력앨범"_s) {
            const int method = m_state.find(T::PrintMethod);
            if (method >= 0 && m_state.rows[method].Amount.value_or(0) == 0) {
                m_prompter.warning(QString(), u"출력비 단가가 적용되지 않고 있습니다."_s + CrLf + CrLf
                                                  + u"관리자에게 문의 하세요."_s);
                return false;
            }
        }
    }
    // 8: every option chosen
    if (!print) {
        for (const OptionRow &row : m_state.rows) {
            if (row.Value.isEmpty()) {
                m_prompter.message(QString(), u'[' + row.Label + u"]이(가) 선택되지 않았습니다."_s);
                return false;
            }
        }
    }
    // 9 to 11: prints
    if (print) {
        bool anyPhoto = false;
        // Print groups with no photo row at all refuse without a message.
        for (const PhotoRow &row : m_photos.rows)
            anyPhoto = anyPhoto || row.isPhoto();
        if (!anyPhoto)
            return false;
        bool missing = false;
        for (PhotoRow &row : m_photos.rows) {
            if (!row.isPhoto() || !row.ticked)
                continue;
            // Each ticked row takes the selection's print type as its paper before the checks, and
            // the list is redrawn even when they fail.
            row.paper = m_state.printType;
            if (row.sizeName.isEmpty() || row.quantity == 0)
                missing = true;
        }
        if (photosChanged)
            photosChanged();
        if (missing) {
            m_prompter.warning(QString(), u"사이즈또는 수량이 입력되지 않았습니다."_s);
            return false;
        }
        for (const PhotoRow &row : m_photos.rows) {
            if (row.isPhoto() && row.ticked && row.sizeName == u"비규격"_s && (row.width == 0 || row.height == 0)) {
                m_prompter.warning(QString(), u"비규격 사이즈의 크기가 입력되지 않았습니다."_s);
                return false;
            }
        }
    }
    // 12, 13: photos chosen
    if (m_state.needsFiles) {
        // A blank list, or no rows of either kind, refuses. Set albums skip the tick check below
        // because they use album rows.
        if (m_photos.tag == PhotoRows::Tag::Blank || (m_photos.rows.isEmpty() && m_photos.albumRows.isEmpty())) {
            m_prompter.message(QString(), NoPhotos);
            return false;
        }
        if (!setAlbum) {
            bool ticked = false;
            for (const PhotoRow &row : m_photos.rows)
                ticked = ticked || (row.isPhoto() && row.ticked);
            if (!ticked) {
                m_prompter.message(QString(), NoPhotos);
                return false;
            }
        }
    }
    // 14 to 17: the group's own rules
    if (album && !albumRule(Mode::Queue))
        return false;
    if (setAlbum) {
        for (const AlbumRow &row : m_photos.albumRows) {
            if (row.separator)
                continue;
            const QList<std::pair<QString, QString>> choices = {
                {row.kind, u"종류가"_s},          {row.printMethod, u"출력방식이"_s},
                {row.coating, u"코팅이"_s},       {row.innerPaper, u"속지가"_s},
                {row.startDirection, u"시작방향이"_s}, {row.cut, u"절단유무가"_s}};
            // Only the first empty choice of the first incomplete album is reported.
            for (const auto &[value, kind] : choices) {
                if (value.isEmpty()) {
                    m_prompter.message(QString(), kind + u"선택되지 않았습니다."_s);
                    return false;
                }
            }
            if (row.size.contains(u"(오류)"_s)) {
                m_prompter.message(QString(), u"사이즈 오류 입니다."_s);
                return false;
            }
            if (row.volumes.isEmpty()) {
                m_prompter.message(QString(), u"권수가"_s + u"선택되지 않았습니다."_s);
                return false;
            }
        }
    }
    if (group == u"잉크젯(출력)"_s && !inkjetPrintRule(Mode::Queue))
        return false;
    if (print && !minimumSizeRule())
        return false;
    // 18, 19
    if (!resolutionMessages())
        return false;
    // 20 to 22: the customer name
    if (perFile && m_state.perFileMode) {
        // Per-file mode needs a name on each ticked photo, and it skips the form name and the
        // duplicate check.
        for (const PhotoRow &row : m_photos.rows) {
            if (row.isPhoto() && row.ticked && row.customerName.isEmpty()) {
                m_prompter.message(QString(), NoName);
                return false;
            }
        }
        return true;
    }
    if (form.customerName.isEmpty()) {
        m_prompter.message(QString(), NoName);
        // Asks the view to focus the name field.
        form.focusCustomerName = true;
        return false;
    }
    const QString date = duplicateNameRule(form.customerName);
    // An earlier order under the same name asks whether to continue; Cancel refuses.
    if (!date.isEmpty()
        && !m_prompter.okCancel(QString(), date + u"일 같은 고객명["_s + form.customerName + u"]으로 주문이 생성 되었습니다."_s
                                               + CrLf + CrLf + u"계속 진행 하시겠습니까?"_s))
        return false;
    return true;
}

bool OrderRules::checkIntake(OrderForm &form)
{
    const QString group = m_state.group.CategoryA;
    // The checks form one chain, so only the first failing one shows its message.
    bool pass = true;
    // These counts come from the photo list as it was taken in, not from reading the files again
    // as checkQueue does.
    if (m_photos.progressiveCount >= 1) {
        m_prompter.message(QString(), u"JPEG저장옵션 포맷옵션이 [Progressive]로 저장된 파일이 "_s
                                          + QString::number(m_photos.progressiveCount) + u"개 있습니다."_s + CrLf
                                          + CrLf + u"Baseline(\"Standard\")으로 다시 저장후 주문 해 주세요."_s);
        pass = false;
    } else if (m_photos.cmykCount >= 1) {
        m_prompter.message(QString(), u"CMYK컬러모드 파일이"_s + QString::number(m_photos.cmykCount)
                                          + u"개 있습니다."_s + CrLf + CrLf + u"RGB컬러모드로 변환후 주문 해 주세요."_s);
        pass = false;
    } else if (!resolutionMessages()) {
        pass = false;
    } else if (m_state.isPrintGroup()) {
        // Print groups refuse any free-size photo at intake, then check the minimum size.
        if (m_photos.freeSizeCount > 0) {
            m_prompter.message(QString(), u"비규격 사이즈는 주문할 수 없습니다."_s);
            pass = false;
        } else {
            pass = minimumSizeRule();
        }
    } else if (group == u"잉크젯(출력)"_s) {
        pass = inkjetPrintRule(Mode::Intake);
    } else if (m_state.group.isAlbum() && !CatalogGroups::isSetAlbum(group)) {
        pass = albumRule(Mode::Intake);
        // A Blank list after albumRule returns at once, skipping the redraw and repricing below.
        if (m_photos.tag == PhotoRows::Tag::Blank)
            return false;  // the user chose to start over: the list is empty
    } else if (CatalogGroups::isSetAlbum(group)) {
        pass = true;
    } else if (m_state.group.isPerFile() && m_state.perFileMode) {
        pass = perFileSizeRule(form);
    } else {
        pass = sizeMatchRule();
        if (pass)
            pass = perFileSizeRule(form);
    }
    // Every other path redraws the list and reprices the selection before returning the result.
    if (photosChanged)
        photosChanged();
    m_amounts.priceSelection();
    return pass;
}
