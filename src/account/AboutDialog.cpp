/*
 * Shows the about box: a modal dialog filled edge to edge by one ScrollingText widget that carries
 * the product name, version and description upward in a loop. text() builds that string from the
 * version constants, and the same string is also handed to accessibility as the widget's
 * description, because the painted lines are not exposed as text.
 */
#include "account/AboutDialog.h"

#include "core/AppVersion.h"
#include "ui/WindowHelpers.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Lines of text moving upwards, starting again from the bottom once they have left.
class ScrollingText : public QWidget
{
public:
    ScrollingText(const QString &text, QWidget *parent)
        : QWidget(parent), m_text(text)
    {
        setObjectName(u"aboutText"_s);
        setMinimumSize(320, 180);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(16, 40, 80));
        setPalette(p);
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            // Each 40 ms tick moves the text one pixel up, about 25 pixels a second.
            ++m_offset;
            update();
        });
        timer->start(40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(Qt::white);
        // Measured against a very tall rectangle so that the full height of the wrapped text is
        // known.
        const QRect bounds = p.boundingRect(QRect(0, 0, width(), 10000), Qt::AlignHCenter | Qt::TextWordWrap, m_text);
        // At offset 0 the text sits just below the bottom edge, and it has fully left once its top
        // reaches -bounds.height(). With height 180 and text 120 high, the cycle is 300, so offset
        // 310 gives top 170 and the text starts over.
        const int cycle = height() + bounds.height();
        const int top = height() - (m_offset % cycle);
        p.drawText(QRect(0, top, width(), bounds.height()), Qt::AlignHCenter | Qt::TextWordWrap, m_text);
    }

private:
    QString m_text;
    int m_offset = 0;
};

} // namespace

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"AboutDialog"_s);
    setWindowTitle(u"About "_s + QString::fromUtf16(AppVersion::ProductName));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scrolling = new ScrollingText(text(), this);
    scrolling->setAccessibleName(QString::fromUtf16(AppVersion::DisplayName));
    scrolling->setAccessibleDescription(text());
    layout->addWidget(scrolling);
    resize(360, 220);
    centreWindow(this, 1);
}

QString AboutDialog::text()
{
    return QString::fromUtf16(AppVersion::DisplayName) + u"\nVer "_s + QString::fromUtf16(AppVersion::Text)
        + u"\n\n사진 현상소 거래처 전용 주문 프로그램\n\n사진 폴더 선택, 상품 선택,\n주문 전송과 결제,\n"
          u"작업 및 배송 상황 조회"_s;
}
