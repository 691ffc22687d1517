#pragma once
// JPEG files made at test time: real ones encoded by Qt, then their marker segments rewritten
// (densities, EXIF, frame markers), and header-only ones built by hand for sizes and colour
// layouts Qt does not write. Facts are read from the markers only, so header-only files are
// as good as real ones for them.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QList>
#include <QString>

namespace jpegfix {

inline void put16(QByteArray &b, int v)
{
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

inline QByteArray segment(int marker, const QByteArray &body)
{
    QByteArray s;
    s.append(char(0xFF));
    s.append(char(marker));
    put16(s, int(body.size()) + 2);
    s.append(body);
    return s;
}

// A picture encoded by Qt (baseline unless `progressive`); content is a gradient so the file
// has real scan data.
inline QByteArray encode(QImage::Format format, int width, int height, bool progressive = false)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x + y) * 3) & 0xFF));
    if (format != QImage::Format_RGB32)
        image = image.convertToFormat(format);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

struct Segment
{
    int marker = 0;
    qsizetype offset = 0;   // of the FF
    qsizetype size = 0;     // FF, marker, length and body
};

// The segments from the first after SOI up to and including SOS.
inline QList<Segment> segments(const QByteArray &b)
{
    QList<Segment> out;
    qsizetype pos = 2;
    while (pos + 4 <= b.size() && uchar(b[pos]) == 0xFF) {
        const int marker = uchar(b[pos + 1]);
        const int length = uchar(b[pos + 2]) << 8 | uchar(b[pos + 3]);
        out.append({marker, pos, length + 2});
        if (marker == 0xDA)
            break;
        pos += length + 2;
    }
    return out;
}

// Every segment of the marker removed.
inline QByteArray without(QByteArray b, int marker)
{
    const QList<Segment> all = segments(b);
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (it->marker == marker)
            b.remove(it->offset, it->size);
    }
    return b;
}

// `seg` inserted right after SOI.
inline QByteArray insertedFirst(QByteArray b, const QByteArray &seg)
{
    b.insert(2, seg);
    return b;
}

inline QByteArray jfifSegment(int units, int xDensity, int yDensity)
{
    QByteArray body("JFIF", 4);
    body.append('\0');
    body.append(char(1));
    body.append(char(1));
    body.append(char(units));
    put16(body, xDensity);
    put16(body, yDensity);
    body.append(char(0));
    body.append(char(0));
    return segment(0xE0, body);
}

// An EXIF block with XResolution num/den and, unless unit < 0, ResolutionUnit.
inline QByteArray exifSegment(quint32 num, quint32 den, int unit, bool bigEndian = false)
{
    QByteArray tiff;
    const auto u16 = [&](quint32 v) {
        if (bigEndian) {
            tiff.append(char(v >> 8));
            tiff.append(char(v));
        } else {
            tiff.append(char(v));
            tiff.append(char(v >> 8));
        }
    };
    const auto u32 = [&](quint32 v) {
        if (bigEndian) {
            for (int s = 24; s >= 0; s -= 8)
                tiff.append(char(v >> s));
        } else {
            for (int s = 0; s <= 24; s += 8)
                tiff.append(char(v >> s));
        }
    };
    tiff.append(bigEndian ? "MM" : "II");
    u16(42);
    u32(8);
    const int entries = unit < 0 ? 1 : 2;
    u16(quint32(entries));
    const quint32 rationalAt = 8 + 2 + 12 * quint32(entries) + 4;
    u16(0x011A);
    u16(5);
    u32(1);
    u32(rationalAt);
    if (unit >= 0) {
        u16(0x0128);
        u16(3);
        u32(1);
        u16(quint32(unit));
        u16(0);
    }
    u32(0);   // no next IFD
    u32(num);
    u32(den);
    QByteArray body("Exif\0\0", 6);
    body.append(tiff);
    return segment(0xE1, body);
}

// The first frame header's marker replaced (SOF0 -> SOF2 and so on).
inline QByteArray withFrameMarker(QByteArray b, int marker)
{
    for (const Segment &s : segments(b)) {
        if (s.marker >= 0xC0 && s.marker <= 0xCF && s.marker != 0xC4 && s.marker != 0xC8 && s.marker != 0xCC) {
            b[s.offset + 1] = char(marker);
            break;
        }
    }
    return b;
}

// A header-only JPEG: SOI, optional JFIF, optional Adobe, frame header, scan header, a few
// bytes of scan data, EOI.
inline QByteArray headerOnly(int width, int height, int components = 3, int frameMarker = 0xC0,
                             int jfifDpi = 300, int adobeTransform = -1)
{
    QByteArray b;
    b.append(char(0xFF));
    b.append(char(0xD8));
    if (jfifDpi > 0)
        b.append(jfifSegment(1, jfifDpi, jfifDpi));
    if (adobeTransform >= 0) {
        QByteArray adobe("Adobe", 5);
        put16(adobe, 100);
        put16(adobe, 0);
        put16(adobe, 0);
        adobe.append(char(adobeTransform));
        b.append(segment(0xEE, adobe));
    }
    QByteArray sof;
    sof.append(char(8));
    put16(sof, height);
    put16(sof, width);
    sof.append(char(components));
    for (int c = 0; c < components; ++c) {
        sof.append(char(c + 1));
        sof.append(char(0x11));
        sof.append(char(0));
    }
    b.append(segment(frameMarker, sof));
    QByteArray sos;
    sos.append(char(components));
    for (int c = 0; c < components; ++c) {
        sos.append(char(c + 1));
        sos.append(char(0));
    }
    sos.append(char(0));
    sos.append(char(63));
    sos.append(char(0));
    b.append(segment(0xDA, sos));
    b.append("\x12\x34\x56", 3);
    b.append(char(0xFF));
    b.append(char(0xD9));
    return b;
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace jpegfix
