/*
 * A white drop target that paints a tray-and-arrow picture above centred hint text and reports
 * local files or folders dropped on it. An empty hint shows the drop prompt, the kPerFile marker
 * shows its single line, and any other hint is shown line by line between a fixed heading and
 * fixed notes with two marked examples. lines() feeds both the accessible description and
 * paintEvent. Drags carrying no local path are refused.
 */
#include "ui/DropHintWidget.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

const QString kPerFile = u"<파일별 주문생성>"_s;
const QString kDropHere = u"여기에 파일 또는 폴더를 끌어다 놓으세요."_s;
const QString kPerFileText = u"파일별 주문생성은 개별파일이름이 [고객명]으로 설정 됩니다."_s;
const QString kSizesText = u"주문에 필요한 파일 사이즈와 수량입니다."_s;
const QStringList kDigitsText = {u"파일명에 숫자는 반드시 자릿수를 통일해 주세요."_s,
                                 u"자릿수가 다르면 출력이 섞여서 나오게 됩니다."_s,
                                 u"(파일명에 코멘트가 필요한 경우는 반드시 숫자뒤에 써주세요.)"_s};
const QString kGoodExample = u"ex) 001.JPG 002.JPG 003.JPG ... 010.JPG (   )"_s;
const QString kBadExample = u"      1.JPG 2.JPG 3.JPG ... 10.JPG (   )"_s;

} // namespace

// Null mime data or data without URLs gives an empty list, and URLs that are not local files are
// skipped.
QStringList droppedPaths(const QMimeData *mime)
{
    QStringList out;
    if (!mime || !mime->hasUrls())
        return out;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile())
            out << url.toLocalFile();
    }
    return out;
}

DropHintWidget::DropHintWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"photoDropHint"_s);
    setAccessibleName(u"사진 목록"_s);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // Setting an empty hint here fills the accessible description before any real hint arrives.
    setHint({});
}

void DropHintWidget::setHint(const QString &hint)
{
    m_hint = hint;
    setAccessibleDescription(lines().join(u'\n'));
    update();
}

QStringList DropHintWidget::lines() const
{
    if (m_hint.isEmpty())
        return {kDropHere};
    if (m_hint == kPerFile)
        return {kPerFileText};
    QStringList out{kSizesText};
    QString hint = m_hint;
    // Both CRLF and LF breaks are accepted, and trailing breaks are cut so no blank last line
    // shows; "A\r\nB\r\n" gives the lines A and B, while empty lines inside the hint stay.
    hint.replace(u"\r\n"_s, u"\n"_s);
    while (hint.endsWith(u'\n'))
        hint.chop(1);
    out << hint.split(u'\n');
    // The list always ends with five fixed lines, three notes and two examples, which paintEvent
    // relies on to find the hint lines.
    out << kDigitsText << kGoodExample << kBadExample;
    return out;
}

// Every coordinate is a fraction of the size, so the drawing scales; the pen is w/40 wide but
// never under 2 pixels.
QPixmap DropHintWidget::dropPicture(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    // the box: a tray seen from the front, open at the top
    QPainterPath box;
    box.moveTo(w * 0.12, h * 0.52);
    box.lineTo(w * 0.30, h * 0.52);
    box.lineTo(w * 0.36, h * 0.64);
    box.lineTo(w * 0.64, h * 0.64);
    box.lineTo(w * 0.70, h * 0.52);
    box.lineTo(w * 0.88, h * 0.52);
    box.lineTo(w * 0.88, h * 0.90);
    box.lineTo(w * 0.12, h * 0.90);
    box.closeSubpath();
    p.setPen(QPen(QColor(120, 120, 120), qMax(2.0, w / 40)));
    p.setBrush(QColor(225, 232, 240));
    p.drawPath(box);
    // the arrow going in
    QPainterPath arrow;
    arrow.moveTo(w * 0.44, h * 0.08);
    arrow.lineTo(w * 0.56, h * 0.08);
    arrow.lineTo(w * 0.56, h * 0.34);
    arrow.lineTo(w * 0.66, h * 0.34);
    arrow.lineTo(w * 0.50, h * 0.54);
    arrow.lineTo(w * 0.34, h * 0.34);
    arrow.lineTo(w * 0.44, h * 0.34);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 78, 152));
    p.drawPath(arrow);
    return pm;
}

void DropHintWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect area = rect().adjusted(8, 8, -8, -8);
    const QFontMetrics fm(font());
    const int line = fm.lineSpacing();
    const QStringList texts = lines();
    // One extra line is reserved beyond the text lines; wrapped texts can still take more height
    // than this estimate.
    const int textHeight = line * int(texts.size() + 1);
    // the picture takes what the text leaves, scaled to fit
    const int side = qBound(0, qMin(area.width(), area.height() - textHeight), 160);
    int y = area.top() + qMax(0, (area.height() - textHeight - side) / 2);
    if (side > 24) {
        p.drawPixmap(area.left() + (area.width() - side) / 2, y, dropPicture(QSize(side, side)));
        y += side + line / 2;
    }

    // Each draw moves y down by the text's wrapped height, so texts stack, and returns the bounds
    // that the example marks are placed in.
    const auto draw = [&](const QString &text, const QColor &colour, bool wrap) {
        p.setPen(colour);
        const int flags = Qt::AlignHCenter | Qt::AlignTop | (wrap ? Qt::TextWordWrap : 0);
        const QRect bounds = p.boundingRect(QRect(area.left(), y, area.width(), area.bottom() - y), flags, text);
        p.drawText(QRect(area.left(), y, area.width(), bounds.height()), flags, text);
        y += bounds.height();
        return bounds;
    };
    if (m_hint.isEmpty()) {
        draw(kDropHere, QColor(140, 140, 140), false);
        return;
    }
    if (m_hint == kPerFile) {
        draw(kPerFileText, QColor(100, 100, 100), true);
        return;
    }
    draw(kSizesText, QColor(100, 100, 100), true);
    // Index 0 is the heading and the last five entries are the fixed notes and examples, so this
    // loop covers exactly the hint's own lines.
    for (int i = 1; i < texts.size() - 5; ++i)
        draw(texts[i], QColor(0, 78, 152), true);
    for (const QString &t : kDigitsText)
        draw(t, Qt::red, true);
    // the examples, with a blue circle or a red cross in their parentheses
    const auto example = [&](const QString &text, const QString &mark, const QColor &markColour) {
        const QRect bounds = draw(text, Qt::black, false);
        // The mark is centred over the three characters before the last ')', the spaces inside "(
        // )", measured with the widget's font.
        const int close = int(text.lastIndexOf(u')'));
        const int left = bounds.left() + fm.horizontalAdvance(text.left(close - 3));
        const int width = fm.horizontalAdvance(text.mid(close - 3, 3));
        p.setPen(markColour);
        p.drawText(QRect(left, bounds.top(), width, bounds.height()), Qt::AlignCenter, mark);
    };
    example(kGoodExample, u"Ο"_s, Qt::blue);
    example(kBadExample, u"Χ"_s, Qt::red);
}

void DropHintWidget::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepting only drags with at least one local path makes Qt show a refusal cursor otherwise;
    // dragMoveEvent repeats the test because Qt asks again as the drag moves.
    if (!droppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void DropHintWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedPaths(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void DropHintWidget::dropEvent(QDropEvent *event)
{
    // Only local paths are passed on, folders included; a drop without any is left unaccepted.
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    emit pathsDropped(paths);
}
