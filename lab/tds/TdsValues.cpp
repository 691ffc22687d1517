/*
 * Converts between engine Values and TDS wire encodings. wireTypeFor and streamedWireType choose a
 * column's wire type, writeTypeInfo writes its metadata and writeValue encodes a value to it.
 * Along the way text, numbers and dates are converted, and a value that does not fit throws
 * SqlError with a server-style error number. readParam goes the other way for RPC parameters: it
 * decodes each client type into a ColumnType and a Value, turning dates and times into text.
 * Calendar work uses day counts since 1970-01-01, and the 1900 and year-1 epochs of the wire
 * formats are computed once from them.
 */
#include "tds/TdsValues.h"

#include "tds/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace lab::tds {

namespace {

using u128 = unsigned __int128;

// DATETIME keeps time as ticks of 1/300 second: 300 × 86400 = 25,920,000 ticks per day.
constexpr uint32_t kTicksPerDay = 300u * 86400u;
constexpr uint16_t kMaxShortLength = 8000;   // longer text goes as (max)

SqlError conversionError(int number, std::string message)
{
    SqlError e;
    e.number = number;
    e.severity = 16;
    e.message = std::move(message);
    return e;
}

std::string trimmed(const std::string &s)
{
    // Blank input returns an empty string, so callers treat all-whitespace text like ''.
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool parseDouble(const std::string &text, double *out)
{
    const std::string t = trimmed(text);
    if (t.empty()) {
        *out = 0;    // SQL Server converts '' to 0
        return true;
    }
    errno = 0;
    char *end = nullptr;
    const double d = std::strtod(t.c_str(), &end);
    // Rejects trailing characters, out-of-range results, infinities and NaN; '1.5x' and '1e999'
    // both fail.
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(d))
        return false;
    *out = d;
    return true;
}

// Integer value of `v` for an integer column; fractional input is truncated as CONVERT does.
int64_t toInteger(const Value &v, SqlType t)
{
    int64_t result = 0;
    switch (v.kind) {
    case Value::Kind::Int:
        result = v.i;
        break;
    case Value::Kind::Real:
        // The negated comparison also catches NaN, and 9.2e18 keeps the cast to int64_t in range.
        if (!(std::fabs(v.r) < 9.2e18))
            throw conversionError(8115, std::string("Arithmetic overflow error converting expression to data type ") + conversionTypeName(t) + ".");
        result = int64_t(v.r);
        break;
    case Value::Kind::Text: {
        const std::string s = trimmed(v.s);
        errno = 0;
        char *end = nullptr;
        // Tries a plain integer first. Text such as '12.7' or '1e3' falls through to parseDouble
        // and is truncated, giving 12 and 1000.
        const long long n = std::strtoll(s.c_str(), &end, 10);
        if (s.empty()) {
            result = 0;
        } else if (end == s.c_str() + s.size() && errno == 0) {
            result = n;
        } else {
            double d = 0;
            if (!parseDouble(s, &d) || !(std::fabs(d) < 9.2e18))
                throw conversionError(245, "Conversion failed when converting the varchar value '" + v.s + "' to data type " + conversionTypeName(t) + ".");
            result = int64_t(d);
        }
        break;
    }
    // NULL gives 0.
    case Value::Kind::Null:
        break;
    }
    // The range check runs after every conversion, so 300 into a tinyint or 40000 into a smallint
    // raises error 8115.
    int64_t lo = std::numeric_limits<int64_t>::min();
    int64_t hi = std::numeric_limits<int64_t>::max();
    if (t == SqlType::Int) { lo = INT32_MIN; hi = INT32_MAX; }
    if (t == SqlType::SmallInt) { lo = INT16_MIN; hi = INT16_MAX; }
    if (t == SqlType::TinyInt) { lo = 0; hi = 255; }
    if (result < lo || result > hi)
        throw conversionError(8115, std::string("Arithmetic overflow error converting expression to data type ") + conversionTypeName(t) + ".");
    return result;
}

double toFloat(const Value &v)
{
    switch (v.kind) {
    case Value::Kind::Int: return double(v.i);
    case Value::Kind::Real: return v.r;
    case Value::Kind::Text: {
        double d = 0;
        if (!parseDouble(v.s, &d))
            throw conversionError(8114, "Error converting data type varchar to float.");
        return d;
    }
    case Value::Kind::Null: break;
    }
    // Reached only for NULL, which gives 0.
    return 0;
}

// Exact powers of ten in 128 bits; 10^38 still fits, which the precision check in writeValue
// needs.
u128 pow10u(int n)
{
    u128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Value × 10^scale, rounded half away from zero, as magnitude and sign.
void toScaled(const Value &v, int scale, u128 *magnitude, bool *negative)
{
    *negative = false;
    *magnitude = 0;
    const auto overflow = [] { return conversionError(8115, "Arithmetic overflow error converting numeric to data type numeric."); };
    if (v.kind == Value::Kind::Int) {
        *negative = v.i < 0;
        // Negates as -(i+1)+1 so the most negative int64_t does not overflow.
        const u128 m = v.i < 0 ? u128(-(v.i + 1)) + 1 : u128(v.i);
        // Checks the multiply against the largest 128-bit value first; 5 at scale 2 becomes 500.
        if (scale > 0 && m > (~u128(0)) / pow10u(scale))
            throw overflow();
        *magnitude = m * pow10u(scale);
        return;
    }
    if (v.kind == Value::Kind::Real) {
        // Rounds half away from zero, so 1.5 at scale 0 gives 2 and -1.5 gives -2; a result at or
        // above 1e38 is refused.
        const long double x = std::roundl(static_cast<long double>(v.r) * std::pow(10.0L, scale));
        if (!(std::fabs(x) < 1e38L))
            throw overflow();
        *negative = x < 0;
        *magnitude = u128(std::fabs(x));
        return;
    }
    // Text: exact decimal digits.
    const std::string s = trimmed(v.s);
    size_t i = 0;
    // A leading sign is taken once; '-' or '+' alone yields zero.
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        *negative = s[i++] == '-';
    u128 m = 0;
    int fraction = -1;   // digits after the point so far; -1 = before the point
    bool any = false;
    bool roundUp = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && fraction < 0) {
            fraction = 0;
            continue;
        }
        if (c < '0' || c > '9') {
            // An exponent after at least one digit hands the whole text to the floating-point
            // path, so '1.5e2' is scaled as 150.
            if ((c == 'e' || c == 'E') && any) {
                double d = 0;
                if (!parseDouble(s, &d))
                    break;
                toScaled(Value::real(d), scale, magnitude, negative);
                return;
            }
            throw conversionError(8114, "Error converting data type varchar to numeric.");
        }
        any = true;
        // Digits beyond the scale are not stored: the first decides rounding and the rest are
        // skipped. With scale 2, '12.345' keeps 1234, sees the 5 and ends as 1235.
        if (fraction >= scale) {
            if (fraction == scale)
                roundUp = c >= '5';
            ++fraction;
            continue;
        }
        // Above 2^120 one more digit could overflow the 128-bit magnitude, so the value is
        // refused.
        if (m > u128(1) << 120)
            throw overflow();
        m = m * 10 + u128(c - '0');
        if (fraction >= 0)
            ++fraction;
    }
    if (!any && !s.empty() && s != "-" && s != "+")
        throw conversionError(8114, "Error converting data type varchar to numeric.");
    // Pads the missing fraction digits: at scale 2, '7' has none and becomes 700, while '7.5' has
    // one and becomes 750.
    const int have = fraction < 0 ? 0 : std::min(fraction, scale);
    m *= pow10u(scale - have);
    if (roundUp)
        ++m;
    *magnitude = m;
    // A negative zero such as '-0.00' is reported as positive.
    if (m == 0)
        *negative = false;
}

uint8_t numericSize(int precision)
{
    // Byte size of a NUMERIC value: one sign byte plus a magnitude of 4, 8, 12 or 16 bytes.
    if (precision <= 9) return 5;
    if (precision <= 19) return 9;
    if (precision <= 28) return 13;
    return 17;
}

// Turns days since 1970-01-01 into a calendar date, the inverse of daysFromCivil. It counts in
// 400-year eras of 146097 days, with years starting in March so the leap day falls at the end of
// the year.
void civilFromDays(int64_t z, int64_t *y, unsigned *m, unsigned *d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = yy + (*m <= 2);
}

// Day numbers of the epochs the wire formats count from: 1900-01-01 for DATETIME and 0001-01-01
// for DATE.
const int64_t kEpoch1900 = daysFromCivil(1900, 1, 1);
const int64_t kEpoch0001 = daysFromCivil(1, 1, 1);

// days since 1970-01-01, milliseconds since midnight → "yyyy-mm-dd hh:mi:ss[.mmm]"
std::string formatDateTime(int64_t days, int64_t ms, bool withTime = true)
{
    int64_t y = 0;
    unsigned m = 0, d = 0;
    civilFromDays(days, &y, &m, &d);
    char buf[48];
    if (!withTime) {
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
        return buf;
    }
    // Milliseconds are printed only when non-zero, so 0 ms adds nothing and 5 ms adds '.005'.
    const int64_t secs = ms / 1000;
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                  static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                  static_cast<long long>(secs % 60));
    std::string out = buf;
    if (ms % 1000) {
        std::snprintf(buf, sizeof buf, ".%03lld", static_cast<long long>(ms % 1000));
        out += buf;
    }
    return out;
}

std::string textBytes(const WireType &t, const Value &v)
{
    std::string s = v.toText();
    // Wide types become UTF-16LE, padded with UTF-16 spaces up to padTo bytes; other text goes
    // through utf8ToCp949 and is padded with single spaces.
    if (t.sqlType == SqlType::NVarChar || t.sqlType == SqlType::NChar) {
        std::string units = utf8ToUtf16le(s);
        if (t.padTo > 0)
            while (units.size() < size_t(t.padTo))
                units += std::string("\x20\x00", 2);
        return units;
    }
    std::string bytes = utf8ToCp949(s);
    if (t.padTo > 0 && bytes.size() < size_t(t.padTo))
        bytes.append(size_t(t.padTo) - bytes.size(), ' ');
    return bytes;
}

bool isWide(SqlType t)
{
    return t == SqlType::NVarChar || t == SqlType::NChar;
}

uint32_t le32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int64_t readLeSigned(const uint8_t *p, int len)
{
    uint64_t v = 0;
    for (int i = 0; i < len; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    // Sign-extends values shorter than 8 bytes, so the 2 bytes FF FF read as -1.
    if (len < 8 && (p[len - 1] & 0x80))
        v |= ~uint64_t(0) << (8 * len);
    return int64_t(v);
}

Value dateTimeValue(const uint8_t *p, int len)
{
    if (len == 4) {
        // The 4-byte form holds a u16 count of days since 1900, then a u16 count of minutes since
        // midnight.
        const int days = p[0] | (p[1] << 8);
        const int minutes = p[2] | (p[3] << 8);
        return Value::text(formatDateTime(kEpoch1900 + days, int64_t(minutes) * 60000));
    }
    const auto days = int32_t(le32(p));
    const uint32_t ticks = le32(p + 4);
    // Ticks are 1/300 s, and the remainder becomes ms by (t*10+1)/3, so 1, 2 and 3 ticks give 3, 7
    // and 10 ms.
    const int64_t ms = int64_t(ticks / 300) * 1000 + (int64_t(ticks % 300) * 10 + 1) / 3;
    return Value::text(formatDateTime(kEpoch1900 + days, ms));
}

// TIME/DATETIME2/DATETIMEOFFSET time part: `len` bytes of 10^-scale second units.
int64_t timeMs(const uint8_t *p, int len, int scale)
{
    uint64_t units = 0;
    for (int i = 0; i < len; ++i)
        units |= uint64_t(p[i]) << (8 * i);
    // Scales up to 100 ns units first: at scale 3 the value 1500 becomes 15,000,000, and then 1500
    // ms.
    for (int i = scale; i < 7; ++i)
        units *= 10;
    return int64_t(units / 10000);   // 100 ns units → ms
}

int64_t date3(const uint8_t *p)
{
    // Three bytes counting days since 0001-01-01.
    return kEpoch0001 + (int64_t(p[0]) | (int64_t(p[1]) << 8) | (int64_t(p[2]) << 16));
}

std::string readLongText(TdsReader &r, bool wide, uint32_t lcid, bool *isNull)
{
    // PLP: u64 total (all ones = NULL), chunks of u32 length + data, a zero chunk ends.
    const uint64_t total = r.u64();
    *isNull = total == ~uint64_t(0);
    std::string bytes;
    if (*isNull)
        return {};
    // Chunks are appended in order until a zero-length one, and the reader bounds-checks each
    // length.
    for (;;) {
        const uint32_t chunk = r.u32();
        if (chunk == 0)
            break;
        const uint8_t *p = r.bytes(chunk);
        bytes.append(reinterpret_cast<const char *>(p), chunk);
    }
    return wide ? utf16leToUtf8(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size())
                : decodeCodePage(bytes, lcid);
}

}  // namespace

int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are shifted to start in March, so January and February count with the previous year
    // and the leap day comes last; subtracting 719468 makes 1970-01-01 day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

bool parseDateTime(const std::string &input, int32_t *days, uint32_t *ticks)
{
    const std::string s = trimmed(input);
    size_t i = 0;
    auto digits = [&](int count, int *out) {
        int v = 0;
        for (int k = 0; k < count; ++k, ++i) {
            if (i >= s.size() || s[i] < '0' || s[i] > '9')
                return false;
            v = v * 10 + (s[i] - '0');
        }
        *out = v;
        return true;
    };
    int y = 1900, mo = 1, d = 1, h = 0, mi = 0, sec = 0, ms = 0;
    // Accepts yyyy-mm-dd, yyyy/mm/dd, yyyy.mm.dd or yyyymmdd, optionally followed by spaces or 'T'
    // and hh:mi[:ss[.fff]]; an empty string yields 1900-01-01.
    if (s.empty()) {
        // SQL Server reads '' as 1900-01-01
    } else {
        if (!digits(4, &y))
            return false;
        if (i < s.size() && (s[i] == '-' || s[i] == '/' || s[i] == '.')) {
            const char sep = s[i++];
            if (!digits(2, &mo) || i >= s.size() || s[i++] != sep || !digits(2, &d))
                return false;
        } else if (!digits(2, &mo) || !digits(2, &d)) {
            return false;
        }
        if (i < s.size()) {
            if (s[i] != ' ' && s[i] != 'T')
                return false;
            while (i < s.size() && (s[i] == ' ' || s[i] == 'T'))
                ++i;
            if (!digits(2, &h) || i >= s.size() || s[i++] != ':' || !digits(2, &mi))
                return false;
            if (i < s.size() && s[i] == ':') {
                ++i;
                if (!digits(2, &sec))
                    return false;
                if (i < s.size() && s[i] == '.') {
                    ++i;
                    int scaleDigits = 0;
                    // Only the first three fraction digits count, so '.5' is 500 ms and '.12345'
                    // is 123 ms.
                    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
                        if (scaleDigits < 3)
                            ms = ms * 10 + (s[i] - '0');
                        ++scaleDigits;
                        ++i;
                    }
                    for (int k = scaleDigits; k < 3; ++k)
                        ms *= 10;
                }
            }
            if (i != s.size())
                return false;
        }
    }
    static const unsigned monthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Rejects years before 1753 and checks the day against a table that allows 29 February; the
    // leap-year test below then rejects that day in other years.
    if (y < 1753 || mo < 1 || mo > 12 || d < 1 || unsigned(d) > monthDays[mo - 1] || h > 23 || mi > 59 || sec > 59)
        return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (mo == 2 && d == 29 && !leap)
        return false;
    int64_t day = daysFromCivil(y, unsigned(mo), unsigned(d)) - kEpoch1900;
    // Rounds ms to ticks by (ms*3+5)/10. 23:59:59.999 comes to a full day of ticks and rolls into
    // the next day at 0.
    uint32_t t = uint32_t((h * 3600 + mi * 60 + sec) * 300) + uint32_t((ms * 3 + 5) / 10);
    if (t >= kTicksPerDay) {
        t -= kTicksPerDay;
        ++day;
    }
    *days = int32_t(day);
    *ticks = t;
    return true;
}

WireType wireTypeFor(const ColumnType &ct, const std::vector<const Value *> &values)
{
    WireType t;
    t.sqlType = ct.type;
    switch (ct.type) {
    case SqlType::Int: t.type = type::IntN; t.size = 4; break;
    case SqlType::BigInt: t.type = type::IntN; t.size = 8; break;
    case SqlType::SmallInt: t.type = type::IntN; t.size = 2; break;
    case SqlType::TinyInt: t.type = type::IntN; t.size = 1; break;
    case SqlType::Bit: t.type = type::BitN; t.size = 1; break;
    case SqlType::Float: t.type = type::FltN; t.size = 8; break;
    case SqlType::Real: t.type = type::FltN; t.size = 4; break;
    case SqlType::DateTime: t.type = type::DateTimN; t.size = 8; break;
    case SqlType::Numeric:
        t.type = type::NumericN;
        // Precision defaults to 38 and is capped there, and the scale is clamped into
        // 0..precision, so numeric(50,60) is sent as numeric(38,38).
        t.precision = uint8_t(ct.precision > 0 ? std::min(ct.precision, 38) : 38);
        t.scale = uint8_t(std::clamp(ct.scale, 0, int(t.precision)));
        t.size = numericSize(t.precision);
        break;
    case SqlType::VarChar:
    case SqlType::Char:
    case SqlType::NVarChar:
    case SqlType::NChar: {
        const bool wide = isWide(ct.type);
        const bool fixed = ct.type == SqlType::Char || ct.type == SqlType::NChar;
        t.type = wide ? (fixed ? type::NChar : type::NVarChar) : (fixed ? type::BigChar : type::BigVarChar);
        // The wire length is the largest of three: the longest encoded value, the declared length
        // (doubled for wide types), and 1 or 2 bytes. An nvarchar(10) holding 'abc' gives max(6,
        // 20, 2) = 20.
        size_t widest = 0;
        WireType probe = t;
        for (const Value *v : values)
            if (v && !v->isNull())
                widest = std::max(widest, textBytes(probe, *v).size());
        const size_t declared = size_t(std::max(ct.length, 0)) * (wide ? 2 : 1);
        const size_t size = std::max({widest, declared, size_t(wide ? 2 : 1)});
        // Above 8000 bytes the column switches to the variable (max) form, even for char and
        // nchar, and no padding applies.
        if (size > kMaxShortLength) {
            t.type = wide ? type::NVarChar : type::BigVarChar;
            t.size = 0xFFFF;
        } else {
            t.size = uint16_t(size);
            // Only fixed types with a declared length are padded, to the size chosen.
            if (fixed && ct.length > 0)
                t.padTo = int(size);
        }
        break;
    }
    }
    return t;
}

WireType streamedWireType(const ColumnType &type)
{
    // With no values to measure, variable text is sized to the 8000-byte limit and char(n) to
    // twice its length. Rows written later are then less likely to outgrow the metadata already
    // sent.
    WireType t = wireTypeFor(type, {});
    if (t.isPlp())
        return t;
    if (t.type == type::BigVarChar || t.type == type::NVarChar)
        t.size = kMaxShortLength;
    else if (t.type == type::BigChar)   // char(n) counts bytes: a Hangul text may take two per character
        t.size = uint16_t(std::min<size_t>(kMaxShortLength, size_t(t.size) * 2));
    return t;
}

void writeTypeInfo(TdsWriter &w, const WireType &t)
{
    w.u8(t.type);
    switch (t.type) {
    case type::NumericN:
        w.u8(uint8_t(t.size));
        w.u8(t.precision);
        w.u8(t.scale);
        break;
    case type::BigVarChar:
    case type::BigChar:
    case type::NVarChar:
    case type::NChar:
        w.u16(t.size);
        // String types carry the collation bytes after their u16 length.
        w.bytes(kKoreanCollation, sizeof kKoreanCollation);
        break;
    default:
        w.u8(uint8_t(t.size));
        break;
    }
}

void writeValue(TdsWriter &w, const WireType &t, const Value &v)
{
    const bool text = t.type == type::BigVarChar || t.type == type::BigChar || t.type == type::NVarChar
                      || t.type == type::NChar;
    // NULL takes each encoding's own form: an all-ones PLP total, 0xFFFF for short text, and a
    // zero length byte for the rest.
    if (v.isNull()) {
        if (t.isPlp())
            w.u64(~uint64_t(0));
        else if (text)
            w.u16(0xFFFF);
        else
            w.u8(0);
        return;
    }
    if (text) {
        const std::string bytes = textBytes(t, v);
        if (t.isPlp()) {
            // Sent as one chunk after the total, then the zero-length terminator; empty text is a
            // total of 0 followed by the terminator alone.
            w.u64(bytes.size());
            if (!bytes.empty()) {
                w.u32(uint32_t(bytes.size()));
                w.bytes(bytes);
            }
            w.u32(0);
        } else {
            // Text longer than the wire size raises error 8152 instead of being cut.
            if (bytes.size() > t.size)
                throw conversionError(8152, "String or binary data would be truncated.");
            w.u16(uint16_t(bytes.size()));
            w.bytes(bytes);
        }
        return;
    }
    switch (t.sqlType) {
    case SqlType::Int:
    case SqlType::BigInt:
    case SqlType::SmallInt:
    case SqlType::TinyInt: {
        const int64_t n = toInteger(v, t.sqlType);
        w.u8(uint8_t(t.size));
        // Writes the low t.size bytes, little-endian, after toInteger has checked the range.
        for (int i = 0; i < t.size; ++i)
            w.u8(uint8_t(uint64_t(n) >> (8 * i)));
        return;
    }
    case SqlType::Bit: {
        int64_t n = 0;
        if (v.kind == Value::Kind::Text) {
            const std::string s = trimmed(v.s);
            // 'true' and 'false', in three spellings each, map to 1 and 0. Other text must parse
            // as an integer, and any non-zero value gives 1.
            if (s == "true" || s == "TRUE" || s == "True")
                n = 1;
            else if (s == "false" || s == "FALSE" || s == "False")
                n = 0;
            else
                n = toInteger(v, SqlType::BigInt);
        } else {
            n = v.kind == Value::Kind::Real ? (v.r != 0) : v.i;
        }
        w.u8(1);
        w.u8(n != 0);
        return;
    }
    case SqlType::Float: {
        const double d = toFloat(v);
        w.u8(8);
        w.bytes(&d, 8);
        return;
    }
    case SqlType::Real: {
        const float f = float(toFloat(v));
        w.u8(4);
        w.bytes(&f, 4);
        return;
    }
    case SqlType::Numeric: {
        u128 magnitude = 0;
        bool negative = false;
        toScaled(v, t.scale, &magnitude, &negative);
        // The scaled magnitude must have at most precision digits. numeric(5,2) holding 1234.5 has
        // magnitude 123450, which reaches 10^5 and is refused.
        if (magnitude >= pow10u(t.precision))
            throw conversionError(8115, "Arithmetic overflow error converting numeric to data type numeric.");
        w.u8(uint8_t(t.size));
        // The sign byte is 1 for positive and 0 for negative, and the magnitude follows
        // little-endian.
        w.u8(negative ? 0 : 1);
        for (int i = 0; i < t.size - 1; ++i)
            w.u8(uint8_t(magnitude >> (8 * i)));
        return;
    }
    case SqlType::DateTime: {
        int32_t days = 0;
        uint32_t ticks = 0;
        if (v.kind == Value::Kind::Text) {
            if (!parseDateTime(v.s, &days, &ticks))
                throw conversionError(241, "Conversion failed when converting date and/or time from character string.");
        } else {
            // numbers count days from 1900-01-01, as CONVERT(datetime, n) does
            const double x = v.kind == Value::Kind::Int ? double(v.i) : v.r;
            // The fraction is the time of day: 1.5 gives day 1 and 12,960,000 ticks, noon on
            // 1900-01-02; rounding up to a whole day moves to the next day.
            if (!(std::fabs(x) < 3e6))
                throw conversionError(8115, "Arithmetic overflow error converting expression to data type datetime.");
            days = int32_t(std::floor(x));
            ticks = uint32_t(std::llround((x - std::floor(x)) * kTicksPerDay));
            if (ticks >= kTicksPerDay) {
                ticks -= kTicksPerDay;
                ++days;
            }
        }
        w.u8(8);
        w.i32(days);
        w.u32(ticks);
        return;
    }
    default:
        return;
    }
}

UnsupportedType::UnsupportedType(uint8_t t, int o)
    : std::runtime_error("unsupported parameter type"), typeByte(t), ordinal(o)
{
}

Param readParam(TdsReader &r, int ordinal)
{
    Param p;
    p.name = r.bVarchar();
    // Only the low status bit is kept, and it sets the output flag.
    p.output = (r.u8() & 0x01) != 0;
    const uint8_t t = r.u8();

    auto setInteger = [&p](const uint8_t *bytes, int len) {
        p.type.type = len == 1 ? SqlType::TinyInt : len == 2 ? SqlType::SmallInt : len == 4 ? SqlType::Int : SqlType::BigInt;
        p.value = Value::integer(len == 1 ? int64_t(bytes[0]) : readLeSigned(bytes, len));
    };
    auto setFloat = [&p](const uint8_t *bytes, int len) {
        p.type.type = len == 4 ? SqlType::Real : SqlType::Float;
        if (len == 4) {
            float f;
            std::memcpy(&f, bytes, 4);
            p.value = Value::real(f);
        } else {
            double d;
            std::memcpy(&d, bytes, 8);
            p.value = Value::real(d);
        }
    };
    auto setMoney = [&p](const uint8_t *bytes, int len) {
        p.type = ColumnType{SqlType::Numeric, 0, 19, 4};
        int64_t units = 0;
        if (len == 4)
            units = int32_t(le32(bytes));
        else
            units = int64_t((uint64_t(le32(bytes)) << 32) | le32(bytes + 4));
        // Money counts units of 1/10000: 20000 becomes the integer 2 and 25000 the real 2.5. The
        // 8-byte form sends its high 32 bits first.
        p.value = units % 10000 == 0 ? Value::integer(units / 10000) : Value::real(double(units) / 10000.0);
    };
    auto varLength = [&r](int maxLen, std::initializer_list<int> allowed) {
        const int len = r.u8();
        // A length byte of 0 means NULL; any other must be one of the allowed sizes, so an IntN
        // value of 3 bytes throws ProtocolError.
        if (len != 0 && (len > maxLen || std::find(allowed.begin(), allowed.end(), len) == allowed.end()))
            throw ProtocolError("bad value length");
        return len;
    };

    switch (t) {
    case type::Int1: setInteger(r.bytes(1), 1); break;
    case type::Int2: setInteger(r.bytes(2), 2); break;
    case type::Int4: setInteger(r.bytes(4), 4); break;
    case type::Int8: setInteger(r.bytes(8), 8); break;
    case type::IntN: {
        const int maxLen = r.u8();
        const int len = varLength(8, {1, 2, 4, 8});
        if (len == 0) {
            // A NULL still takes its type from the declared maximum length, defaulting to int.
            p.type.type = maxLen == 1 ? SqlType::TinyInt : maxLen == 2 ? SqlType::SmallInt : maxLen == 8 ? SqlType::BigInt : SqlType::Int;
        } else {
            setInteger(r.bytes(len), len);
        }
        break;
    }
    case type::Bit:
        p.type.type = SqlType::Bit;
        p.value = Value::integer(r.u8() != 0);
        break;
    case type::BitN: {
        r.u8();
        p.type.type = SqlType::Bit;
        if (varLength(1, {1}))
            p.value = Value::integer(r.u8() != 0);
        break;
    }
    case type::Flt4: setFloat(r.bytes(4), 4); break;
    case type::Flt8: setFloat(r.bytes(8), 8); break;
    case type::FltN: {
        const int maxLen = r.u8();
        p.type.type = maxLen == 4 ? SqlType::Real : SqlType::Float;
        if (const int len = varLength(8, {4, 8}))
            setFloat(r.bytes(len), len);
        break;
    }
    case type::Money: setMoney(r.bytes(8), 8); break;
    case type::Money4: setMoney(r.bytes(4), 4); break;
    case type::MoneyN: {
        r.u8();
        p.type = ColumnType{SqlType::Numeric, 0, 19, 4};
        if (const int len = varLength(8, {4, 8}))
            setMoney(r.bytes(len), len);
        break;
    }
    case type::DateTime:
        p.type.type = SqlType::DateTime;
        p.value = dateTimeValue(r.bytes(8), 8);
        break;
    case type::DateTim4:
        p.type.type = SqlType::DateTime;
        p.value = dateTimeValue(r.bytes(4), 4);
        break;
    case type::DateTimN: {
        r.u8();
        p.type.type = SqlType::DateTime;
        if (const int len = varLength(8, {4, 8}))
            p.value = dateTimeValue(r.bytes(len), len);
        break;
    }
    case type::Date: {
        p.type.type = SqlType::DateTime;
        if (varLength(3, {3}))
            p.value = Value::text(formatDateTime(date3(r.bytes(3)), 0, false));
        break;
    }
    case type::Time:
    case type::DateTime2:
    case type::DateTimeOffset: {
        const int scale = r.u8();
        if (scale > 7)
            throw ProtocolError("bad time scale");
        // Time bytes depend on scale: 3 for 0–2, 4 for 3–4, 5 for 5–7. DATETIME2 adds 3 date
        // bytes, and DATETIMEOFFSET adds 5: the date plus a 2-byte offset in minutes.
        const int timeLen = scale <= 2 ? 3 : scale <= 4 ? 4 : 5;
        const int extra = t == type::Time ? 0 : t == type::DateTime2 ? 3 : 5;
        p.type.type = t == type::Time ? SqlType::VarChar : SqlType::DateTime;
        const int len = varLength(timeLen + extra, {timeLen + extra});
        if (len == 0)
            break;
        const uint8_t *b = r.bytes(len);
        int64_t ms = timeMs(b, timeLen, scale);
        if (t == type::Time) {
            // Keeps only hh:mi:ss[.mmm] from the timestamp formatted on day 0.
            p.value = Value::text(formatDateTime(0, ms).substr(11));
            break;
        }
        int64_t days = date3(b + timeLen);
        if (t == type::DateTimeOffset) {
            // stored as UTC; show the client's local wall time
            const auto offset = int16_t(b[timeLen + 3] | (b[timeLen + 4] << 8));
            ms += int64_t(offset) * 60000;
            while (ms < 0) { ms += 86400000; --days; }
            while (ms >= 86400000) { ms -= 86400000; ++days; }
        }
        p.value = Value::text(formatDateTime(days, ms));
        break;
    }
    case type::DecimalN:
    case type::NumericN: {
        r.u8();
        const int precision = r.u8();
        const int scale = r.u8();
        if (precision < 1 || precision > 38 || scale > precision)
            throw ProtocolError("bad numeric precision");
        p.type = ColumnType{SqlType::Numeric, 0, precision, scale};
        // the driver sends the shortest magnitude that holds the value, not the
        // 5/9/13/17-byte sizes of the precision
        const int len = r.u8();
        if (len == 0)
            break;
        if (len < 2 || len > 17)
            throw ProtocolError("bad numeric length");
        const bool positive = r.u8() != 0;
        const uint8_t *mag = r.bytes(size_t(len - 1));
        u128 m = 0;
        // The magnitude arrives little-endian, so it is assembled from its last byte down.
        for (int i = len - 2; i >= 0; --i)
            m = (m << 8) | mag[i];
        // Whole numbers that fit int64_t stay exact integers; anything with a scale becomes a
        // double, so 12345 at scale 2 is 123.45.
        if (scale == 0 && m <= u128(INT64_MAX)) {
            p.value = Value::integer(positive ? int64_t(m) : -int64_t(m));
        } else {
            const long double x = static_cast<long double>(m) / std::pow(10.0L, scale);
            p.value = Value::real(double(positive ? x : -x));
        }
        break;
    }
    case type::BigVarChar:
    case type::BigChar:
    case type::NVarChar:
    case type::NChar: {
        const bool wide = t == type::NVarChar || t == type::NChar;
        const uint16_t maxLen = r.u16();
        const uint8_t *collation = r.bytes(5);
        // The low 20 bits of the collation's first four bytes give the locale id used to decode
        // single-byte text.
        const uint32_t lcid = le32(collation) & 0xFFFFF;
        p.type.type = wide ? (t == type::NChar ? SqlType::NChar : SqlType::NVarChar)
                           : (t == type::BigChar ? SqlType::Char : SqlType::VarChar);
        p.type.length = 0;   // binders declare arbitrary lengths; the value's own length counts
        bool isNull = false;
        std::string text;
        // A maximum length of 0xFFFF marks the (max) form, read as PLP chunks; otherwise a u16
        // length follows, and 0xFFFF there means NULL.
        if (maxLen == 0xFFFF) {
            text = readLongText(r, wide, lcid, &isNull);
        } else {
            const uint16_t len = r.u16();
            isNull = len == 0xFFFF;
            if (!isNull) {
                const uint8_t *b = r.bytes(len);
                text = wide ? utf16leToUtf8(b, len) : decodeCodePage(std::string_view(reinterpret_cast<const char *>(b), len), lcid);
            }
        }
        if (!isNull)
            p.value = Value::text(std::move(text));
        break;
    }
    case type::Text:
    case type::NText: {
        const bool wide = t == type::NText;
        // The declared maximum length is read and ignored; later a length of all ones leaves the
        // value NULL.
        r.u32();
        const uint32_t lcid = le32(r.bytes(5)) & 0xFFFFF;
        p.type.type = wide ? SqlType::NVarChar : SqlType::VarChar;
        const uint32_t len = r.u32();
        if (len != 0xFFFFFFFF) {
            const uint8_t *b = r.bytes(len);
            p.value = Value::text(wide ? utf16leToUtf8(b, len)
                                       : decodeCodePage(std::string_view(reinterpret_cast<const char *>(b), len), lcid));
        }
        break;
    }
    default:
        // Any other type byte throws UnsupportedType, carrying the byte and the parameter ordinal.
        throw UnsupportedType(t, ordinal);
    }
    return p;
}

}  // namespace lab::tds
