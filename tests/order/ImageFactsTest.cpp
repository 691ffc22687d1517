/*
 * Checks how readImageFacts and inspectImage take pixel size, colour kind, CMYK and progressive
 * counts, and resolution with its source from JPEG markers. Built files are read through a table
 * of cases, each read from memory and again from a file so both paths agree. Broken, truncated and
 * randomly damaged inputs must give either all-zero facts or facts within range. The dpi rounding,
 * number text and resolution text helpers are checked last. Inputs come from JpegFixtures: files
 * encoded by Qt with their APP segments replaced, or header-only files.
 */
#include "JpegFixtures.h"

#include "order/ImageFacts.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace jpegfix;

namespace {

// A real JPEG from Qt with its own APP0/APP1 taken out, so each case adds exactly its own.
QByteArray plainRgb()
{
    // Encoded only once, since the static is kept. APP0 (0xE0) and APP1 (0xE1) are both stripped,
    // so only the segments a case adds carry a resolution.
    static const QByteArray bytes = without(without(encode(QImage::Format_RGB32, 64, 48), 0xE0), 0xE1);
    return bytes;
}

// Each segment is inserted right after SOI, so walking the list backwards leaves them in list
// order: {jfif, exif} gives SOI, jfif, exif.
QByteArray plus(const QByteArray &base, const QList<QByteArray> &segs)
{
    QByteArray b = base;
    for (auto it = segs.crbegin(); it != segs.crend(); ++it)
        b = insertedFirst(b, *it);
    return b;
}

// One expected outcome: the colour-kind text, the CMYK and progressive counts (0 or 1 for one
// file), the "WxH(dpi)" text, and which marker the dpi came from.
struct FactsCase
{
    const char *name;
    std::function<QByteArray()> bytes;
    int width;
    int height;
    const char *colour;
    int cmyk;
    int progressive;
    const char *resolution;
    ImageFacts::ResolutionSource source;
};

using Src = ImageFacts::ResolutionSource;

// headerOnly adds a 300 dpi JFIF segment by default, hence 300 from Jfif in the header-only rows.
// JFIF unit 2 is dots per cm: 118 * 2.54 = 299.72, which rounds up to 300, and 100 gives 254. Unit
// 0 is aspect only, so EXIF is used. EXIF unit 2 is inch, 3 is cm, a missing unit counts as inch,
// and unit 1 or a zero denominator gives no dpi. SOF2, 6, 10 and 14 count as progressive.
const FactsCase factsCases[] = {
    {"jfif_300_dpi", [] { return plus(plainRgb(), {jfifSegment(1, 300, 300)}); }, 64, 48, "RGB", 0, 0, "64x48(300)", Src::Jfif},
    {"jfif_118_dots_per_cm_is_299_72_then_300", [] { return plus(plainRgb(), {jfifSegment(2, 118, 118)}); }, 64, 48, "RGB", 0, 0, "64x48(300)", Src::Jfif},
    {"jfif_100_dots_per_cm", [] { return plus(plainRgb(), {jfifSegment(2, 100, 100)}); }, 64, 48, "RGB", 0, 0, "64x48(254)", Src::Jfif},
    {"jfif_aspect_only_takes_exif", [] { return plus(plainRgb(), {jfifSegment(0, 1, 1), exifSegment(300, 1, 2)}); }, 64, 48, "RGB", 0, 0, "64x48(300)", Src::Exif},
    {"jfif_density_wins_over_exif", [] { return plus(plainRgb(), {jfifSegment(1, 72, 72), exifSegment(300, 1, 2)}); }, 64, 48, "RGB", 0, 0, "64x48(72)", Src::Jfif},
    {"exif_only_300_4", [] { return plus(plainRgb(), {exifSegment(3004, 10, 2)}); }, 64, 48, "RGB", 0, 0, "64x48(300.4)", Src::Exif},
    {"exif_only_299_7_is_300", [] { return plus(plainRgb(), {exifSegment(2997, 10, 2)}); }, 64, 48, "RGB", 0, 0, "64x48(300)", Src::Exif},
    {"exif_199_5_is_200", [] { return plus(plainRgb(), {exifSegment(1995, 10, 2)}); }, 64, 48, "RGB", 0, 0, "64x48(200)", Src::Exif},
    {"exif_249_is_250", [] { return plus(plainRgb(), {exifSegment(249, 1, 2)}); }, 64, 48, "RGB", 0, 0, "64x48(250)", Src::Exif},
    {"exif_big_endian", [] { return plus(plainRgb(), {exifSegment(350, 1, 2, true)}); }, 64, 48, "RGB", 0, 0, "64x48(350)", Src::Exif},
    {"exif_dots_per_cm", [] { return plus(plainRgb(), {exifSegment(118, 1, 3)}); }, 64, 48, "RGB", 0, 0, "64x48(300)", Src::Exif},
    {"exif_without_unit_is_inch", [] { return plus(plainRgb(), {exifSegment(240, 1, -1)}); }, 64, 48, "RGB", 0, 0, "64x48(240)", Src::Exif},
    {"exif_no_absolute_unit", [] { return plus(plainRgb(), {exifSegment(300, 1, 1)}); }, 64, 48, "RGB", 0, 0, "64x48(0)", Src::None},
    {"exif_zero_denominator", [] { return plus(plainRgb(), {exifSegment(300, 0, 2)}); }, 64, 48, "RGB", 0, 0, "64x48(0)", Src::None},
    {"no_resolution_at_all", [] { return plainRgb(); }, 64, 48, "RGB", 0, 0, "64x48(0)", Src::None},
    {"grey_from_qt", [] { return plus(without(encode(QImage::Format_Grayscale8, 40, 30), 0xE0), {jfifSegment(1, 300, 300)}); }, 40, 30, "Gray", 0, 0, "40x30(300)", Src::Jfif},
    {"cmyk_adobe", [] { return plus(headerOnly(40, 30, 4, 0xC0, 0, 0), {exifSegment(300, 1, 2)}); }, 40, 30, "CMYK", 1, 0, "40x30(300)", Src::Exif},
    {"ycck_adobe", [] { return headerOnly(40, 30, 4, 0xC0, 300, 2); }, 40, 30, "CMYK", 1, 0, "40x30(300)", Src::Jfif},
    {"progressive_from_qt", [] { return plus(without(encode(QImage::Format_RGB32, 64, 48, true), 0xE0), {jfifSegment(1, 300, 300)}); }, 64, 48, "RGB", 0, 1, "64x48(300)", Src::Jfif},
    {"sof2", [] { return withFrameMarker(plus(plainRgb(), {jfifSegment(1, 300, 300)}), 0xC2); }, 64, 48, "RGB", 0, 1, "64x48(300)", Src::Jfif},
    {"sof6", [] { return headerOnly(64, 48, 3, 0xC6); }, 64, 48, "RGB", 0, 1, "64x48(300)", Src::Jfif},
    {"sof10", [] { return headerOnly(64, 48, 3, 0xCA); }, 64, 48, "RGB", 0, 1, "64x48(300)", Src::Jfif},
    {"sof14", [] { return headerOnly(64, 48, 3, 0xCE); }, 64, 48, "RGB", 0, 1, "64x48(300)", Src::Jfif},
    {"sof1_extended_is_not_progressive", [] { return headerOnly(64, 48, 3, 0xC1); }, 64, 48, "RGB", 0, 0, "64x48(300)", Src::Jfif},
    {"twenty_four_megapixels", [] { return headerOnly(6000, 4000); }, 6000, 4000, "RGB", 0, 0, "6000x4000(300)", Src::Jfif},
    {"largest_frame", [] { return headerOnly(65535, 65535); }, 65535, 65535, "RGB", 0, 0, "65535x65535(300)", Src::Jfif},
    {"fill_bytes_before_markers", [] {
         QByteArray b = headerOnly(64, 48);
         b.insert(2, QByteArray(5, char(0xFF)));   // FF fill before the first marker's FF
         return b;
     }, 64, 48, "RGB", 0, 0, "64x48(300)", Src::Jfif},
    {"headers_past_the_first_64_kb", [] {
         // Three 60000-byte APP2 segments push the frame header past 180000 bytes, so the file
         // reader has to look well beyond its first window.
         QByteArray b = headerOnly(64, 48);
         for (int i = 0; i < 3; ++i)
             b = insertedFirst(b, segment(0xE2, QByteArray(60000, 'x')));
         return b;
     }, 64, 48, "RGB", 0, 0, "64x48(300)", Src::Jfif},
};

class FactsTable : public ::testing::TestWithParam<FactsCase> {};

} // namespace

TEST_P(FactsTable, readFromTheMarkers)
{
    const FactsCase &c = GetParam();
    // The bytes are built once per case, so the memory and file reads see the same input.
    const QByteArray bytes = c.bytes();
    const ImageFacts f = readImageFacts(bytes);
    EXPECT_TRUE(f.valid());
    EXPECT_EQ(f.pixelWidth, c.width);
    EXPECT_EQ(f.pixelHeight, c.height);
    EXPECT_EQ(f.colourKind, QString::fromLatin1(c.colour));
    EXPECT_EQ(f.cmykCount, c.cmyk);
    EXPECT_EQ(f.progressiveCount, c.progressive);
    EXPECT_EQ(f.resolutionText(), QString::fromLatin1(c.resolution));
    EXPECT_EQ(f.resolutionSource, c.source);

    // the same from the file, which is read through a small window
    QTemporaryDir dir;
    const QString path = dir.filePath(u"photo.jpg"_s);
    ASSERT_TRUE(write(path, bytes));
    // Only the resolution text, colour kind and progressive count are compared for the file read.
    const ImageFacts fromFile = inspectImage(path);
    EXPECT_EQ(fromFile.resolutionText(), f.resolutionText());
    EXPECT_EQ(fromFile.colourKind, f.colourKind);
    EXPECT_EQ(fromFile.progressiveCount, f.progressiveCount);
}

// Case names become test names, which is why they use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Jpeg, FactsTable, ::testing::ValuesIn(factsCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ImageFacts, filesThatAreNoReadableJpegGiveZeroFacts)
{
    const QByteArray good = headerOnly(64, 48);
    QByteArray zeroLength = good;
    // Bytes 4 and 5 are the length of the JFIF segment that headerOnly puts right after SOI.
    // Lengths 0 and 1 are below the two bytes the length field itself takes.
    zeroLength[4] = 0;   // APP0 length 0
    zeroLength[5] = 0;
    QByteArray lengthOne = good;
    lengthOne[4] = 0;
    lengthOne[5] = 1;
    QByteArray pastTheEnd = good;
    pastTheEnd[4] = char(0xFF);   // APP0 claims 65 KB
    QByteArray zeroWidth = headerOnly(0, 48);
    // Two components is neither grey, RGB nor CMYK.
    QByteArray twoComponents = headerOnly(64, 48, 2);
    // The file is cut at the scan header and ends with EOI, so a frame header is present but no
    // scan follows.
    QByteArray noScan = good.left(good.indexOf("\xFF\xDA")) + QByteArray("\xFF\xD9", 2);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage(8, 8, QImage::Format_RGB32).save(&buffer, "PNG");
    }
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"one byte", QByteArray(1, char(0xFF))},
        {"soi only", QByteArray("\xFF\xD8", 2)},
        {"text", "just some text, not a photo"},
        {"png", png},
        {"segment length 0", zeroLength},
        {"segment length 1", lengthOne},
        {"segment past the end", pastTheEnd},
        {"zero width", zeroWidth},
        {"two components", twoComponents},
        {"frame without a scan", noScan},
        {"all FF", QByteArray(200000, char(0xFF))},
        {"soi then garbage", QByteArray("\xFF\xD8", 2) + QByteArray(200000, 'a')},
    };
    QTemporaryDir dir;
    // Every case must be refused both from memory and from a file, with all facts zero and the
    // text "0x0(0)".
    for (const auto &c : cases) {
        const ImageFacts f = readImageFacts(c.bytes);
        EXPECT_FALSE(f.valid()) << c.name;
        const QString path = dir.filePath(QString::fromLatin1(c.name) + u".jpg"_s);
        ASSERT_TRUE(write(path, c.bytes));
        EXPECT_FALSE(inspectImage(path).valid()) << c.name;
        EXPECT_EQ(f.pixelWidth, 0) << c.name;
        EXPECT_EQ(f.dpi, 0) << c.name;
        EXPECT_EQ(f.cmykCount, 0) << c.name;
        EXPECT_EQ(f.resolutionText(), u"0x0(0)"_s) << c.name;
    }
}

TEST(ImageFacts, everyTruncationBeforeTheScanGivesZeroFactsAndAfterItTheWholeFacts)
{
    // Both JFIF and EXIF are present, so the facts depend on several segments before the scan.
    const QByteArray whole = plus(plainRgb(), {jfifSegment(1, 300, 300), exifSegment(3004, 10, 2)});
    const ImageFacts full = readImageFacts(whole);
    ASSERT_TRUE(full.valid());
    const QList<Segment> segs = segments(whole);
    ASSERT_EQ(segs.last().marker, 0xDA);
    // The end of the SOS segment. Facts need nothing after it, not even scan data or EOI.
    const qsizetype scanHeaderEnd = segs.last().offset + segs.last().size;
    // Steps one byte at a time up to 16 bytes past the scan header, then 97 at a time through the
    // scan data to keep the loop short.
    for (qsizetype n = 0; n <= whole.size(); n += (n < scanHeaderEnd + 16 ? 1 : 97)) {
        const ImageFacts f = readImageFacts(whole.left(n));
        if (n < scanHeaderEnd) {
            ASSERT_FALSE(f.valid()) << n;
            ASSERT_EQ(f.resolutionText(), u"0x0(0)"_s) << n;
        } else {
            ASSERT_EQ(f.resolutionText(), full.resolutionText()) << n;
        }
    }
}

TEST(ImageFacts, aTruncatedProgressiveFileIsStillCountedProgressive)
{
    const QByteArray b = headerOnly(64, 48, 3, 0xC2);
    // Cut before the scan header: the file is invalid, yet the progressive count is already 1 once
    // the SOF2 frame header has been read.
    const ImageFacts f = readImageFacts(b.left(b.indexOf("\xFF\xDA")));
    EXPECT_FALSE(f.valid());
    EXPECT_EQ(f.progressiveCount, 1);
}

TEST(ImageFacts, damagedHeadersNeverCrashNorGiveImpossibleFacts)
{
    const QByteArray base = plus(plainRgb(), {jfifSegment(1, 300, 300), exifSegment(3004, 10, 2, true)});
    const qsizetype headerEnd = segments(base).last().offset + segments(base).last().size;
    // A fixed seed makes every run damage the same bytes.
    QRandomGenerator rng(20180903);
    for (int i = 0; i < 4000; ++i) {
        QByteArray b = base;
        // One to four random bytes are changed within the headers, and one case in four is also
        // truncated at a random length.
        const int changes = 1 + int(rng.bounded(4));
        for (int k = 0; k < changes; ++k)
            b[qsizetype(rng.bounded(quint32(headerEnd)))] = char(rng.bounded(256));
        if (rng.bounded(4) == 0)
            b.truncate(qsizetype(rng.bounded(quint32(b.size()))));
        const ImageFacts f = readImageFacts(b);
        // A damaged file either gives sizes from 1 to 65535 and a non-negative dpi, or zero width.
        if (f.valid()) {
            ASSERT_GT(f.pixelWidth, 0);
            ASSERT_LE(f.pixelWidth, 65535);
            ASSERT_GT(f.pixelHeight, 0);
            ASSERT_LE(f.pixelHeight, 65535);
            ASSERT_GE(f.dpi, 0);
        } else {
            ASSERT_EQ(f.pixelWidth, 0);
        }
    }
}

TEST(ImageFacts, pathsThatAreNoFiles)
{
    QTemporaryDir dir;
    // A missing file, a folder, an empty file and a named pipe are all invalid.
    EXPECT_FALSE(inspectImage(dir.filePath(u"missing.jpg"_s)).valid());
    EXPECT_FALSE(inspectImage(dir.path()).valid());
    const QString empty = dir.filePath(u"empty.jpg"_s);
    ASSERT_TRUE(write(empty, {}));
    EXPECT_FALSE(inspectImage(empty).valid());
    // a pipe named like a photo: opening it for reading would wait for a writer forever
    const QString pipe = dir.filePath(u"pipe.jpg"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(inspectImage(pipe).valid());
}

TEST(ImageFacts, dpiAdjustment)
{
    const struct
    {
        double in;
        double out;
    } cases[] = {{198.99, 198.99}, {199, 200}, {199.99, 200}, {200, 200}, {248.5, 248.5}, {249.2, 250},
                 {298.9, 298.9}, {299, 300}, {299.7, 300}, {300.4, 300.4}, {0, 0}, {72, 72}};
    // Values from 199 up to 200, 249 up to 250 and 299 up to 300 become the round number. Anything
    // else is kept, as 198.99, 248.5 and 300.4 show.
    for (const auto &c : cases)
        EXPECT_EQ(adjustDpi(c.in), c.out) << c.in;
}

TEST(ImageFacts, numberTextIsTheShortestSinglePrecisionTextInFixedNotation)
{
    const struct
    {
        double value;
        const char *text;
    } cases[] = {{300, "300"},         {300.4, "300.4"},     {299.72, "299.72"}, {0.1, "0.1"},
                 {0, "0"},             {3000, "3000"},       {65535, "65535"},   {1e7, "10000000"},
                 {254.0 / 3, "84.666664"}, {1.0 / 0.0, "0"}};
    // Printed as the shortest text of the single-precision value, never in exponent form: 254/3
    // gives "84.666664" and 1e7 gives "10000000". Infinity gives "0".
    for (const auto &c : cases)
        EXPECT_EQ(numberText(c.value), QString::fromLatin1(c.text)) << c.value;
    EXPECT_EQ(resolutionText(3000, 2000, 300), u"3000x2000(300)"_s);
}

TEST(ImageFacts, resolutionTextReadsBack)
{
    // A resolution text splits into width, height and dpi.
    const ResolutionParts p = parseResolutionText(u"3000x2000(300.4)"_s);
    EXPECT_TRUE(p.ok);
    EXPECT_EQ(p.width, 3000);
    EXPECT_EQ(p.height, 2000);
    EXPECT_FLOAT_EQ(p.dpi, 300.4);
    // A text without the "WxH" part, or without numbers, fails to parse, and its dpi reads as 0.
    EXPECT_FALSE(parseResolutionText(u"300"_s).ok);
    EXPECT_FALSE(parseResolutionText(u"x(3)"_s).ok);
    EXPECT_FALSE(parseResolutionText(u""_s).ok);
    EXPECT_FLOAT_EQ(dpiOfResolutionText(u"64x48(299.5)"_s), 299.5);
    EXPECT_EQ(dpiOfResolutionText(u"300"_s), 0);
    EXPECT_EQ(dpiOfResolutionText(u"()"_s), 0);
}
