/*
 * Makes a square thumbnail. fittedSize works out the scaled size from the image header, make
 * decodes the JPEG straight at that size and centres it on a square filled with the background,
 * and save writes the result as JPEG.
 */
#include "transmit/ThumbnailMaker.h"

#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

QSize ThumbnailMaker::fittedSize(const QSize &size)
{
    // An empty or unreadable header size gives an invalid QSize, which make treats as no photo.
    if (size.width() <= 0 || size.height() <= 0)
        return {};
    if (size.width() <= Side && size.height() <= Side)
        return size;
    // Example: 396 x 100 gives a scale of 0.5 and a size of 198 x 50; after rounding, clamping
    // keeps each side between 1 and Side.
    const double scale = std::min(double(Side) / size.width(), double(Side) / size.height());
    return {std::clamp(int(std::lround(size.width() * scale)), 1, Side),
            std::clamp(int(std::lround(size.height() * scale)), 1, Side)};
}

ThumbnailMaker::Thumbnail ThumbnailMaker::make(const QString &photoPath, const QColor &background)
{
    Thumbnail out;
    out.image = QImage(Side, Side, QImage::Format_RGB32);
    out.image.fill(background);
    // Checked before the file is opened, so any other file costs only the fill.
    if (!photoPath.endsWith(u"JPG"_s, Qt::CaseInsensitive) && !photoPath.endsWith(u"JPEG"_s, Qt::CaseInsensitive))
        return out;

    QImageReader reader(photoPath);
    reader.setAutoTransform(false);   // the file as the lab receives it
    const QSize fitted = fittedSize(reader.size());   // from the header, nothing decoded yet
    if (!fitted.isValid())
        return out;
    reader.setScaledSize(fitted);
    const QImage photo = reader.read();
    if (photo.isNull())
        return out;

    QPainter painter(&out.image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 198 x 50 photo lands at (0, 74).
    const QRect target((Side - fitted.width()) / 2, (Side - fitted.height()) / 2, fitted.width(), fitted.height());
    painter.drawImage(target, photo);
    painter.end();
    out.drawn = true;
    return out;
}

bool ThumbnailMaker::save(const QImage &thumbnail, const QString &path)
{
    QImageWriter writer(path, "jpeg");
    return writer.write(thumbnail);
}
