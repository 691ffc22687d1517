#pragma once
// Photos and wait-list entries for the upload and run tests.

#include "order/WaitingOrder.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

namespace transmittest {

using namespace Qt::StringLiterals;

// A JPEG photo with some detail; a noisy one compresses badly, which makes a large file of a
// few pixels (1600 x 1200 gives about 1.5 MB). Returns its path.
inline QString writeJpeg(const QString &path, QSize size = {320, 240}, int seed = 1, bool noisy = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(QColor::fromHsv((seed * 47) % 360, 160, 220));
    QPainter p(&photo);
    for (int i = 0; i < 40; ++i) {
        p.setPen(QColor::fromHsv((seed * 31 + i * 13) % 360, 200, 120));
        p.drawLine(0, (i * 7 + seed) % size.height(), size.width(), (i * 11 + seed * 3) % size.height());
    }
    p.end();
    if (noisy) {
        quint32 x = 2463534242u + quint32(seed);
        for (int y = 0; y < size.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            for (int c = 0; c < size.width(); ++c) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                line[c] = 0xFF000000u | (x & 0xFFFFFFu);
            }
        }
    }
    EXPECT_TRUE(photo.save(path, "jpeg", 95)) << path.toStdString();
    return path;
}

inline QString writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) << path.toStdString();
    return path;
}

// A print file entry of `size` (e.g. "4*6"): quantity 2, option PNX, no coating.
inline FileEntry printFile(const QString &path, const QString &size = u"4*6"_s)
{
    FileEntry f;
    f.localPath = path;
    f.folderPart = u"photos"_s;
    f.sizeBytes = qint32(QFileInfo(path).size());
    f.quantity = 2;
    f.optionCode = u"PNX"_s;
    f.coating = u"<없음>"_s;
    f.edit = u"<없음>"_s;
    f.sizeName = size;
    f.sizeCode = u"0406"_s;
    f.dpi = 300;
    return f;
}

// A file of another kind of order, lying in `folderPart` ("wedding\\day1").
inline FileEntry albumFile(const QString &path, const QString &folderPart)
{
    FileEntry f = printFile(path);
    f.folderPart = folderPart;
    f.sizeName.clear();
    f.quantity = 1;
    return f;
}

inline OptionLine optionLine(const QString &a, const QString &b, const QString &c, qint32 amount,
                             const QString &spec = {})
{
    OptionLine l;
    l.CategoryA = a;
    l.CategoryB = b;
    l.CategoryC = c;
    l.Speccode = spec;
    l.Amount = amount;
    l.Qty = 1;
    l.Unitpr = amount;
    l.UnitprB = amount;
    l.CotKind = u"<없음>"_s;
    l.EditKind = u"<없음>"_s;
    return l;
}

}  // namespace transmittest
