#pragma once

#include "core/SpreadsheetExport.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

// Printed pages as bands: a page header and a page footer on every page and, between them, the
// body's group headers, detail lines and group footers in the order the report made them.
// Geometry is in millimetres from the top-left corner inside the page margins, type in points.
// Nothing here needs a window: it draws with QPainter on any paged device (printer or PDF).
namespace report {

// The Korean face every printed page uses; installed with fonts-nanum.
inline constexpr char16_t kFontFamily[] = u"NanumGothic";

// A text box. Its text never leaves the box: a text too wide shrinks (or wraps, when it may) and
// is clipped at the box as a last resort.
struct Cell
{
    QRectF rect;
    QString text;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    qreal pointSize = 9;
    bool bold = false;
    bool wrap = false;       // may break into lines
    bool grow = false;       // with wrap: the band grows so that every line shows at full size
    bool frame = false;      // a thin box around the cell
    QColor background;       // none when invalid
    QColor colour = Qt::black;
    QString family;          // empty: kFontFamily
    int column = -1;         // column in the spreadsheet copy of the report; -1: not copied
};

struct Line
{
    QLineF line;
    qreal width = 0.2;       // mm
    QColor colour = Qt::black;
};

// A picture scaled to fit its box (keeping its proportions), with an optional frame.
struct Picture
{
    QRectF rect;
    QImage image;            // null: only the frame
    QColor frame;            // none when invalid
};

// A bar code drawn as bars; quiet zones are the caller's layout.
struct Bars
{
    QRectF rect;
    QList<QRectF> bars;      // in the symbol's own units
    QSizeF symbolSize;       // the symbol's own width and height
};

struct Band
{
    qreal height = 0;        // mm; grown cells may make it taller
    QList<Cell> cells;
    QList<Line> lines;
    QList<Picture> pictures;
    QList<Bars> barcodes;
    // anything else, drawn last in band millimetres (the painter maps mm to the device)
    std::function<void(QPainter &)> paint;
    QColor background;       // across the whole width
    bool pageBreakBefore = false;  // starts a new page unless the page is still empty
    QString context;         // handed to the page header of the page the band starts
};

struct PageInfo
{
    int page = 1;            // 1-based
    int pageCount = 1;
    QString context;         // of the first body band on the page
};

struct Report
{
    QString title;
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10};  // mm
    std::function<Band(const PageInfo &)> pageHeader;  // optional
    std::function<Band(const PageInfo &)> pageFooter;  // optional
    QList<Band> body;
    QStringList columnCaptions;  // header row of the spreadsheet copy

    QSizeF pageSizeMm() const;
    QSizeF contentSizeMm() const;  // inside the margins
};

struct PlacedBand
{
    int index = 0;           // into Report::body
    qreal top = 0;           // mm from the content top
    qreal height = 0;
};

struct Page
{
    QList<PlacedBand> bands;
    QString context;
};

// Lays the body out into pages, a few bands at a time so that a caller can stop a long report.
// Heights of growing cells are measured on `metrics` (the device the pages will be drawn on).
class Layout
{
public:
    Layout(const Report &report, const QPaintDevice *metrics = nullptr);

    // Places up to `count` more bands; true when every band is placed.
    bool layoutSome(int count);
    void layoutAll() { while (!layoutSome(1000)) {} }
    bool finished() const { return m_next >= m_report.body.size(); }

    const QList<Page> &pages() const { return m_pages; }
    const Report &report() const { return m_report; }

private:
    qreal bodyTop() const;
    qreal bodyBottom() const;

    const Report &m_report;
    const QPaintDevice *m_metrics;
    QList<Page> m_pages;
    qsizetype m_next = 0;
    qreal m_y = 0;
    qreal m_headerHeight = 0;
    qreal m_footerHeight = 0;
};

// The height a band needs: its own, or more when a growing cell wraps into more lines.
qreal bandHeight(const Band &band, const QPaintDevice *metrics);

// Sets the device to the report's page (size, orientation, no margins of its own).
void preparePagedDevice(QPagedPaintDevice &device, const Report &report);

// Draws the laid-out pages on a paged device whose page the report set (preparePagedDevice);
// stops after `lastPage` (1-based; 0: all).
void paintPages(QPagedPaintDevice &device, const Layout &layout, int lastPage = 0);

// Draws one band at `top` (mm inside the margins) with `painter` on a device of `dpi`.
void paintBand(QPainter &painter, const Report &report, const Band &band, qreal top, qreal height);

// Writes the report as a PDF file; false with a reason when the file cannot be written.
bool writePdf(const Layout &layout, const QString &path, QString *error = nullptr);

// The body as a table: the captions, then one row per band that has copied cells.
SpreadsheetExport::Table table(const Report &report);

// "1,234,567"; negative amounts keep their sign.
QString amountText(qint64 amount);

} // namespace report
