#include "core/Utilities.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iconv.h>

using namespace Qt::StringLiterals;

namespace Utilities {

namespace {

// Paths may come from settings or texts written for the old Windows program.
QString localPath(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return QDir::cleanPath(p);
}

// Sort class of a character outside a digit run: punctuation and blanks come before digits,
// digits before letters, as in the file browser.
int charClass(QChar c)
{
    if (c.isDigit())
        return 1;
    if (c.isLetter() || c.isMark())
        return 2;
    if (c.isPunct() || c.isSymbol() || c.isSpace())
        return 0;
    return 2;
}

} // namespace

bool makeFolderPath(const QString &path)
{
    const QString p = localPath(path.trimmed());
    if (!p.isEmpty() && p != u"."_s)
        QDir().mkpath(p);
    return true;
}

bool ensureFolder(const QString &path, bool recreate)
{
    QString p = path;
    p.replace(u'\\', u'/');
    while (p.size() > 1 && p.endsWith(u'/'))
        p.chop(1);
    if (p.isEmpty() || p == u"/"_s)
        return false;
    p = QDir::cleanPath(p);

    const QFileInfo info(p);
    if (recreate && info.isSymLink()) {
        // drop the link itself; never empty the folder it points to
        if (!QFile::remove(p))
            return false;
    } else if (recreate && info.isDir()) {
        if (!QDir(p).removeRecursively())
            return false;
    }
    if (QFileInfo(p).isDir())
        return true;
    if (QFileInfo::exists(p))
        return false; // a file or a broken link is in the way
    return QDir().mkpath(p) && QFileInfo(p).isDir();
}

void clearFolderFiles(const QString &path)
{
    const QString p = localPath(path);
    if (p.isEmpty() || !QFileInfo(p).isDir())
        return;
    // Links to folders are removed as links; their targets are left alone.
    QDirIterator it(p, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}

qint64 fileSizeOf(const QString &filePath)
{
    const QFileInfo info(localPath(filePath));
    return info.isFile() ? info.size() : 0;
}

QString sizeText(qint64 bytes)
{
    const bool negative = bytes < 0;
    const quint64 magnitude = negative ? 0 - quint64(bytes) : quint64(bytes);
    // tenths of a KB, rounded half to even on the exact quotient
    quint64 tenths = magnitude / 1024 * 10;
    const quint64 rest = magnitude % 1024 * 10;
    tenths += rest / 1024;
    const quint64 remainder = rest % 1024;
    if (remainder * 2 > 1024 || (remainder * 2 == 1024 && tenths % 2 == 1))
        ++tenths;

    QString text = QString::number(tenths / 10);
    if (tenths % 10 != 0)
        text += u'.' + QString::number(tenths % 10);
    if (negative && tenths != 0)
        text.prepend(u'-');
    return text + u"KB"_s;
}

QString safeFileName(const QString &text)
{
    static const QString forbidden = u"\\/:*?\"<>|"_s;
    QString result = text;
    for (QChar &c : result) {
        if (forbidden.contains(c))
            c = u'_';
    }
    return result;
}

int compareLogical(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const QChar ca = a.at(i);
        const QChar cb = b.at(j);
        if (ca.isDigit() && cb.isDigit()) {
            // skip leading zeros, then the longer run is the larger number
            qsizetype ia = i;
            qsizetype jb = j;
            while (ia < a.size() && a.at(ia).digitValue() == 0)
                ++ia;
            while (jb < b.size() && b.at(jb).digitValue() == 0)
                ++jb;
            qsizetype ea = ia;
            qsizetype eb = jb;
            while (ea < a.size() && a.at(ea).isDigit())
                ++ea;
            while (eb < b.size() && b.at(eb).isDigit())
                ++eb;
            if (ea - ia != eb - jb)
                return ea - ia < eb - jb ? -1 : 1;
            for (qsizetype k = 0; k < ea - ia; ++k) {
                const int da = a.at(ia + k).digitValue();
                const int db = b.at(jb + k).digitValue();
                if (da != db)
                    return da < db ? -1 : 1;
            }
            i = ea;
            j = eb;
            continue;
        }
        const int classA = charClass(ca);
        const int classB = charClass(cb);
        if (classA != classB)
            return classA < classB ? -1 : 1;
        const char16_t fa = ca.toCaseFolded().unicode();
        const char16_t fb = cb.toCaseFolded().unicode();
        if (fa != fb)
            return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

QRectF fitImageRect(double pictureWidth, double pictureHeight, double boxWidth, double boxHeight,
                    bool force)
{
    const double pw = std::max(pictureWidth, 1.0);
    const double ph = std::max(pictureHeight, 1.0);
    const double bw = std::max(boxWidth, 0.0);
    const double bh = std::max(boxHeight, 0.0);

    double width = pw;
    double height = ph;
    if (force || pw > bw || ph > bh) {
        const double scale = std::min(bw / pw, bh / ph);
        width = pw * scale;
        height = ph * scale;
    }
    // std::rint rounds halves to even
    width = std::max(1.0, std::rint(width));
    height = std::max(1.0, std::rint(height));
    const double left = std::rint(bw - width) / 2.0;
    const double top = std::rint(bh - height) / 2.0;
    return QRectF(left, top, width, height);
}

QString desktopFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

int ansiByteLength(const QString &text)
{
    if (text.isEmpty())
        return 0;
    const iconv_t cd = iconv_open("CP949", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // no converter: count as the code page would for Hangul and ASCII
        int bytes = 0;
        for (const QChar c : text) {
            if (!c.isLowSurrogate())
                bytes += c.unicode() < 0x80 ? 1 : 2;
        }
        return bytes;
    }

    QByteArray utf8 = text.toUtf8();
    char *in = utf8.data();
    size_t inLeft = size_t(utf8.size());
    char buffer[256];
    int bytes = 0;
    while (inLeft > 0) {
        char *out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
        bytes += int(sizeof buffer - outLeft);
        if (done != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        // a character without a code in the page goes out as one "?"; skip its UTF-8 bytes
        ++bytes;
        const auto lead = static_cast<unsigned char>(*in);
        size_t skip = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        skip = std::min(skip, inLeft);
        in += skip;
        inLeft -= skip;
    }
    iconv_close(cd);
    return bytes;
}

} // namespace Utilities
