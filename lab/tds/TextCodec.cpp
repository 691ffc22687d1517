/*
 * Converts text between UTF-8, UTF-16LE, CP949 and CP1252. UTF-16 is handled by hand through
 * nextCodePoint and appendUtf8, which turn malformed input into U+FFFD. The code pages go through
 * iconv, with converters cached per thread and reset before each use. decodeCodePage chooses the
 * decoder from an LCID.
 */
#include "tds/TextCodec.h"

#include <cerrno>
#include <iconv.h>

namespace lab::tds {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes c as 1 to 4 bytes and expects c at most 0x10FFFF. For example, U+00E9 gives 0xC3 0xA9.
void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Reads one code point at `pos`; advances past it. Invalid sequences give U+FFFD and
// advance one byte.
char32_t nextCodePoint(std::string_view s, size_t &pos)
{
    const auto b0 = uint8_t(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1; c = b0 & 0x1F; min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2; c = b0 & 0x0F; min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3; c = b0 & 0x07; min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // The last continuation byte sits at pos+extra, so this rejects a sequence cut off by the end
    // of the text.
    if (pos + extra >= s.size()) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        const auto b = uint8_t(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, code points past Unicode and surrogate halves. For example, C0 80
    // decodes to 0, which is below min 0x80.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += extra + 1;
    return c;
}

bool isAscii(std::string_view s)
{
    for (const char c : s)
        if (uint8_t(c) >= 0x80)
            return false;
    return true;
}

// One converter per direction and thread: opening one costs more than converting a value.
class Converter
{
public:
    Converter(const char *from, const char *to) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool ok() const { return m_cd != iconv_t(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Any `from` other than "UTF-8" or "CP949" gets the CP1252 decoder. All three converters open on a
// thread's first call, and a failed open yields iconv_t(-1).
iconv_t converterFor(const char *from)
{
    thread_local Converter toCp949("UTF-8", "CP949");
    thread_local Converter fromCp949("CP949", "UTF-8");
    thread_local Converter fromCp1252("CP1252", "UTF-8");
    const std::string_view f(from);
    const Converter &c = f == "UTF-8" ? toCp949 : f == "CP949" ? fromCp949 : fromCp1252;
    iconv(c.get(), nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return c.get();
}

// Converts from `from` (UTF-8 goes to CP949, the others to UTF-8); a sequence the target
// cannot hold becomes `substitute` (or the input byte as Latin-1 when `substitute` is 0)
// and conversion goes on.
std::string convert(std::string_view in, const char *from, char substitute)
{
    // ASCII reads the same in all three code pages
    if (isAscii(in))
        return std::string(in);
    iconv_t cd = converterFor(from);
    // When iconv could not open the converter, the input is returned unchanged.
    if (cd == iconv_t(-1))
        return std::string(in);
    std::string out;
    out.reserve(in.size() * 2);
    char buffer[1024];
    auto *src = const_cast<char *>(in.data());
    size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        // iconv advances both pointers, so the converted part of the buffer is appended even when
        // it stops with an error.
        const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, size_t(dst - buffer));
        if (rc != size_t(-1))
            continue;
        // E2BIG only means the buffer filled; the next pass drains it.
        if (errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (truncated input): replace one input character.
        if (substitute) {
            out += substitute;
            // For UTF-8 input this skips a whole code point as nextCodePoint measures it. For
            // example, U+1F600 (F0 9F 98 80) has no CP949 form, so all 4 bytes give one '?'.
            size_t skip = 1;
            if (std::string_view(from) == "UTF-8") {
                size_t pos = size_t(src - in.data());
                nextCodePoint(in, pos);
                skip = pos - size_t(src - in.data());
            }
            src += skip;
            srcLeft -= skip;
        } else {
            // A rejected byte is kept as a Latin-1 code point. For example, 0x81 becomes U+0081,
            // written as C2 81.
            appendUtf8(out, uint8_t(*src));
            ++src;
            --srcLeft;
        }
        // Clears iconv's state after the manual skip so the next call starts clean.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace

std::string utf16leToUtf8(const uint8_t *data, size_t bytes)
{
    std::string out;
    out.reserve(bytes);
    // Units are little-endian, and a trailing odd byte is dropped.
    const size_t units = bytes / 2;
    for (size_t i = 0; i < units; ++i) {
        char32_t c = char32_t(data[2 * i]) | (char32_t(data[2 * i + 1]) << 8);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units) {
            const char32_t low = char32_t(data[2 * i + 2]) | (char32_t(data[2 * i + 3]) << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            } else {
                // A high surrogate not followed by a low one becomes U+FFFD, and the following
                // unit is then decoded on its own.
                c = kReplacement;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::string utf8ToUtf16le(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size() * 2);
    size_t pos = 0;
    auto unit = [&out](char32_t u) {
        out += char(u & 0xFF);
        out += char(u >> 8);
    };
    while (pos < utf8.size()) {
        const char32_t c = nextCodePoint(utf8, pos);
        // Code points above the BMP become a surrogate pair. For example, U+1F600 gives D83D and
        // DE00.
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// Counts units exactly as utf8ToUtf16le writes them, so the result is half that function's output
// size.
size_t utf16Units(std::string_view utf8)
{
    size_t units = 0;
    size_t pos = 0;
    while (pos < utf8.size())
        units += nextCodePoint(utf8, pos) >= 0x10000 ? 2 : 1;
    return units;
}

std::string utf8ToCp949(std::string_view utf8)
{
    return convert(utf8, "UTF-8", '?');
}

std::string cp949ToUtf8(std::string_view bytes)
{
    return convert(bytes, "CP949", '?');
}

std::string cp1252ToUtf8(std::string_view bytes)
{
    return convert(bytes, "CP1252", 0);
}

std::string decodeCodePage(std::string_view bytes, uint32_t lcid)
{
    if (lcid == 0x0412)
        return cp949ToUtf8(bytes);
    // With LCID 0 the bytes are taken as UTF-8, and each invalid sequence becomes U+FFFD.
    if (lcid == 0) {
        std::string out;
        size_t pos = 0;
        while (pos < bytes.size())
            appendUtf8(out, nextCodePoint(bytes, pos));
        return out;
    }
    // Every LCID other than 0x0412 and 0 is decoded as CP1252.
    return cp1252ToUtf8(bytes);
}

}  // namespace lab::tds
