/*
 * Applies the photo list's user edits to the rows of PhotoRows and reprices through
 * AmountCalculator after each one. Every edit first checks that the row exists and is a photo row
 * (or, in the album layout, a non-separator album row). It then changes that row and calls the
 * pricing that fits the open group. The header text toggles between its two labels on each click.
 */
#include "order/PhotoListEdits.h"

#include "catalog/AmountCalculator.h"
#include "catalog/CatalogTypes.h"
#include "catalog/PhotoRows.h"
#include "catalog/SelectionState.h"
#include "order/PhotoSizing.h"

using namespace Qt::StringLiterals;

namespace {
const QString FreeSize = u"비규격"_s;
}

PhotoListEdits::PhotoListEdits(SelectionState &state, PhotoRows &photos, AmountCalculator &amounts,
                               const QList<PrintSpec> &printSpecs)
    : m_state(state), m_photos(photos), m_amounts(amounts), m_printSpecs(printSpecs)
{
}

void PhotoListEdits::price(int row)
{
    // A print group reprices the edited row, a per-file group prices that row, and any other group
    // prices its options as a whole.
    if (m_state.isPrintGroup())
        m_amounts.recalcPrintAmounts(row);
    else if (m_state.group.isPerFile())
        m_amounts.pricePerFile(row);
    else
        m_amounts.priceOptions();
}

bool PhotoListEdits::setTicked(int row, bool ticked)
{
    if (searching || row < 0 || row >= m_photos.rows.size() || !m_photos.rows[row].isPhoto())
        return false;
    PhotoRow &r = m_photos.rows[row];
    r.ticked = ticked;
    // Unticking zeroes the quantity, ticking a row at zero gives it 1, and a ticked row keeps its
    // count.
    if (!ticked)
        r.quantity = 0;
    else if (r.quantity == 0)
        r.quantity = 1;
    price(row);
    return true;
}

void PhotoListEdits::headerClicked()
{
    // "선택" on the button means tick all, and the label turns to "취소" so the next click unticks
    // all; quantities are left as they are.
    const bool tick = m_headerText == u"선택"_s;
    m_headerText = tick ? u"취소"_s : u"선택"_s;
    for (PhotoRow &r : m_photos.rows) {
        if (r.isPhoto())
            r.ticked = tick;
    }
    m_amounts.recalcPrintAmounts(-1);
}

void PhotoListEdits::setQuantity(int row, int quantity)
{
    if (row < 0 || row >= m_photos.rows.size() || !m_photos.rows[row].isPhoto())
        return;
    PhotoRow &r = m_photos.rows[row];
    // The tick follows the clamped quantity: 0 unticks, and 150000 becomes 99999 and ticks.
    r.quantity = qBound(0, quantity, 99999);
    r.ticked = r.quantity != 0;
    m_amounts.recalcPrintAmounts(row);
}

QString PhotoListEdits::sizeOfDimensions(double width, double height) const
{
    for (const PrintSpec &spec : m_printSpecs) {
        if (spec.NonespecSize)
            continue;
        // the lab keeps sizes in single precision
        const float w = spec.Wsize, h = spec.HSize, typedW = float(width), typedH = float(height);
        // The first spec in list order wins; typed 7 by 5 matches a spec of 5 by 7.
        if ((w == typedW && h == typedH) || (w == typedH && h == typedW))
            return spec.SpecName;
    }
    return {};
}

void PhotoListEdits::setDimensions(int row, double width, double height)
{
    if (row < 0 || row >= m_photos.rows.size() || !m_photos.rows[row].isPhoto())
        return;
    PhotoRow &r = m_photos.rows[row];
    r.width = width;
    r.height = height;
    const QString size = sizeOfDimensions(width, height);
    r.sizeName = size.isEmpty() ? FreeSize : size;
    m_amounts.recalcPrintAmounts(row);
}

void PhotoListEdits::dropDownClosed(int row, const QString &column, const QString &value)
{
    if (m_photos.layout == PhotoRows::Layout::Album) {
        if (row < 0 || row >= m_photos.albumRows.size() || m_photos.albumRows[row].separator)
            return;
        AlbumRow &a = m_photos.albumRows[row];
        // An unknown column changes nothing, but the album rows are still repriced.
        if (column == u"종류"_s) a.kind = value;
        else if (column == u"출력방식"_s) a.printMethod = value;
        else if (column == u"코팅"_s) a.coating = value;
        else if (column == u"속지"_s) a.innerPaper = value;
        else if (column == u"시작방향"_s) a.startDirection = value;
        else if (column == u"절단유무"_s) a.cut = value;
        else if (column == u"권수"_s) a.volumes = value;
        // A print method change runs assignAlbumPaper over the whole photo set before pricing.
        if (column == u"출력방식"_s)
            assignAlbumPaper(m_photos);
        m_amounts.priceAlbumRows();
        return;
    }
    if (row < 0 || row >= m_photos.rows.size() || !m_photos.rows[row].isPhoto())
        return;
    PhotoRow &r = m_photos.rows[row];
    if (column == u"사이즈"_s) {
        r.sizeName = value;
        // Choosing "비규격" opens width and height for typing and zeroes them until they are typed;
        // any other size locks them and keeps the old values.
        if (value == FreeSize) {
            r.dimensionsEditable = true;
            r.width = 0;
            r.height = 0;
        } else {
            r.dimensionsEditable = false;
        }
    } else if (column == u"코팅"_s) {
        r.coating = value;
    } else if (column == u"수정"_s) {
        r.edit = value;
    } else {
        // Other columns change nothing and skip pricing.
        return;
    }
    m_amounts.recalcPrintAmounts(row);
}
