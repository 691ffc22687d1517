#include "order/ImageFacts.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// Limits that keep a hostile or broken file cheap: a JPEG's headers are a handful of segments;
// metadata-heavy files (ICC profiles split into chunks, XMP, thumbnails) stay well below these.
constexpr int MaxSegments = 1024;
constexpr qint64 MaxGarbage = 64 * 1024;   // bytes skipped looking for the next marker
constexpr qint64 FirstBlock = 16 * 1024;
constexpr qint64 Window = 8 * 1024;

// Random access to the file's bytes through a small window. The first block is read at once:
// the headers of almost every photo are there (a camera's EXIF block with its thumbnail is the
// largest part, typically 10 to 40 KB). Segments that are skipped are never read.
class ByteSource
{
public:
    explicit ByteSource(const QByteArray &bytes) : m_window(bytes), m_size(bytes.size()) {}
#ifdef Q_OS_UNIX
    ByteSource(int fd, qint64 size) : m_fd(fd), m_size(size) { load(0, FirstBlock); }
#endif
    ByteSource(QFile &file, qint64 size) : m_file(&file), m_size(size) { load(0, FirstBlock); }

    qint64 size() const { return m_size; }

    // Pointer to len bytes at offset, or nullptr when they are not all in the file.
    const uchar *at(qint64 offset, qint64 len)
    {
        if (offset < 0 || len < 0 || offset > m_size || len > m_size - offset)
            return nullptr;
        if (offset < m_windowStart || offset + len > m_windowStart + m_window.size()) {
            if (!load(offset, std::max(len, Window)) || m_window.size() < len)
                return nullptr;
        }
        return reinterpret_cast<const uchar *>(m_window.constData()) + (offset - m_windowStart);
    }
    int byteAt(qint64 offset)
    {
        const uchar *p = at(offset, 1);
        return p ? *p : -1;
    }

private:
    bool load(qint64 offset, qint64 len)
    {
        if (m_fd < 0 && !m_file)
            return false;   // bytes in memory are all in the window already
        len = std::min(len, m_size - offset);
        m_windowStart = offset;
        m_window.resize(len);
        qint64 got = -1;
#ifdef Q_OS_UNIX
        if (m_fd >= 0) {
            got = 0;
            while (got < len) {
                const ssize_t n = ::pread(m_fd, m_window.data() + got, size_t(len - got), off_t(offset + got));
                if (n <= 0)
                    break;
                got += n;
            }
        }
#endif
        if (m_file && m_file->seek(offset))
            got = m_file->read(m_window.data(), len);
        if (got < len) {
            // the file shrank or cannot be read further: its end is where reading stopped
            m_window.resize(std::max<qint64>(got, 0));
            m_size = offset + m_window.size();
            return false;
        }
        return true;
    }

    int m_fd = -1;
    QFile *m_file = nullptr;
    QByteArray m_window;
    qint64 m_windowStart = 0;
    qint64 m_size = 0;
};

quint16 be16(const uchar *p) { return quint16(p[0] << 8 | p[1]); }

// The resolution an EXIF block (the APP1 body after "Exif\0\0") gives in dots per inch; 0 when
// it gives none. Every offset is checked against the block.
double exifDpi(const uchar *tiff, qint64 size)
{
    if (size < 8)
        return 0;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        little = false;
    else
        return 0;
    const auto u16 = [&](qint64 o) -> quint32 {
        return little ? quint32(tiff[o] | tiff[o + 1] << 8) : quint32(tiff[o] << 8 | tiff[o + 1]);
    };
    const auto u32 = [&](qint64 o) -> quint32 {
        return little ? quint32(tiff[o]) | quint32(tiff[o + 1]) << 8 | quint32(tiff[o + 2]) << 16
                            | quint32(tiff[o + 3]) << 24
                      : quint32(tiff[o]) << 24 | quint32(tiff[o + 1]) << 16 | quint32(tiff[o + 2]) << 8
                            | quint32(tiff[o + 3]);
    };
    if (u16(2) != 42)
        return 0;
    const qint64 ifd = u32(4);
    if (ifd < 8 || ifd > size - 2)
        return 0;
    const qint64 entries = u16(ifd);
    if (ifd + 2 + entries * 12 > size)
        return 0;
    double resolution = 0;
    int unit = 2;   // inches when the tag is absent
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 e = ifd + 2 + i * 12;
        const quint32 tag = u16(e);
        const quint32 type = u16(e + 2);
        const quint32 count = u32(e + 4);
        if (tag == 0x011A && (type == 5 || type == 10) && count >= 1) {   // XResolution, (S)RATIONAL
            const qint64 at = u32(e + 8);
            if (at < 8 || at > size - 8)
                continue;
            const quint32 num = u32(at);
            const quint32 den = u32(at + 4);
            if (type == 10 && (qint32(num) <= 0 || qint32(den) <= 0))
                continue;
            if (den != 0)
                resolution = double(num) / double(den);
        } else if (tag == 0x0128 && type == 3 && count >= 1) {             // ResolutionUnit, SHORT
            unit = int(u16(e + 8));
        }
    }
    if (!(resolution > 0) || !std::isfinite(resolution))
        return 0;
    switch (unit) {
    case 2: return resolution;
    case 3: return resolution * 2.54;
    default: return 0;   // 1: no absolute unit
    }
}

bool isFrameMarker(int m)
{
    // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC)
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool isProgressiveFrame(int m) { return m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE; }

ImageFacts readFacts(ByteSource &src)
{
    ImageFacts facts;
    const uchar *soi = src.at(0, 2);
    if (!soi || soi[0] != 0xFF || soi[1] != 0xD8)
        return facts;

    double jfifDpi = 0;
    double exif = 0;
    bool haveFrame = false;
    bool reachedScan = false;
    int width = 0;
    int height = 0;
    qint64 pos = 2;
    for (int segment = 0; segment < MaxSegments; ++segment) {
        // the next marker: skip anything up to an FF, then the FF fill bytes
        const qint64 searchEnd = pos + MaxGarbage;
        while (pos < searchEnd && src.byteAt(pos) != 0xFF) {
            if (src.byteAt(pos) < 0)
                break;
            ++pos;
        }
        if (src.byteAt(pos) != 0xFF)
            break;
        while (src.byteAt(pos) == 0xFF && pos < searchEnd)
            ++pos;
        const int marker = src.byteAt(pos);
        if (marker < 0)
            break;
        ++pos;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;   // stuffed byte or a marker without a length
        if (marker == 0xD9)
            break;
        const uchar *lp = src.at(pos, 2);
        if (!lp)
            break;
        const qint64 length = be16(lp);
        if (length < 2)
            break;
        const qint64 body = pos + 2;
        const qint64 bodyLength = length - 2;
        if (length > src.size() - pos)
            break;      // the segment runs past the end of the file

        if (marker == 0xDA) {
            reachedScan = true;
            break;
        }
        if (isFrameMarker(marker)) {
            if (facts.frameMarker == 0) {
                facts.frameMarker = marker;
                if (isProgressiveFrame(marker))
                    facts.progressiveCount = 1;
            }
            if (!haveFrame && bodyLength >= 6) {
                const uchar *f = src.at(body, bodyLength);
                if (!f)
                    break;
                height = be16(f + 1);
                width = be16(f + 3);
                facts.components = f[5];
                haveFrame = bodyLength >= 6 + 3 * qint64(facts.components);
            }
        } else if (marker == 0xE0 && bodyLength >= 12 && jfifDpi == 0) {
            const uchar *j = src.at(body, 12);
            if (j && std::memcmp(j, "JFIF\0", 5) == 0) {
                const int units = j[7];
                const int density = be16(j + 8);
                if (density > 0 && units == 1)
                    jfifDpi = density;
                else if (density > 0 && units == 2)
                    jfifDpi = density * 2.54;
            }
        } else if (marker == 0xE1 && bodyLength >= 14 && exif == 0) {
            const uchar *e = src.at(body, bodyLength);
            if (e && std::memcmp(e, "Exif\0\0", 6) == 0)
                exif = exifDpi(e + 6, bodyLength - 6);
        } else if (marker == 0xEE && bodyLength >= 12) {
            const uchar *a = src.at(body, 12);
            if (a && std::memcmp(a, "Adobe", 5) == 0)
                facts.adobeTransform = a[11];
        }
        pos = body + bodyLength;
    }

    if (!haveFrame || !reachedScan || width == 0 || height == 0)
        return facts;
    switch (facts.components) {
    case 1: facts.colourKind = u"Gray"_s; break;
    case 3: facts.colourKind = u"RGB"_s; break;
    case 4:
        facts.colourKind = u"CMYK"_s;   // Adobe transform 0 (CMYK) or 2 (YCCK) alike
        facts.cmykCount = 1;
        break;
    default: return facts;
    }
    facts.pixelWidth = width;
    facts.pixelHeight = height;
    if (jfifDpi > 0) {
        facts.rawDpi = jfifDpi;
        facts.resolutionSource = ImageFacts::ResolutionSource::Jfif;
    } else if (exif > 0) {
        facts.rawDpi = exif;
        facts.resolutionSource = ImageFacts::ResolutionSource::Exif;
    }
    facts.dpi = adjustDpi(facts.rawDpi);
    return facts;
}

} // namespace

ImageFacts inspectImage(const QString &path)
{
#ifdef Q_OS_UNIX
    // one open, one status, one read for most photos; non-blocking so that a pipe named like a
    // photo cannot hold the caller, and only regular files are read
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    struct stat st;
    ImageFacts facts;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ByteSource src(fd, qint64(st.st_size));
        facts = readFacts(src);
    }
    ::close(fd);
    return facts;
#else
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    ByteSource src(file, file.size());
    return readFacts(src);
#endif
}

ImageFacts readImageFacts(const QByteArray &bytes)
{
    ByteSource src(bytes);
    return readFacts(src);
}

double adjustDpi(double dpi)
{
    switch (int(std::floor(dpi))) {
    case 199: return 200;
    case 249: return 250;
    case 299: return 300;
    default: return dpi;
    }
}

QString numberText(double value)
{
    const float f = float(value);
    if (!std::isfinite(f))
        return u"0"_s;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f, std::chars_format::fixed);
    if (result.ec != std::errc())
        return u"0"_s;
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString resolutionText(double pixelWidth, double pixelHeight, double dpi)
{
    return numberText(pixelWidth) + u'x' + numberText(pixelHeight) + u'(' + numberText(dpi) + u')';
}

QString ImageFacts::resolutionText() const
{
    return ::resolutionText(pixelWidth, pixelHeight, dpi);
}

ResolutionParts parseResolutionText(const QString &text)
{
    ResolutionParts parts;
    const qsizetype x = text.indexOf(u'x');
    const qsizetype open = text.indexOf(u'(');
    if (x <= 0 || open <= x + 1 || !text.endsWith(u')'))
        return parts;
    bool okW = false;
    bool okH = false;
    bool okD = false;
    parts.width = text.left(x).toDouble(&okW);
    parts.height = text.mid(x + 1, open - x - 1).toDouble(&okH);
    parts.dpi = text.mid(open + 1, text.size() - open - 2).toDouble(&okD);
    parts.ok = okW && okH && okD;
    if (!parts.ok)
        parts = {};
    return parts;
}

double dpiOfResolutionText(const QString &text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0 || text.size() - open - 2 <= 0)
        return 0;
    bool ok = false;
    const double dpi = text.mid(open + 1, text.size() - open - 2).toDouble(&ok);
    return ok ? dpi : 0;
}
