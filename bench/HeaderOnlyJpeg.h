#pragma once
// Header-only JPEGs for the benchmarks: the facts of a real photo of that size (300 DPI, RGB,
// baseline) in a few hundred bytes, so that a folder of thousands costs nothing to write.

#include <QByteArray>

namespace bench {

inline void put16(QByteArray &b, int v)
{
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}

// `scanBytes` of entropy-coded filler stand where the picture would be.
inline QByteArray headerOnlyJpeg(int w, int h, int scanBytes)
{
    QByteArray b("\xFF\xD8", 2);
    QByteArray app0("JFIF\0\x01\x01\x01", 8);
    put16(app0, 300);
    put16(app0, 300);
    app0.append("\0\0", 2);
    b.append("\xFF\xE0", 2);
    put16(b, int(app0.size()) + 2);
    b.append(app0);
    QByteArray sof;
    sof.append(char(8));
    put16(sof, h);
    put16(sof, w);
    sof.append(char(3));
    for (int c = 1; c <= 3; ++c) {
        sof.append(char(c));
        sof.append(char(0x11));
        sof.append(char(0));
    }
    b.append("\xFF\xC0", 2);
    put16(b, int(sof.size()) + 2);
    b.append(sof);
    b.append("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00", 14);
    b.append(QByteArray(scanBytes, '\x55'));
    b.append("\xFF\xD9", 2);
    return b;
}

} // namespace bench
