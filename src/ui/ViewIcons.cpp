/*
 * Draws the view icons in code rather than loading image files. Each glyph is painted with plain
 * shapes in a 32 x 32 coordinate box. render scales that box to the requested pixel size on a
 * transparent pixmap. icon builds a QIcon from four such renderings per index, keeps it in a
 * process-wide cache, and returns an empty icon for indexes outside the table.
 */
#include "ui/ViewIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <initializer_list>

namespace ViewIcons {

namespace {

// Shared colours, so the glyphs look alike at every size.
const QColor kBlue(32, 112, 192);
const QColor kDarkBlue(24, 64, 120);
const QColor kOrange(232, 136, 32);
const QColor kGreen(48, 152, 72);
const QColor kRed(200, 48, 48);
const QColor kPaper(252, 252, 248);
const QColor kGrey(96, 104, 112);

// Leaves the grey pen and paper brush set on the painter; callers that draw afterwards set their
// own.
void sheet(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(kGrey, 1.5));
    p.setBrush(kPaper);
    p.drawRoundedRect(r, 1.5, 1.5);
}

// Draws count horizontal lines starting at top, step apart. For example, Order's call draws lines
// at y = 9, 14 and 19.
void lines(QPainter &p, qreal left, qreal right, qreal top, int count, qreal step)
{
    p.setPen(QPen(kGrey, 1.5));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

// The path through the points, left open.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    // The first point is the start; each later point adds a straight segment.
    QPainterPath path;
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    return path;
}

// The path through the points, back to the first.
QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path = polyline(points);
    // Closing the subpath joins the last point back to the first, so the outline is stroked all
    // the way round and the shape can be filled.
    path.closeSubpath();
    return path;
}

// Every glyph is drawn in a 32 x 32 box.
void draw(QPainter &p, int index)
{
    // Indexes with no case draw nothing, which leaves the pixmap fully transparent.
    switch (index) {
    case Order: {  // an order sheet with a plus
        sheet(p, QRectF(5, 3, 19, 25));
        lines(p, 9, 20, 9, 3, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        // The badge's centre is (23, 23). The plus arms run 3.5 units either side of it, so they
        // stay well inside the 7-unit radius.
        p.drawEllipse(QRectF(16, 16, 14, 14));
        p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(23, 19.5), QPointF(23, 26.5));
        p.drawLine(QPointF(19.5, 23), QPointF(26.5, 23));
        break;
    }
    case Status: {  // a delivery truck
        p.setPen(QPen(kDarkBlue, 1.5));
        p.setBrush(kBlue);
        p.drawRect(QRectF(2, 8, 18, 14));
        p.setBrush(kOrange);
        // The cab starts at the body's right edge, x = 20, and slopes down from (26, 12) to (30,
        // 17).
        const QPainterPath cab = polygon({{20, 12}, {26, 12}, {30, 17}, {30, 22}, {20, 22}});
        p.drawPath(cab);
        p.setBrush(kGrey);
        p.drawEllipse(QRectF(5, 19, 7, 7));
        p.drawEllipse(QRectF(21, 19, 7, 7));
        break;
    }
    case Transactions: {  // a ledger book
        p.setPen(QPen(kDarkBlue, 1.5));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(5, 3, 22, 26), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(9, 7, 15, 18));
        lines(p, 11, 22, 11, 3, 4.5);
        break;
    }
    case Points: {  // a coin marked P
        p.setPen(QPen(QColor(176, 120, 16), 1.5));
        p.setBrush(QColor(248, 200, 64));
        p.drawEllipse(QRectF(3, 3, 26, 26));
        // The inner ring is an unfilled-looking second circle that uses the same brush, so only
        // its outline shows over the coin.
        p.drawEllipse(QRectF(7, 7, 18, 18));
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(15);
        p.setFont(font);
        p.setPen(QColor(140, 90, 8));
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("P"));
        break;
    }
    case Reports: {  // a printer
        // The paper going in is drawn before the printer body so the body covers its lower part.
        // The printed sheet at y = 19 is drawn after, so it lies over the body.
        sheet(p, QRectF(9, 2, 14, 10));
        p.setPen(QPen(kGrey, 1.5));
        p.setBrush(QColor(200, 204, 210));
        p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
        sheet(p, QRectF(8, 19, 16, 10));
        lines(p, 11, 21, 23, 2, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(kGreen);
        p.drawEllipse(QRectF(24, 14, 3, 3));
        break;
    }
    case Download: {  // an arrow into a tray
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        // The shaft is 8 wide (x 12 to 20). The head widens to x 6 to 26 and ends at the tip (16,
        // 23), inside the tray.
        const QPainterPath arrow = polygon({{12, 3}, {20, 3}, {20, 13}, {26, 13}, {16, 23}, {6, 13}, {12, 13}});
        p.drawPath(arrow);
        p.setPen(QPen(kGrey, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Left open, so the tray has no top edge.
        const QPainterPath tray = polyline({{4, 21}, {4, 28}, {28, 28}, {28, 21}});
        p.drawPath(tray);
        break;
    }
    case Payment: {  // a payment card
        p.setPen(QPen(kDarkBlue, 1.5));
        p.setBrush(kGreen);
        p.drawRoundedRect(QRectF(2, 7, 28, 19), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(kDarkBlue);
        // The stripe is inset 0.75 on each side, half of the 1.5 outline pen. It therefore ends at
        // the inner edge of the card's border instead of covering it.
        p.drawRect(QRectF(2.75, 11, 26.5, 4));
        p.setBrush(QColor(248, 208, 96));
        p.drawRoundedRect(QRectF(6, 18, 7, 5), 1, 1);
        break;
    }
    case Notice: {  // a loudspeaker
        p.setPen(QPen(kDarkBlue, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(kOrange);
        const QPainterPath horn = polygon({{4, 12}, {10, 12}, {20, 5}, {20, 27}, {10, 20}, {4, 20}});
        p.drawPath(horn);
        p.setBrush(Qt::NoBrush);
        // QPainter measures arcs in sixteenths of a degree. Each arc starts at -60 degrees and
        // spans 120, which gives two sound waves opening to the right of the horn.
        p.drawArc(QRectF(18, 10, 8, 12), -60 * 16, 120 * 16);
        p.drawArc(QRectF(18, 6, 12, 20), -60 * 16, 120 * 16);
        break;
    }
    case Company: {  // a building
        p.setPen(QPen(kDarkBlue, 1.5));
        p.setBrush(QColor(150, 180, 214));
        p.drawRect(QRectF(6, 4, 20, 25));
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col)
                p.drawRect(QRectF(9 + col * 5.5, 7 + row * 5, 3, 3));
        p.setBrush(kDarkBlue);
        p.drawRect(QRectF(13.5, 24, 5, 5));
        break;
    }
    case Password: {  // a key
        p.setPen(QPen(QColor(150, 100, 10), 1.5));
        p.setBrush(QColor(240, 190, 60));
        p.drawEllipse(QRectF(3, 5, 13, 13));
        const QPainterPath shaft =
            polygon({{14, 14}, {28, 26}, {26, 29}, {23, 26.5}, {21, 28.5}, {19, 26.5}, {21, 24.5}, {12, 17}});
        p.drawPath(shaft);
        p.setBrush(kPaper);
        p.drawEllipse(QRectF(6, 8, 4, 4));
        break;
    }
    case Exit: {  // a door with an arrow out
        p.setPen(QPen(kGrey, 1.5));
        p.setBrush(QColor(176, 120, 72));
        p.drawRect(QRectF(4, 3, 15, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(248, 208, 96));
        p.drawEllipse(QRectF(14, 15, 3, 3));
        p.setBrush(kRed);
        // The arrow starts inside the door and its tip is at x = 31, so it sticks out past the
        // door's right edge at 19.
        const QPainterPath arrow = polygon({{16, 13}, {23, 13}, {23, 8}, {31, 16}, {23, 24}, {23, 19}, {16, 19}});
        p.drawPath(arrow);
        break;
    }
    case Settings: {  // a gear
        QPainterPath gear;
        const QPointF c(16, 16);
        // Sixteen steps of 22.5 degrees alternate between radius 14 (a tooth) and radius 10.5 (a
        // gap), giving 8 teeth. Each step adds two corners 11.25 degrees either side of its angle,
        // so the outline has 32 corners with flat tooth tops.
        for (int i = 0; i < 16; ++i) {
            const double a = i * M_PI / 8.0;
            const double r = (i % 2 == 0) ? 14.0 : 10.5;
            const double a0 = a - M_PI / 16.0, a1 = a + M_PI / 16.0;
            const QPointF p0 = c + QPointF(r * std::cos(a0), r * std::sin(a0));
            const QPointF p1 = c + QPointF(r * std::cos(a1), r * std::sin(a1));
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
        }
        gear.closeSubpath();
        QPainterPath hole;
        hole.addEllipse(c, 4.5, 4.5);
        p.setPen(QPen(kDarkBlue, 1.5));
        p.setBrush(QColor(150, 160, 176));
        // Subtracting the hole from the path leaves the centre transparent instead of painting it
        // over.
        p.drawPath(gear.subtracted(hole));
        break;
    }
    default:
        break;
    }
}

QPixmap render(int index, int size)
{
    // For size 48 the scale is 1.5, so the 32-unit glyph fills the whole pixmap.
    QPixmap pixmap(size, size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size / 32.0, size / 32.0);
    draw(p, index);
    return pixmap;
}

} // namespace

QIcon icon(int index)
{
    // Out-of-range indexes return an empty icon, and nothing for them is stored in the cache.
    if (index < Order || index > Settings)
        return {};
    // Built on first request and kept for the rest of the process, so each glyph is painted only
    // once per size.
    static QHash<int, QIcon> cache;
    auto it = cache.find(index);
    if (it == cache.end()) {
        QIcon made;
        // Four sizes are stored so that QIcon can choose the closest one instead of scaling a
        // single image.
        for (int size : {16, 24, 32, 48})
            made.addPixmap(render(index, size));
        it = cache.insert(index, made);
    }
    return *it;
}

} // namespace ViewIcons
