// The TSQL collation and the SQL functions translated T-SQL calls.
#include "engine/EngineInternal.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace lab {

namespace {

// The lab's collation: letter case does not matter (Hangul has none) and trailing
// blanks are ignored, as SQL Server compares text.
int compareTsql(void *, int n1, const void *p1, int n2, const void *p2)
{
    // The collation hands over byte pointers with lengths, not NUL-terminated strings. Trailing
    // spaces are dropped first by shrinking each length, so "abc  " and "abc" compare as equal.
    auto *a = static_cast<const unsigned char *>(p1);
    auto *b = static_cast<const unsigned char *>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    // Only the shared prefix is compared, byte by byte, with A–Z folded to a–z. Bytes of
    // multi-byte UTF-8 characters are compared unfolded, so non-ASCII text sorts in byte order.
    int n = n1 < n2 ? n1 : n2;
    for (int i = 0; i < n; ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When the prefix is equal, the shorter text sorts first: "ab" against "abc" gives -1.
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

SqlError makeError(int number, std::string message)
{
    SqlError e;
    e.number = number;
    e.message = std::move(message);
    return e;
}

// The user-data pointer is the SessionState that registerBuiltins passed when it registered the
// function. It is null if registration was given a null state.
SessionState *stateOf(sqlite3_context *ctx)
{
    return static_cast<SessionState *>(sqlite3_user_data(ctx));
}

// The error is kept in pendingError so that the caller reports this number and message rather than
// SQLite's. sqlite3_result_error then stops the statement.
void fail(sqlite3_context *ctx, const SqlError &e)
{
    if (SessionState *state = stateOf(ctx))
        state->pendingError = e;
    sqlite3_result_error(ctx, e.message.c_str(), -1);
}

std::vector<Value> argsOf(int argc, sqlite3_value **argv)
{
    std::vector<Value> out;
    out.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i)
        out.push_back(fromSqlite(argv[i]));
    return out;
}

// A function body that may throw SqlError.
template <typename F>
void guarded(sqlite3_context *ctx, int argc, sqlite3_value **argv, F body)
{
    // A C++ exception must not pass into SQLite's C callback chain. A SqlError keeps its number,
    // and any other std::exception becomes error 50000 carrying what().
    try {
        toSqlite(ctx, body(argsOf(argc, argv)));
    } catch (const SqlError &e) {
        fail(ctx, e);
    } catch (const std::exception &e) {
        fail(ctx, makeError(50000, e.what()));
    }
}

bool anyNull(const std::vector<Value> &args)
{
    for (const auto &a : args)
        if (a.isNull())
            return true;
    return false;
}

// ---------------------------------------------------------------- text helpers

// Byte offsets of each character start, plus the end.
std::vector<size_t> charStarts(const std::string &s)
{
    // A byte starts a character unless it is a continuation byte (10xxxxxx). For "aé" (bytes 61 C3
    // A9) the result is {0,1,3}. The closing entry means starts[k+1]-starts[k] is the byte length
    // of character k and size()-1 is the character count.
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(s.size());
    return starts;
}

// The start and count are 0-based and counted in characters. A negative start is treated as 0. The
// result is empty when count ≤ 0 or the start is past the end, and the end is clamped: "hello"
// from 3 for 10 gives chars 5, to 5, "lo".
std::string charSlice(const std::string &s, int64_t from, int64_t count)
{
    std::vector<size_t> starts = charStarts(s);
    int64_t chars = static_cast<int64_t>(starts.size()) - 1;
    if (from < 0)
        from = 0;
    if (count <= 0 || from >= chars)
        return {};
    int64_t to = std::min(chars, from + count);
    return s.substr(starts[static_cast<size_t>(from)], starts[static_cast<size_t>(to)] - starts[static_cast<size_t>(from)]);
}

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Byte position of `needle` in `hay` from byte `from`, ignoring ASCII case; npos if none.
size_t findFolded(const std::string &hay, const std::string &needle, size_t from)
{
    // An empty needle never matches. fnCharindex therefore returns 0 for it, and fnReplace handles
    // the empty case before calling.
    if (needle.empty() || needle.size() > hay.size())
        return std::string::npos;
    for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
        // Positions in the middle of a multi-byte character are skipped, so a hit always falls on
        // a character boundary that fnCharindex can turn into a character position.
        if ((static_cast<unsigned char>(hay[i]) & 0xC0) == 0x80)
            continue;
        size_t k = 0;
        // Bytes are compared with only ASCII letters folded, so case is ignored for A–Z and
        // nothing else.
        while (k < needle.size() && foldAscii(hay[i + k]) == foldAscii(needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string::npos;
}

// Only the space character is trimmed; tabs and other blanks stay.
std::string rtrimBlanks(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

std::string ltrimBlanks(const std::string &s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

// Numbers for arithmetic: text converts as SQL Server converts it for the other operand.
Value numeric(const Value &v, bool wantReal)
{
    // Values that are not text pass through unchanged. Text is converted with convertToType to
    // float or int, depending on what the other operand needs.
    if (v.kind != Value::Kind::Text)
        return v;
    ColumnType t = ColumnType::fromDeclaration(wantReal ? "float" : "int");
    std::string s = v.s;
    // When an int is wanted, text containing '.', 'e' or 'E' raises 245 before any conversion is
    // tried.
    if (!wantReal && s.find_first_of(".eE") != std::string::npos) {
        // "1.5" + an int: SQL Server refuses the conversion
        throw makeError(245, "Conversion failed when converting the varchar value '" + s + "' to data type int.");
    }
    return convertToType(v, t);
}

Value addValues(const Value &a, const Value &b)
{
    // NULL on either side yields NULL. Otherwise a text operand makes the result the concatenation
    // of both toText forms, and numbers are only added when neither side is text.
    if (a.isNull() || b.isNull())
        return Value::null();
    if (a.kind == Value::Kind::Text || b.kind == Value::Kind::Text)
        return Value::text(a.toText() + b.toText());
    if (a.kind == Value::Kind::Int && b.kind == Value::Kind::Int) {
        int64_t r = 0;
        // Two integers use a checked 64-bit add; an overflow raises 8115 instead of wrapping.
        if (__builtin_add_overflow(a.i, b.i, &r))
            throw makeError(8115, "Arithmetic overflow error converting expression to data type int.");
        return Value::integer(r);
    }
    return Value::real(a.toDouble() + b.toDouble());
}

Value divide(const Value &a0, const Value &b0, bool modulo)
{
    if (a0.isNull() || b0.isNull())
        return Value::null();
    // The first check uses the raw kinds: a text operand is converted to float when the other side
    // is real, and to int otherwise. So "1.5" divided by an int raises 245.
    bool real = a0.kind == Value::Kind::Real || b0.kind == Value::Kind::Real;
    Value a = numeric(a0, real), b = numeric(b0, real);
    // This is decided again after conversion, because text converted for a real side has itself
    // become Real.
    real = a.kind == Value::Kind::Real || b.kind == Value::Kind::Real;
    if (b.toDouble() == 0)
        throw makeError(8134, "Divide by zero error encountered.");
    if (!real) {
        // C++ integer % and / truncate toward zero, and the remainder takes the dividend's sign:
        // -7 % 2 gives -1 and -7 / 2 gives -3.
        if (modulo)
            return Value::integer(a.i % b.i);
        return Value::integer(a.i / b.i);   // truncates toward zero, as SQL Server does
    }
    if (modulo)
        return Value::real(std::fmod(a.toDouble(), b.toDouble()));
    return Value::real(a.toDouble() / b.toDouble());
}

double roundTo(double x, int64_t digits, bool truncate)
{
    // The value is scaled by 10^digits, rounded, then scaled back, and digits may be negative. For
    // 1234 with -2, p = 0.01, v = 12.34, rounds to 12, and 12 / 0.01 gives 1200.
    double p = std::pow(10.0, static_cast<double>(digits));
    double v = x * p;
    // The tolerance grows with the magnitude of v and is never below 1e-9, so large scaled values
    // still snap.
    double eps = 1e-9 * std::max(1.0, std::fabs(v));
    double nearest = std::round(v);
    double r;
    // The snap applies to truncation too, so truncating 79.9999999999 gives 80, not 79.
    if (std::fabs(v - nearest) < eps) {
        // binary noise around a whole number (20.32 / 2.54 * 10 = 79.999…)
        r = nearest;
    } else if (truncate) {
        r = std::trunc(v);
    } else {
        // a half (within noise) rounds away from zero
        double frac = v - std::trunc(v);
        // A half within the tolerance goes away from zero: 2.5 gives 3 and -2.5 gives -3. This
        // also catches 2.4999999999, which std::round alone would send to 2.
        if (std::fabs(std::fabs(frac) - 0.5) < eps)
            r = std::trunc(v) + (v > 0 ? 1 : -1);
        else
            r = std::round(v);
    }
    return r / p;
}

// ---------------------------------------------------------------- dates

struct DateTime {
    // The defaults are 1900-01-01 00:00:00.000. toDateTime overwrites every field from the
    // normalized text.
    int y = 1900, mo = 1, d = 1, h = 0, mi = 0, s = 0, ms = 0;
};

// Returns days since 1970-01-01 in the proleptic Gregorian calendar, counting years from March so
// that the leap day falls last. For 2000-03-01: era 5, yoe 0, doy 0, giving 5·146097 − 719468 =
// 11017.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // January and February are counted as months 11 and 12 of the previous year.
    y -= m <= 2;
    // The era uses floor division, so negative years land in the right 400-year cycle.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// This is the inverse of daysFromCivil. Adding 719468 moves day 0 to 0000-03-01, the start of the
// first 400-year era.
void civilFromDays(int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t yy = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // The months were counted from March, so January and February move back to the following civil
    // year.
    y = static_cast<int>(yy + (m <= 2));
}

// Only text that parseDateTime accepts is a date; integers and reals raise 241 as well. The
// normalized form always has all seven fields for the sscanf that follows.
DateTime toDateTime(const Value &v)
{
    std::string norm;
    if (v.kind != Value::Kind::Text || !parseDateTime(v.s, norm))
        throw makeError(241, "Conversion failed when converting date and/or time from character string.");
    DateTime t;
    std::sscanf(norm.c_str(), "%d-%d-%d %d:%d:%d.%d", &t.y, &t.mo, &t.d, &t.h, &t.mi, &t.s, &t.ms);
    return t;
}

// The output has the same shape that parseDateTime produces, so results of DATEADD read back
// through toDateTime.
std::string formatDateTime(const DateTime &t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.y, t.mo, t.d, t.h, t.mi, t.s, t.ms);
    return buf;
}

int64_t totalMillis(const DateTime &t)
{
    return ((daysFromCivil(t.y, t.mo, t.d) * 24 + t.h) * 60 + t.mi) * 60000 + t.s * 1000 + t.ms;
}

DateTime fromMillis(int64_t ms)
{
    DateTime t;
    // Floor division keeps the remainder non-negative before 1970: -1 ms gives days -1 and rest
    // 86399999, which is 1969-12-31 23:59:59.999.
    int64_t days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    int64_t rest = ms - days * 86400000;
    civilFromDays(days, t.y, t.mo, t.d);
    t.h = static_cast<int>(rest / 3600000);
    t.mi = static_cast<int>(rest / 60000 % 60);
    t.s = static_cast<int>(rest / 1000 % 60);
    t.ms = static_cast<int>(rest % 1000);
    return t;
}

// m must be 1–12. February has 29 days in Gregorian leap years (2000 yes, 1900 no).
int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[m - 1];
}

DateTime dateAdd(const std::string &part, int64_t n, DateTime t)
{
    if (part == "year" || part == "quarter" || part == "month") {
        // Year, quarter and month parts add whole months, and the day is clamped to the new
        // month's length. 2024-01-31 plus 1 month gives 2024-02-29.
        int64_t months = part == "year" ? n * 12 : part == "quarter" ? n * 3 : n;
        // Months are counted from year 0, so one division and one remainder give the new year and
        // month.
        int64_t total = static_cast<int64_t>(t.y) * 12 + (t.mo - 1) + months;
        t.y = static_cast<int>(total / 12);
        t.mo = static_cast<int>(total % 12) + 1;
        t.d = std::min(t.d, daysInMonth(t.y, t.mo));
        return t;
    }
    // The remaining parts become milliseconds. Part names are compared exactly as spelled, and any
    // name not listed, "millisecond" included, counts as 1 ms.
    int64_t unit = part == "week" ? 7 * 86400000LL
                   : part == "day" ? 86400000LL
                   : part == "hour" ? 3600000LL
                   : part == "minute" ? 60000LL
                   : part == "second" ? 1000LL
                   : 1LL;
    return fromMillis(totalMillis(t) + n * unit);
}

// Parts are matched exactly as spelled; a name not listed yields 0.
int64_t datePart(const std::string &part, const DateTime &t)
{
    if (part == "year")
        return t.y;
    if (part == "quarter")
        return (t.mo - 1) / 3 + 1;
    if (part == "month")
        return t.mo;
    if (part == "day")
        return t.d;
    if (part == "hour")
        return t.h;
    if (part == "minute")
        return t.mi;
    if (part == "second")
        return t.s;
    if (part == "millisecond")
        return t.ms;
    int64_t days = daysFromCivil(t.y, t.mo, t.d);
    // Days since the epoch mod 7 are kept non-negative, and +4 puts 1970-01-01 on Thursday. For
    // 1970-01-04, (3 + 7 + 4) % 7 = 0 is Sunday, reported as weekday 1.
    int64_t weekday = ((days % 7) + 7 + 4) % 7;   // 0 = Sunday; 1970-01-01 was a Thursday
    if (part == "weekday")
        return weekday + 1;
    if (part == "week") {
        int64_t jan1 = daysFromCivil(t.y, 1, 1);
        int64_t jan1Weekday = ((jan1 % 7) + 7 + 4) % 7;
        // Week 1 is the week holding January 1, and weeks start on Sunday. If January 1 is a
        // Thursday (4), January 4 gives (3 + 4) / 7 + 1 = 2.
        return (days - jan1 + jan1Weekday) / 7 + 1;
    }
    return 0;
}

int64_t dateDiff(const std::string &part, const DateTime &a, const DateTime &b)
{
    // counts the boundaries crossed, as SQL Server does
    if (part == "year")
        return b.y - a.y;
    // Quarter and month count boundaries and ignore the days: 2023-12-31 to 2024-01-01 is 1 year,
    // 1 quarter and 1 month.
    if (part == "quarter")
        return (b.y * 4 + (b.mo - 1) / 3) - (a.y * 4 + (a.mo - 1) / 3);
    if (part == "month")
        return (b.y * 12 + b.mo) - (a.y * 12 + a.mo);
    // Day numbers ignore the time of day, so 23:59 to 00:00 the next day counts as 1 day.
    int64_t da = daysFromCivil(a.y, a.mo, a.d), db = daysFromCivil(b.y, b.mo, b.d);
    if (part == "day")
        return db - da;
    if (part == "week") {
        // Returns the index of the Sunday-starting week. Epoch day 3 (Sunday) shifts to 7, index
        // 1, while day 2 (Saturday) shifts to 6, index 0. Floor division keeps dates before 1970
        // correct.
        auto sundayIndex = [](int64_t days) {
            int64_t shifted = days + 4;   // weeks starting on Sunday
            return shifted >= 0 ? shifted / 7 : -((-shifted + 6) / 7);
        };
        return sundayIndex(db) - sundayIndex(da);
    }
    // Hours, then minutes and seconds, are built on the day numbers while dropping smaller units,
    // so only crossed boundaries count: 10:59:59 to 11:00:00 is 1 hour.
    int64_t ha = da * 24 + a.h, hb = db * 24 + b.h;
    if (part == "hour")
        return hb - ha;
    int64_t ma = ha * 60 + a.mi, mb = hb * 60 + b.mi;
    if (part == "minute")
        return mb - ma;
    int64_t sa = ma * 60 + a.s, sb = mb * 60 + b.s;
    if (part == "second")
        return sb - sa;
    // Any other part is the exact difference in milliseconds.
    return totalMillis(b) - totalMillis(a);
}

bool looksLikeDateTime(const std::string &s)
{
    // "yyyy-mm-dd hh:mi:ss" with optional fraction: what GETDATE() and datetime columns hold
    if (s.size() < 19 || s[4] != '-' || s[7] != '-' || s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    std::string norm;
    return parseDateTime(s, norm);
}

std::string styledDate(const std::string &text, int style)
{
    // The text has already passed looksLikeDateTime in fnConvert, so this parse succeeds there.
    // The seconds-free styles drop the milliseconds.
    DateTime t = toDateTime(Value::text(text));
    char buf[64];
    switch (style) {
    case 112: std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.y, t.mo, t.d); break;
    case 23: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.y, t.mo, t.d); break;
    case 102: std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", t.y, t.mo, t.d); break;
    case 111: std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", t.y, t.mo, t.d); break;
    case 108:
    case 8: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.h, t.mi, t.s); break;
    case 120:
    case 20: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.y, t.mo, t.d, t.h, t.mi, t.s); break;
    case 126:
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.y, t.mo, t.d, t.h, t.mi, t.s, t.ms);
        break;
    default: return formatDateTime(t);   // 121, 21 and anything else: ODBC canonical with milliseconds
    }
    return buf;
}

// ---------------------------------------------------------------- LIKE

// SQL Server patterns: % any run, _ one character, [abc] [a-z] [^abc] sets; letters match
// regardless of case. Each element but % matches exactly one character, so a greedy match
// that backs up to the last % is complete and takes at most value × pattern steps.
struct LikeElement {
    // For Literal, c holds the folded code point. A Set keeps inclusive folded ranges, and negate
    // marks [^...].
    enum class Kind { Literal, One, Any, Set } kind = Kind::Literal;
    uint32_t c = 0;
    bool negate = false;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};

uint32_t foldCode(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// An escape of -1 means no escape character. The pattern arrives as code points, so each element
// stands for one character and never one byte.
std::vector<LikeElement> compileLike(const std::vector<uint32_t> &p, int64_t escape)
{
    std::vector<LikeElement> out;
    for (size_t i = 0; i < p.size(); ++i) {
        LikeElement e;
        uint32_t c = p[i];
        // The character after the escape is a literal, even if it is %, _ or [. An escape as the
        // last pattern character is not an escape and is read as itself by the branches below.
        if (escape >= 0 && c == static_cast<uint32_t>(escape) && i + 1 < p.size()) {
            e.c = foldCode(p[++i]);
        } else if (c == '%') {
            // Runs of % collapse into one Any, since likeMatch only remembers the most recent Any.
            if (!out.empty() && out.back().kind == LikeElement::Kind::Any)
                continue;
            e.kind = LikeElement::Kind::Any;
        } else if (c == '_') {
            e.kind = LikeElement::Kind::One;
        } else if (c == '[') {
            size_t close = i + 1;
            while (close < p.size() && p[close] != ']')
                ++close;
            // A '[' with no later ']' is an ordinary literal '['.
            if (close >= p.size()) {
                e.c = c;
            } else {
                e.kind = LikeElement::Kind::Set;
                size_t k = i + 1;
                // '^' negates only directly after '['. "[]" yields a set with no members, which
                // matches no character.
                if (k < close && p[k] == '^') {
                    e.negate = true;
                    ++k;
                }
                for (; k < close; ++k) {
                    // A range needs a character between '-' and ']'. So "[a-]" holds 'a' and '-'
                    // as single members.
                    if (k + 2 < close && p[k + 1] == '-') {
                        e.ranges.emplace_back(foldCode(p[k]), foldCode(p[k + 2]));
                        k += 2;
                    } else {
                        e.ranges.emplace_back(foldCode(p[k]), foldCode(p[k]));
                    }
                }
                // Matching resumes after the ']'.
                i = close;
            }
        } else {
            e.c = foldCode(c);
        }
        out.push_back(std::move(e));
    }
    return out;
}

bool matchesOne(const LikeElement &e, uint32_t c)
{
    // Case is folded on the value side too, so "A" matches "[a-c]".
    c = foldCode(c);
    switch (e.kind) {
    case LikeElement::Kind::One: return true;
    case LikeElement::Kind::Literal: return e.c == c;
    case LikeElement::Kind::Set: {
        bool found = false;
        for (const auto &r : e.ranges)
            if (c >= r.first && c <= r.second)
                found = true;
        // found != negate flips the result for [^...]: "x" is outside [^abc]'s ranges, so it
        // matches.
        return found != e.negate;
    }
    case LikeElement::Kind::Any: return false;
    }
    return false;
}

bool likeMatch(const std::vector<uint32_t> &v, const std::vector<LikeElement> &p)
{
    // star keeps the last Any element and resume the value position it is absorbing from. On a
    // mismatch the Any takes one more character and the elements after it are retried. For "abcd"
    // against "%cd", the retries restart at b, then at c, which matches.
    size_t vi = 0, pi = 0, star = std::string::npos, resume = 0;
    while (vi < v.size()) {
        if (pi < p.size() && p[pi].kind == LikeElement::Kind::Any) {
            star = pi++;
            resume = vi;
        } else if (pi < p.size() && matchesOne(p[pi], v[vi])) {
            ++vi;
            ++pi;
        } else if (star != std::string::npos) {
            pi = star + 1;
            vi = ++resume;
        } else {
            return false;
        }
    }
    // Trailing % elements match the empty rest of the value.
    while (pi < p.size() && p[pi].kind == LikeElement::Kind::Any)
        ++pi;
    return pi == p.size();
}

// The lead byte sets the sequence length and continuation bytes add six bits each: C3 A9 gives
// (0x03 << 6) | 0x29 = 0xE9. A byte below 0xC0 is taken as a one-byte code point.
std::vector<uint32_t> codePoints(const std::string &s)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t len = 1;
        if (c >= 0xF0) {
            cp = c & 0x07;
            len = 4;
        } else if (c >= 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xC0) {
            cp = c & 0x1F;
            len = 2;
        }
        // A sequence cut off at the end of the text uses only the bytes present.
        for (size_t k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

// ---------------------------------------------------------------- registration

using Body = Value (*)(const std::vector<Value> &);

// An argc of -1 lets SQLite pass any number of arguments. The same name with different counts
// becomes separate overloads.
struct Builtin {
    const char *name;
    int argc;
    Body body;
    bool deterministic;
};

Value fnAdd(const std::vector<Value> &a) { return addValues(a[0], a[1]); }
Value fnDiv(const std::vector<Value> &a) { return divide(a[0], a[1], false); }
Value fnMod(const std::vector<Value> &a) { return divide(a[0], a[1], true); }

// The arguments are the type declaration text, the value, the style (NULL means 0), and in the
// 4-argument form a decimal count for reals.
Value fnConvert(const std::vector<Value> &a)
{
    const Value &v = a[1];
    if (v.isNull())
        return v;
    ColumnType type = ColumnType::fromDeclaration(a[0].toText());
    int style = a[2].isNull() ? 0 : static_cast<int>(a[2].toInt());
    if (type.isText()) {
        std::string text;
        // Only text shaped like a datetime, with a nonzero style, is restyled through styledDate.
        if (v.kind == Value::Kind::Text && style != 0 && looksLikeDateTime(v.s))
            text = styledDate(v.s, style);
        else if (v.kind == Value::Kind::Real && a.size() > 3 && !a[3].isNull()) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*f", static_cast<int>(a[3].toInt()), v.r);
            text = buf;
        } else
            text = v.toText();
        // The text is then cut or padded to the declared length by convertToType.
        return convertToType(Value::text(text), type);
    }
    return convertToType(v, type);
}

Value fnRound(const std::vector<Value> &a)
{
    if (a[0].isNull() || a[1].isNull())
        return Value::null();
    // A nonzero third argument truncates instead of rounding.
    bool truncate = a.size() > 2 && !a[2].isNull() && a[2].toInt() != 0;
    int64_t digits = a[1].toInt();
    Value x = a[0].kind == Value::Kind::Text ? numeric(a[0], true) : a[0];
    // Integers with non-negative digits come back unchanged. Negative digits round through
    // doubles: 1250 with -2 gives v = 12.5, a half, so 13 and then 1300.
    if (x.kind == Value::Kind::Int) {
        if (digits >= 0)
            return x;
        return Value::integer(static_cast<int64_t>(roundTo(static_cast<double>(x.i), digits, truncate)));
    }
    return Value::real(roundTo(x.r, digits, truncate));
}

Value fnCharindex(const std::vector<Value> &a)
{
    if (a[0].isNull() || a[1].isNull())
        return Value::null();
    std::string needle = a[0].toText(), hay = a[1].toText();
    size_t fromByte = 0;
    // The optional start is a 1-based character position; NULL or a value ≤ 1 searches from the
    // beginning.
    if (a.size() > 2 && !a[2].isNull() && a[2].toInt() > 1) {
        std::vector<size_t> starts = charStarts(hay);
        size_t idx = static_cast<size_t>(a[2].toInt() - 1);
        // A start past the last character finds nothing and returns 0.
        if (idx >= starts.size() - 1)
            return Value::integer(0);
        fromByte = starts[idx];
    }
    size_t pos = findFolded(hay, needle, fromByte);
    if (pos == std::string::npos)
        return Value::integer(0);
    // The byte offset becomes a 1-based character position. In "éa", "a" sits at byte 2, the
    // prefix "é" is one character, so the result is 2.
    return Value::integer(static_cast<int64_t>(utf8Length(hay.substr(0, pos))) + 1);
}

Value fnLeft(const std::vector<Value> &a)
{
    if (anyNull(a))
        return Value::null();
    // A negative length raises 536; a length of 0 gives empty text.
    if (a[1].toInt() < 0)
        throw makeError(536, "Invalid length parameter passed to the left function.");
    return Value::text(charSlice(a[0].toText(), 0, a[1].toInt()));
}

Value fnRight(const std::vector<Value> &a)
{
    if (anyNull(a))
        return Value::null();
    if (a[1].toInt() < 0)
        throw makeError(536, "Invalid length parameter passed to the right function.");
    std::string s = a[0].toText();
    int64_t len = static_cast<int64_t>(utf8Length(s));
    // The count is clamped to the text length, so RIGHT('abc', 5) gives 'abc'.
    int64_t n = std::min(len, a[1].toInt());
    return Value::text(charSlice(s, len - n, n));
}

Value fnLen(const std::vector<Value> &a)
{
    if (a[0].isNull())
        return Value::null();
    // LEN counts characters after dropping trailing spaces; leading spaces still count.
    return Value::integer(static_cast<int64_t>(utf8Length(rtrimBlanks(a[0].toText()))));
}

Value fnDatalength(const std::vector<Value> &a)
{
    if (a[0].isNull())
        return Value::null();
    // Integers and reals report the fixed sizes 4 and 8, whatever their value.
    if (a[0].kind == Value::Kind::Int)
        return Value::integer(4);
    if (a[0].kind == Value::Kind::Real)
        return Value::integer(8);
    // bytes in the lab's code page: Hangul takes two
    int64_t n = 0;
    // Code points below 0x80 count one byte and all others two: "a가" gives 3.
    for (uint32_t cp : codePoints(a[0].s))
        n += cp < 0x80 ? 1 : 2;
    return Value::integer(n);
}

Value fnSubstring(const std::vector<Value> &a)
{
    if (anyNull(a))
        return Value::null();
    // start may be 0 or negative. Characters are taken from max(start, 1) up to position start +
    // len − 1: SUBSTRING('abcdef', -1, 4) takes 2 characters, "ab".
    int64_t start = a[1].toInt(), len = a[2].toInt();
    if (len < 0)
        throw makeError(537, "Invalid length parameter passed to the substring function.");
    int64_t end = start + len;   // characters before `end` (1-based) are taken
    int64_t from = std::max<int64_t>(start, 1);
    // When end ≤ from the count is ≤ 0 and charSlice returns empty text.
    return Value::text(charSlice(a[0].toText(), from - 1, end - from));
}

Value fnLtrim(const std::vector<Value> &a)
{
    return a[0].isNull() ? a[0] : Value::text(ltrimBlanks(a[0].toText()));
}

Value fnRtrim(const std::vector<Value> &a)
{
    return a[0].isNull() ? a[0] : Value::text(rtrimBlanks(a[0].toText()));
}

Value fnTrim(const std::vector<Value> &a)
{
    return a[0].isNull() ? a[0] : Value::text(rtrimBlanks(ltrimBlanks(a[0].toText())));
}

Value fnReplace(const std::vector<Value> &a)
{
    if (anyNull(a))
        return Value::null();
    std::string s = a[0].toText(), find = a[1].toText(), repl = a[2].toText();
    // An empty search text leaves the input unchanged.
    if (find.empty())
        return Value::text(s);
    std::string out;
    size_t pos = 0;
    for (;;) {
        // The search ignores ASCII case and continues after each hit, so inserted text is never
        // scanned again: REPLACE('aAa', 'a', 'b') gives 'bbb'.
        size_t hit = findFolded(s, find, pos);
        if (hit == std::string::npos)
            break;
        out += s.substr(pos, hit - pos) + repl;
        pos = hit + find.size();
    }
    return Value::text(out + s.substr(pos));
}

Value fnCeiling(const std::vector<Value> &a)
{
    // Integers pass through; every other input, text included, comes back as a real.
    if (a[0].isNull() || a[0].kind == Value::Kind::Int)
        return a[0];
    return Value::real(std::ceil(numeric(a[0], true).toDouble()));
}

Value fnFloor(const std::vector<Value> &a)
{
    if (a[0].isNull() || a[0].kind == Value::Kind::Int)
        return a[0];
    return Value::real(std::floor(numeric(a[0], true).toDouble()));
}

Value fnSign(const std::vector<Value> &a)
{
    if (a[0].isNull())
        return a[0];
    double d = numeric(a[0], true).toDouble();
    int s = d > 0 ? 1 : d < 0 ? -1 : 0;
    // The sign keeps the input's kind: an integer gives 1, 0 or -1, anything else a real.
    return a[0].kind == Value::Kind::Int ? Value::integer(s) : Value::real(s);
}

Value fnPower(const std::vector<Value> &a)
{
    if (anyNull(a))
        return Value::null();
    double r = std::pow(numeric(a[0], true).toDouble(), numeric(a[1], true).toDouble());
    // An integer base gives an integer result, with the double cast toward zero: POWER(2, 0.5)
    // gives 1.
    if (a[0].kind == Value::Kind::Int)
        return Value::integer(static_cast<int64_t>(r));
    return Value::real(r);
}

Value fnSqrt(const std::vector<Value> &a)
{
    if (a[0].isNull())
        return a[0];
    return Value::real(std::sqrt(numeric(a[0], true).toDouble()));
}

Value fnIsnumeric(const std::vector<Value> &a)
{
    // NULL gives 0 and any number gives 1. Text is trimmed of spaces, then counts only if strtod
    // consumes all of it: "1e5" gives 1, "12a" gives 0.
    if (a[0].isNull())
        return Value::integer(0);
    if (a[0].kind != Value::Kind::Text)
        return Value::integer(1);
    std::string s = rtrimBlanks(ltrimBlanks(a[0].s));
    if (s.empty())
        return Value::integer(0);
    char *end = nullptr;
    std::strtod(s.c_str(), &end);
    return Value::integer(*end == '\0' ? 1 : 0);
}

Value fnSpace(const std::vector<Value> &a)
{
    // NULL or a negative count gives NULL, and the length is capped at 8000 spaces.
    if (a[0].isNull() || a[0].toInt() < 0)
        return Value::null();
    return Value::text(std::string(static_cast<size_t>(std::min<int64_t>(a[0].toInt(), 8000)), ' '));
}

Value fnReplicate(const std::vector<Value> &a)
{
    if (anyNull(a) || a[1].toInt() < 0)
        return Value::null();
    std::string s = a[0].toText(), out;
    // Copies stop once the result reaches 8000 bytes. The last copy is appended whole, so the
    // length can pass 8000 by less than one copy.
    for (int64_t i = 0; i < a[1].toInt() && out.size() < 8000; ++i)
        out += s;
    return Value::text(out);
}

Value fnReverse(const std::vector<Value> &a)
{
    if (a[0].isNull())
        return a[0];
    std::string s = a[0].toText();
    std::vector<size_t> starts = charStarts(s);
    std::string out;
    // The loop walks character starts from last to first, so multi-byte characters keep their byte
    // order.
    for (size_t i = starts.size() - 1; i > 0; --i)
        out += s.substr(starts[i - 1], starts[i] - starts[i - 1]);
    return Value::text(out);
}

Value fnConcat(const std::vector<Value> &a)
{
    std::string out;
    // Arguments are joined in order through toText.
    for (const auto &v : a)
        out += v.toText();
    return Value::text(out);
}

Value fnStr(const std::vector<Value> &a)
{
    if (a[0].isNull())
        return a[0];
    // The width defaults to 10 and the decimals to 0; decimals are clamped to 0–16, and the number
    // is right-aligned in the width.
    int length = a.size() > 1 ? static_cast<int>(a[1].toInt()) : 10;
    int decimals = a.size() > 2 ? static_cast<int>(a[2].toInt()) : 0;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%*.*f", length, std::max(0, std::min(decimals, 16)),
                  numeric(a[0], true).toDouble());
    std::string s = buf;
    // A number too wide for the width becomes that many asterisks: STR(123456, 3) gives "***".
    if (static_cast<int>(s.size()) > length)
        s = std::string(static_cast<size_t>(std::max(length, 0)), '*');
    return Value::text(s);
}

Value fnYear(const std::vector<Value> &a)
{
    return a[0].isNull() ? a[0] : Value::integer(toDateTime(a[0]).y);
}

Value fnMonth(const std::vector<Value> &a)
{
    return a[0].isNull() ? a[0] : Value::integer(toDateTime(a[0]).mo);
}

Value fnDay(const std::vector<Value> &a)
{
    return a[0].isNull() ? a[0] : Value::integer(toDateTime(a[0]).d);
}

Value fnDateadd(const std::vector<Value> &a)
{
    if (a[1].isNull() || a[2].isNull())
        return Value::null();
    // The count converts like an int operand, so text such as "1.5" raises 245. The result is text
    // in the canonical datetime format.
    Value n = numeric(a[1], false);
    return Value::text(formatDateTime(dateAdd(a[0].toText(), n.toInt(), toDateTime(a[2]))));
}

Value fnDatediff(const std::vector<Value> &a)
{
    if (a[1].isNull() || a[2].isNull())
        return Value::null();
    // The result is the end date (third argument) minus the start date (second), counted in
    // boundaries of the part named in the first.
    return Value::integer(dateDiff(a[0].toText(), toDateTime(a[1]), toDateTime(a[2])));
}

Value fnDatepart(const std::vector<Value> &a)
{
    if (a[1].isNull())
        return Value::null();
    return Value::integer(datePart(a[0].toText(), toDateTime(a[1])));
}

Value fnLike(const std::vector<Value> &a)
{
    if (a[0].isNull() || a[1].isNull())
        return Value::null();
    int64_t escape = -1;
    if (a.size() > 2 && !a[2].isNull()) {
        std::vector<uint32_t> e = codePoints(a[2].toText());
        // The escape must be exactly one character, else 506 is raised.
        if (e.size() != 1)
            throw makeError(506, "The invalid escape character \"" + a[2].toText()
                                     + "\" was specified in a LIKE predicate.");
        escape = e[0];
    }
    // Value and pattern are both decoded to code points, so _ matches one whole multi-byte
    // character.
    return Value::integer(likeMatch(codePoints(a[0].toText()), compileLike(codePoints(a[1].toText()), escape)) ? 1 : 0);
}

// Instantiating the template per body gives each function its own callback with SQLite's C
// signature.
template <Body B>
void call(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    guarded(ctx, argc, argv, B);
}

// sqlite3_aggregate_context zeroes the state on first use. Both sums are kept so that the final
// step can choose an integer or a real result.
struct AvgState {
    long double sum = 0;
    int64_t intSum = 0;
    int64_t count = 0;
    bool allInt = true;
};

void avgStep(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // A null context means the allocation failed, and the row is skipped.
    auto *st = static_cast<AvgState *>(sqlite3_aggregate_context(ctx, sizeof(AvgState)));
    if (!st)
        return;
    int type = sqlite3_value_type(argv[0]);
    // NULLs are neither summed nor counted.
    if (type == SQLITE_NULL)
        return;
    if (type == SQLITE_INTEGER) {
        st->intSum += sqlite3_value_int64(argv[0]);
        st->sum += static_cast<long double>(sqlite3_value_int64(argv[0]));
    } else {
        st->allInt = false;
        st->sum += sqlite3_value_double(argv[0]);
    }
    ++st->count;
}

void avgFinal(sqlite3_context *ctx)
{
    // A size of 0 asks only for an existing context. It is null when no row reached avgStep, which
    // yields NULL.
    auto *st = static_cast<AvgState *>(sqlite3_aggregate_context(ctx, 0));
    if (!st || st->count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    if (st->allInt)
        sqlite3_result_int64(ctx, st->intSum / st->count);   // AVG of integers stays an integer
    else
        sqlite3_result_double(ctx, static_cast<double>(st->sum / st->count));
}

}  // namespace

Value fromSqlite(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Value::real(sqlite3_value_double(v));
    case SQLITE_NULL: return Value::null();
    default:
        // BLOBs also reach this branch and become text of their bytes. The text pointer is fetched
        // before the byte count.
        return Value::text(std::string(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                       static_cast<size_t>(sqlite3_value_bytes(v))));
    }
}

void toSqlite(sqlite3_context *ctx, const Value &v)
{
    switch (v.kind) {
    case Value::Kind::Null: sqlite3_result_null(ctx); break;
    case Value::Kind::Int: sqlite3_result_int64(ctx, v.i); break;
    case Value::Kind::Real: sqlite3_result_double(ctx, v.r); break;
    case Value::Kind::Text:
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since v may not outlive this call.
        sqlite3_result_text(ctx, v.s.data(), static_cast<int>(v.s.size()), SQLITE_TRANSIENT);
        break;
    }
}

void registerBuiltins(sqlite3 *db, SessionState *state)
{
    // Registers the "TSQL" collation with compareTsql as its comparison callback.
    sqlite3_create_collation_v2(db, "TSQL", SQLITE_UTF8, nullptr, compareTsql, nullptr);
    static const Builtin builtins[] = {
        {"tsql_add", 2, fnAdd, true},
        {"tsql_div", 2, fnDiv, true},
        {"tsql_mod", 2, fnMod, true},
        {"tsql_convert", 3, fnConvert, true},
        {"tsql_convert", 4, fnConvert, true},
        {"tsql_round", 2, fnRound, true},
        {"tsql_round", 3, fnRound, true},
        {"tsql_charindex", 2, fnCharindex, true},
        {"tsql_charindex", 3, fnCharindex, true},
        {"tsql_left", 2, fnLeft, true},
        {"tsql_right", 2, fnRight, true},
        {"tsql_len", 1, fnLen, true},
        {"tsql_datalength", 1, fnDatalength, true},
        {"tsql_substring", 3, fnSubstring, true},
        {"tsql_ltrim", 1, fnLtrim, true},
        {"tsql_rtrim", 1, fnRtrim, true},
        {"tsql_trim", 1, fnTrim, true},
        {"tsql_replace", 3, fnReplace, true},
        {"tsql_ceiling", 1, fnCeiling, true},
        {"tsql_floor", 1, fnFloor, true},
        {"tsql_sign", 1, fnSign, true},
        {"tsql_power", 2, fnPower, true},
        {"tsql_sqrt", 1, fnSqrt, true},
        {"tsql_isnumeric", 1, fnIsnumeric, true},
        {"tsql_space", 1, fnSpace, true},
        {"tsql_replicate", 2, fnReplicate, true},
        {"tsql_reverse", 1, fnReverse, true},
        {"tsql_concat", -1, fnConcat, true},
        {"tsql_str", -1, fnStr, true},
        {"tsql_year", 1, fnYear, true},
        {"tsql_month", 1, fnMonth, true},
        {"tsql_day", 1, fnDay, true},
        {"tsql_dateadd", 3, fnDateadd, true},
        {"tsql_datediff", 3, fnDatediff, true},
        {"tsql_datepart", 2, fnDatepart, true},
        {"tsql_like", 2, fnLike, true},
        {"tsql_like", 3, fnLike, true},
    };
    // Bodies are chosen at compile time so each gets its own C callback.
    static const std::map<Body, void (*)(sqlite3_context *, int, sqlite3_value **)> callbacks = {
        {fnAdd, call<fnAdd>}, {fnDiv, call<fnDiv>}, {fnMod, call<fnMod>}, {fnConvert, call<fnConvert>},
        {fnRound, call<fnRound>}, {fnCharindex, call<fnCharindex>}, {fnLeft, call<fnLeft>},
        {fnRight, call<fnRight>}, {fnLen, call<fnLen>}, {fnDatalength, call<fnDatalength>},
        {fnSubstring, call<fnSubstring>}, {fnLtrim, call<fnLtrim>}, {fnRtrim, call<fnRtrim>},
        {fnTrim, call<fnTrim>}, {fnReplace, call<fnReplace>}, {fnCeiling, call<fnCeiling>},
        {fnFloor, call<fnFloor>}, {fnSign, call<fnSign>}, {fnPower, call<fnPower>}, {fnSqrt, call<fnSqrt>},
        {fnIsnumeric, call<fnIsnumeric>}, {fnSpace, call<fnSpace>}, {fnReplicate, call<fnReplicate>},
        {fnReverse, call<fnReverse>}, {fnConcat, call<fnConcat>}, {fnStr, call<fnStr>}, {fnYear, call<fnYear>},
        {fnMonth, call<fnMonth>}, {fnDay, call<fnDay>}, {fnDateadd, call<fnDateadd>},
        {fnDatediff, call<fnDatediff>}, {fnDatepart, call<fnDatepart>}, {fnLike, call<fnLike>},
    };
    // Each body must also appear in the callbacks map. at() throws std::out_of_range for a body
    // missing there.
    for (const auto &b : builtins) {
        int flags = SQLITE_UTF8 | (b.deterministic ? SQLITE_DETERMINISTIC : 0);
        // The session state goes in as user data; stateOf reads it back to record pendingError.
        sqlite3_create_function_v2(db, b.name, b.argc, flags, state, callbacks.at(b.body), nullptr, nullptr, nullptr);
    }
    // The aggregate gets step and final callbacks instead of a scalar one.
    sqlite3_create_function_v2(db, "tsql_avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, state, nullptr, avgStep,
                               avgFinal, nullptr);
}

}  // namespace lab
