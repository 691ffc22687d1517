// Thumbnails: the photo fitted and centred in the square, from a scaled decode.
#include "transmit/ThumbnailMaker.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A uniform red photo, so that every pixel inside the drawn area is red and every pixel of the
// padding is white.
QString writePhoto(const QTemporaryDir &dir, const QString &name, QSize size, const char *format = "jpeg")
{
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(QColor(200, 0, 0));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(photo.save(path, format));
    return path;
}

bool isRed(QRgb p)
{
    return qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60;
}

bool isWhite(QRgb p)
{
    return qRed(p) > 245 && qGreen(p) < 256 && qGreen(p) > 245 && qBlue(p) > 245;
}

}  // namespace

TEST(ThumbnailMaker, APhotoIsFittedCentredAndDecodedScaled)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString big = writePhoto(dir, u"big.JPG"_s, {4000, 2000});
    // A whole decode of 4000 x 2000 needs 32 MB; allow 1 MB, which only a scaled decode fits in.
    const int limit = QImageReader::allocationLimit();
    // The limit is in megabytes: a whole decode of 4000 x 2000 at four bytes a pixel is 32 MB, so
    // it fails, while a decode scaled toward 198 pixels stays well under 1 MB.
    QImageReader::setAllocationLimit(1);
    EXPECT_TRUE(QImageReader(big).read().isNull());   // the limit bites a whole decode
    ThumbnailMaker::Thumbnail t;
    // The limit is process-wide, so it applies on the worker thread too; it is restored only after
    // join, so the worker never sees the old value.
    std::thread worker([&] { t = ThumbnailMaker::make(big); });   // as the upload makes them
    worker.join();
    QImageReader::setAllocationLimit(limit);

    ASSERT_TRUE(t.drawn);
    // The scale is 198 / 4000, so 4000 x 2000 becomes 198 x 99, placed at y = (198 - 99) / 2 = 49;
    // rows 49 to 147 are red and the rest is white.
    EXPECT_EQ(t.image.size(), QSize(198, 198));
    // 198 x 99 placed at (0, 49): white above and below, red inside
    EXPECT_TRUE(isWhite(t.image.pixel(99, 10)));
    EXPECT_TRUE(isWhite(t.image.pixel(99, 48)));
    EXPECT_TRUE(isRed(t.image.pixel(99, 50)));
    EXPECT_TRUE(isRed(t.image.pixel(0, 99)));
    EXPECT_TRUE(isRed(t.image.pixel(197, 146)));
    EXPECT_TRUE(isWhite(t.image.pixel(99, 149)));
}

TEST(ThumbnailMaker, ASmallPhotoKeepsItsSizeAndOtherFilesAreNotDrawn)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A photo smaller than the square is not enlarged: 100 x 50 is centred at ((198 - 100) / 2,
    // (198 - 50) / 2) = (49, 74) and ends at (148, 123).
    const auto small = ThumbnailMaker::make(writePhoto(dir, u"small.jpeg"_s, {100, 50}));
    ASSERT_TRUE(small.drawn);
    // at (49, 74) to (148, 123)
    EXPECT_TRUE(isWhite(small.image.pixel(47, 99)));
    EXPECT_TRUE(isRed(small.image.pixel(51, 99)));
    EXPECT_TRUE(isRed(small.image.pixel(146, 76)));
    EXPECT_TRUE(isWhite(small.image.pixel(150, 99)));
    EXPECT_TRUE(isWhite(small.image.pixel(99, 72)));
    EXPECT_TRUE(isWhite(small.image.pixel(99, 126)));

    EXPECT_EQ(ThumbnailMaker::fittedSize({198, 198}), QSize(198, 198));
    // Here the height is the bound: 1000 * 198 / 3000 = 66 wide by 198 high.
    EXPECT_EQ(ThumbnailMaker::fittedSize({1000, 3000}), QSize(66, 198));

    // A PNG is not drawn even though it decodes; its thumbnail is the blank white square.
    const auto png = ThumbnailMaker::make(writePhoto(dir, u"photo.png"_s, {300, 300}, "png"));
    EXPECT_FALSE(png.drawn);
    EXPECT_TRUE(isWhite(png.image.pixel(99, 99)));
    QFile broken(dir.filePath(u"broken.jpg"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a photo");
    broken.close();
    // A .jpg name with no image data behind it is also left undrawn.
    EXPECT_FALSE(ThumbnailMaker::make(broken.fileName()).drawn);
}

TEST(ThumbnailMaker, ThumbnailsAreSavedAsJpegWhateverTheName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto t = ThumbnailMaker::make(writePhoto(dir, u"a.jpg"_s, {640, 480}));
    const QString out = dir.filePath(u"kivo_x.jpg"_s);
    // The thumbnail is written as JPEG, and the reader below detects the format from the file's
    // content rather than its name.
    ASSERT_TRUE(ThumbnailMaker::save(t.image, out));
    QImageReader reader(out);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(198, 198));
}
