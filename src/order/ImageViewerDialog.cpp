/*
 * Shows one order photo at a time above a thumbnail strip. Choosing a thumbnail calls show(),
 * which asks ScaledImageLoader for a copy scaled to the picture area and applies it only if it is
 * still the photo most recently chosen.
 */
#include "order/ImageViewerDialog.h"

#include "ui/ScaledImageLoader.h"
#include "ui/ThumbnailStrip.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ImageViewerDialog::ImageViewerDialog(const QString &titleLine, const QStringList &files, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"imageViewer"_s);
    setWindowTitle(u"이미지 보기"_s);
    resize(900, 700);
    auto *layout = new QVBoxLayout(this);
    m_title = new QLabel(titleLine, this);
    m_title->setObjectName(u"imageViewerTitle"_s);
    m_title->setTextFormat(Qt::PlainText);
    layout->addWidget(m_title);
    m_picture = new QLabel(this);
    m_picture->setObjectName(u"imageViewerPicture"_s);
    m_picture->setAccessibleName(u"선택한 사진"_s);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(400, 300);
    // With an Ignored size policy, a large pixmap does not push the dialog to grow.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(m_picture, 1);
    m_strip = new ThumbnailStrip(this);
    m_strip->setAccessibleName(u"주문 사진"_s);
    layout->addWidget(m_strip);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(u"닫기"_s);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_strip, &ThumbnailStrip::fileChosen, this, [this](const QString &path) { show(path); });
    m_strip->setFiles(files);
    if (!files.isEmpty())
        m_strip->setCurrentIndex(m_strip->model()->index(0, 0));
    m_strip->setFocus();
}

void ImageViewerDialog::show(const QString &path)
{
    m_shown = path;
    m_picture->setText(u"…"_s);
    // Before the dialog is laid out the label can be smaller than its minimum, so the box is
    // raised to at least 400x300; for example, a 0x0 label still asks for 400x300.
    const QSize box = m_picture->size().expandedTo(QSize(400, 300));
    ScaledImageLoader::load(this, path, box, [this, path](const QImage &image) {
        // If photo A is chosen and then B, A's late result finds m_shown equal to B and is
        // dropped.
        if (path != m_shown)
            return;
        // A picture that cannot be loaded shows its path as text instead.
        if (image.isNull())
            m_picture->setText(path);
        else
            m_picture->setPixmap(QPixmap::fromImage(image));
    });
}
