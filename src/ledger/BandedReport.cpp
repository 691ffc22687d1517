/*
 * Lays out report bands into pages and paints them on a paged device. It also copies the body into
 * a spreadsheet table. Heights are measured in millimetres on a 1200 dpi image unless a device is
 * given. Layout fixes the header and footer heights once, then stacks the body bands page by page.
 * Pages must be laid out before paintPages draws them, and preparePagedDevice must set the
 * device's page first. paintPages rebuilds the header and footer for each page with that page's
 * PageInfo, and paintBand maps each band's millimetres to device pixels.
 */
#include "ledger/BandedReport.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QLocale>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace report {

namespace {

constexpr qreal kMmPerInch = 25.4;
constexpr qreal kPadding = 0.6;        // mm between a cell's edge and its text
constexpr qreal kSmallestPoint = 4.0;  // text shrinks no further; then it is cut at the cell
constexpr qreal kShrinkStep = 0.5;

// Layout is measured at the resolution the PDF writer draws with, whatever the final device.
const QPaintDevice *measuringDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        // This is 1200 / 0.0254, about 47244 dots per metre, which gives the image a logical
        // resolution of 1200 dpi.
        const int dotsPerMetre = int(1200 / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        return image;
    }();
    return &device;
}

QFont cellFont(const Cell &cell, qreal pointSize)
{
    QFont font(cell.family.isEmpty() ? QString::fromUtf16(kFontFamily) : cell.family);
    font.setPointSizeF(pointSize);
    font.setBold(cell.bold);
    font.setKerning(false);
    return font;
}

int textFlags(const Cell &cell)
{
    return int(cell.align) | (cell.wrap ? Qt::TextWordWrap : 0);
}

qreal pixelsPerMm(const QPaintDevice *device)
{
    // At 1200 dpi this is about 47.24 pixels per millimetre.
    return device->logicalDpiX() / kMmPerInch;
}

QRectF innerRect(const QRectF &rect)
{
    // The padding never takes more than a quarter of the cell, and only half of it is used above
    // and below. A 10 × 4 mm cell keeps a 8.8 × 3.4 mm text box, while a 2 × 1 mm cell gets a pad
    // of only 0.25 mm.
    const qreal pad = std::min({kPadding, rect.width() / 4, rect.height() / 4});
    return rect.adjusted(pad, pad / 2, -pad, -pad / 2);
}

struct FittedText
{
    QFont font;
    QString text;
};

// The largest size up to the cell's own at which the text fits the box (wrapped when it may);
// at the smallest size a text still too wide is cut short with an ellipsis.
FittedText fitText(const Cell &cell, const QRectF &boxPx, const QPaintDevice *device)
{
    const int flags = textFlags(cell);
    // The box's width with a huge height, so boundingRect reports the full height that the wrapped
    // text needs.
    const QRectF room(0, 0, boxPx.width(), 1e7);
    // Sizes are tried from the cell's own size down in 0.5 pt steps. A 9 pt cell tries 9, 8.5 and
    // so on down to 4, which is eleven sizes. A cell set below 4 pt skips the loop and is drawn at
    // 4 pt.
    for (qreal size = cell.pointSize; size >= kSmallestPoint; size -= kShrinkStep) {
        const QFont font = cellFont(cell, size);
        const QRectF need = QFontMetricsF(font, device).boundingRect(room, flags, cell.text);
        // A half-pixel tolerance, so that rounding in the measurement does not force a smaller
        // size.
        if (need.width() <= boxPx.width() + 0.5 && need.height() <= boxPx.height() + 0.5)
            return {font, cell.text};
    }
    const QFont font = cellFont(cell, kSmallestPoint);
    // Multi-line text is left whole at the smallest size; the clip set in drawCell cuts it at the
    // cell's edge.
    if (cell.wrap || cell.text.contains(u'\n'))
        return {font, cell.text};
    return {font, QFontMetricsF(font, device).elidedText(cell.text, Qt::ElideRight, boxPx.width())};
}

QRectF toDevice(const QRectF &mm, const QPointF &origin, qreal k)
{
    return QRectF((origin.x() + mm.x()) * k, (origin.y() + mm.y()) * k, mm.width() * k, mm.height() * k);
}

void drawCell(QPainter &painter, const Cell &cell, const QRectF &rectPx, qreal k)
{
    if (cell.background.isValid())
        painter.fillRect(rectPx, cell.background);
    if (cell.frame) {
        painter.setPen(QPen(Qt::black, 0.2 * k));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rectPx);
    }
    if (cell.text.isEmpty())
        return;
    // The pixel rectangle goes back to millimetres because the padding in innerRect is in
    // millimetres.
    const QRectF box = innerRect(QRectF(rectPx.topLeft() / k, rectPx.size() / k));
    const QRectF boxPx(box.topLeft() * k, box.size() * k);
    const FittedText fitted = fitText(cell, boxPx, painter.device());
    painter.save();
    // The clip is the whole cell, not the padded box, so text may use the padding before it is
    // cut.
    painter.setClipRect(rectPx, Qt::IntersectClip);
    painter.setFont(fitted.font);
    painter.setPen(cell.colour);
    painter.drawText(boxPx, textFlags(cell), fitted.text);
    painter.restore();
}

void drawPicture(QPainter &painter, const Picture &picture, const QRectF &rectPx, qreal k)
{
    if (!picture.image.isNull()) {
        // For example, a 400 × 200 image in a 100 × 100 box is scaled to 100 × 50 and moved down
        // by 25 to centre it.
        QSizeF size = picture.image.size();
        size.scale(rectPx.size(), Qt::KeepAspectRatio);
        const QRectF target(rectPx.x() + (rectPx.width() - size.width()) / 2,
                            rectPx.y() + (rectPx.height() - size.height()) / 2, size.width(), size.height());
        painter.drawImage(target, picture.image);
    }
    if (picture.frame.isValid()) {
        painter.setPen(QPen(picture.frame, 0.3 * k));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rectPx);
    }
}

void drawBars(QPainter &painter, const Bars &code, const QRectF &rectPx)
{
    // A symbol with no size, as code128 returns on failure, draws nothing and never divides by
    // zero.
    if (code.symbolSize.isEmpty())
        return;
    // The x and y scales are set apart, so the symbol fills its box even when the box's
    // proportions differ from the symbol's.
    const qreal sx = rectPx.width() / code.symbolSize.width();
    const qreal sy = rectPx.height() / code.symbolSize.height();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const QRectF &bar : code.bars)
        painter.drawRect(QRectF(rectPx.x() + bar.x() * sx, rectPx.y() + bar.y() * sy, bar.width() * sx,
                                bar.height() * sy));
}

// The paper's top-left corner in the device's coordinates, in mm (a printer may draw from its
// printable area).
QPointF paperOrigin(const QPagedPaintDevice &device)
{
    const QRectF paint = device.pageLayout().paintRect(QPageLayout::Millimeter);
    // Since preparePagedDevice sets zero margins, a PDF page gives (0, 0) here. A device whose
    // paint area starts inside the paper moves the drawing back to the paper's corner.
    return -paint.topLeft();
}

} // namespace

QSizeF Report::pageSizeMm() const
{
    const QSizeF size = pageSize.size(QPageSize::Millimeter);
    // A4 is 210 × 297 mm, or 297 × 210 mm in landscape; the default margins of 10 mm leave 190 ×
    // 277 mm in portrait.
    return orientation == QPageLayout::Landscape ? size.transposed() : size;
}

QSizeF Report::contentSizeMm() const
{
    const QSizeF page = pageSizeMm();
    return {page.width() - margins.left() - margins.right(), page.height() - margins.top() - margins.bottom()};
}

qreal bandHeight(const Band &band, const QPaintDevice *metrics)
{
    const QPaintDevice *device = metrics ? metrics : measuringDevice();
    const qreal k = pixelsPerMm(device);
    qreal height = band.height;
    for (const Cell &cell : band.cells) {
        // Only cells that both grow and wrap, and have text, can make a band taller. They are
        // measured at their full point size, so they never need to shrink.
        if (!cell.grow || !cell.wrap || cell.text.isEmpty())
            continue;
        const QRectF box = innerRect(cell.rect);
        const QRectF need = QFontMetricsF(cellFont(cell, cell.pointSize), device)
                                .boundingRect(QRectF(0, 0, box.width() * k, 1e7), textFlags(cell), cell.text);
        // The vertical padding is added back to the text's height. For a cell with its top at 2 mm
        // and a height of 5 mm, the box is 3.8 mm tall. Text needing 9 mm gives a cell 10.2 mm
        // tall, and a band height of at least 12.2 mm.
        const qreal cellHeight = need.height() / k + (cell.rect.height() - box.height());
        height = std::max(height, cell.rect.top() + cellHeight);
    }
    return height;
}

Layout::Layout(const Report &report, const QPaintDevice *metrics)
    : m_report(report)
    , m_metrics(metrics)
{
    // The header and footer are measured once, built from a default PageInfo (page 1 of 1, no
    // context); every page reserves these heights.
    const PageInfo probe;
    if (report.pageHeader)
        m_headerHeight = bandHeight(report.pageHeader(probe), metrics);
    if (report.pageFooter)
        m_footerHeight = bandHeight(report.pageFooter(probe), metrics);
    // The layout starts with one empty page, so m_pages.last() always exists.
    m_pages.append(Page{});
    m_y = 0;
}

qreal Layout::bodyTop() const
{
    return m_headerHeight;
}

qreal Layout::bodyBottom() const
{
    return m_report.contentSizeMm().height() - m_footerHeight;
}

bool Layout::layoutSome(int count)
{
    const qsizetype total = m_report.body.size();
    for (int placed = 0; placed < count && m_next < total; ++placed, ++m_next) {
        const Band &band = m_report.body.at(m_next);
        const qreal height = bandHeight(band, m_metrics);
        Page *page = &m_pages.last();
        const bool empty = page->bands.isEmpty();
        // A band always goes on an empty page, even one taller than the body or marked
        // pageBreakBefore, so no page is left blank. The 0.01 mm allowance absorbs rounding.
        if (!empty && (band.pageBreakBefore || bodyTop() + m_y + height > bodyBottom() + 0.01)) {
            m_pages.append(Page{});
            page = &m_pages.last();
            m_y = 0;
        }
        if (page->bands.isEmpty())
            page->context = band.context;
        // The top is measured from the content top, below the page header's reserved height.
        page->bands.append({int(m_next), bodyTop() + m_y, height});
        m_y += height;
    }
    return finished();
}

void preparePagedDevice(QPagedPaintDevice &device, const Report &report)
{
    device.setPageLayout(QPageLayout(report.pageSize, report.orientation, QMarginsF(0, 0, 0, 0)));
}

void paintBand(QPainter &painter, const Report &report, const Band &band, qreal top, qreal height)
{
    const QPaintDevice *device = painter.device();
    const qreal k = pixelsPerMm(device);
    const auto *paged = dynamic_cast<const QPagedPaintDevice *>(device);
    // The origin is in millimetres on the paper: the paper corner, then the margins, then the
    // band's top.
    const QPointF origin = (paged ? paperOrigin(*paged) : QPointF())
        + QPointF(report.margins.left(), report.margins.top() + top);
    const qreal width = report.contentSizeMm().width();
    if (band.background.isValid())
        painter.fillRect(toDevice(QRectF(0, 0, width, height), origin, k), band.background);
    for (const Picture &picture : band.pictures)
        drawPicture(painter, picture, toDevice(picture.rect, origin, k), k);
    for (const Cell &cell : band.cells) {
        QRectF rect = cell.rect;
        if (cell.grow)  // a grown band gives its growing cells the room
            rect.setBottom(std::max(rect.bottom(), height));
        drawCell(painter, cell, toDevice(rect, origin, k), k);
    }
    for (const Line &line : band.lines) {
        painter.setPen(QPen(line.colour, line.width * k));
        painter.drawLine(QLineF((origin + line.line.p1()) * k, (origin + line.line.p2()) * k));
    }
    for (const Bars &code : band.barcodes)
        drawBars(painter, code, toDevice(code.rect, origin, k));
    if (band.paint) {
        painter.save();
        // The painter is mapped so that the band's callback draws in millimetres from the band's
        // origin.
        painter.translate(origin * k);
        painter.scale(k, k);
        band.paint(painter);
        painter.restore();
    }
}

void paintPages(QPagedPaintDevice &device, const Layout &layout, int lastPage)
{
    const Report &report = layout.report();
    QPainter painter;
    if (!painter.begin(&device))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QList<Page> &pages = layout.pages();
    const int count = int(pages.size());
    // When lastPage limits the drawing, each page still reports the full page count to its header
    // and footer.
    const int last = lastPage > 0 ? std::min(lastPage, count) : count;
    for (int i = 0; i < last; ++i) {
        if (i > 0)
            device.newPage();
        const Page &page = pages.at(i);
        const PageInfo info{i + 1, count, page.context};
        if (report.pageHeader) {
            const Band header = report.pageHeader(info);
            // Headers and footers are measured here on the default 1200 dpi image, not on the
            // layout's device.
            paintBand(painter, report, header, 0, bandHeight(header, nullptr));
        }
        for (const PlacedBand &placed : page.bands)
            paintBand(painter, report, report.body.at(placed.index), placed.top, placed.height);
        if (report.pageFooter) {
            const Band footer = report.pageFooter(info);
            const qreal height = bandHeight(footer, nullptr);
            // The footer sits at the foot of the content area, by its own height measured here.
            paintBand(painter, report, footer, report.contentSizeMm().height() - height, height);
        }
    }
    painter.end();
}

bool writePdf(const Layout &layout, const QString &path, QString *error)
{
    QPdfWriter writer(path);
    writer.setTitle(layout.report().title);
    writer.setCreator(u"Quillaro"_s);
    preparePagedDevice(writer, layout.report());
    paintPages(writer, layout);
    const QFileInfo written(path);
    // Success is judged by the file on disk after painting: it must exist and must not be empty.
    if (!written.exists() || written.size() == 0) {
        if (error)
            *error = u"PDF 파일을 만들 수 없습니다: "_s + path;
        return false;
    }
    return true;
}

SpreadsheetExport::Table table(const Report &report)
{
    // The width is the larger of the caption count and the highest copied column plus one. The
    // header is padded with empty captions to that width.
    int width = int(report.columnCaptions.size());
    for (const Band &band : report.body)
        for (const Cell &cell : band.cells)
            width = std::max(width, cell.column + 1);
    SpreadsheetExport::Table out;
    QStringList header = report.columnCaptions;
    while (header.size() < width)
        header.append(QString());
    out.headerRows.append(header);
    for (const Band &band : report.body) {
        QStringList row(width);
        bool any = false;
        for (const Cell &cell : band.cells) {
            if (cell.column < 0)
                continue;
            QString &slot = row[cell.column];
            // Cells copied to the same column are joined with a space: "A" and "B" give "A B".
            slot = slot.isEmpty() ? cell.text.trimmed() : slot + u' ' + cell.text.trimmed();
            any = true;
        }
        if (any)
            out.rows.append(row);
    }
    return out;
}

QString amountText(qint64 amount)
{
    // The locale is fixed, so the grouping does not follow the system's locale.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(amount);
}

} // namespace report
