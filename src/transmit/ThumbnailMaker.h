#pragma once

#include <QColor>
#include <QImage>
#include <QString>

// The 198 x 198 JPEG thumbnail of a photo, sent beside each file of an order. The photo is
// decoded already scaled down (JPEG's DCT scaling), never whole, so it runs in a few
// milliseconds and little memory on any thread.
class ThumbnailMaker
{
public:
    static constexpr int Side = 198;   // a 202-pixel box less its two-pixel border on each side

    struct Thumbnail
    {
        QImage image;        // Side x Side, the background where the photo does not cover it
        bool drawn = false;  // false for files that are not JPEG and for unreadable photos
    };

    // The photo fitted inside the square keeping its proportions (a smaller photo keeps its size)
    // and centred. Only files ending in "JPG" or "JPEG" (any case) are drawn.
    static Thumbnail make(const QString &photoPath, const QColor &background = Qt::white);

    // Writes the thumbnail as JPEG with the encoder's default quality; false when it cannot.
    static bool save(const QImage &thumbnail, const QString &path);

    // The size a photo of `size` takes in the square.
    static QSize fittedSize(const QSize &size);
};
