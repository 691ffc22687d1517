/*
 * Turns each httplib request into a WebRequest and hands it to the registered handler. It also
 * supplies the text helpers the pages share. dispatch splits the target at '?' and decodes the
 * path. Parameters come from the query and, for form-encoded POSTs, from the body, and go into a
 * multimap under lowercased, trimmed keys. An exact page match on the lowercased path wins first.
 * Otherwise the first tree prefix in registration order wins, and anything else gets the 404 page.
 * Incoming text that is not valid UTF-8 is read as CP949 and converted.
 */
#include "web/WebRouter.h"

#include <httplib.h>
#include <iconv.h>

#include <cerrno>
#include <charconv>

namespace lab {

namespace {

void addParams(std::multimap<std::string, std::string> &params, const std::string &text)
{
    size_t start = 0;
    // `<=` lets the last pair, after the final '&', be read. Empty pairs are skipped, so "a=1&&b"
    // yields a="1" and b="" (a key without '=' gets an empty value). Repeated keys are all kept.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            // '+' means a blank here. Key and value are decoded and converted to UTF-8 separately.
            std::string key = web::toUtf8(web::urlDecode(pair.substr(0, eq), true));
            std::string value = eq == std::string::npos
                ? std::string() : web::toUtf8(web::urlDecode(pair.substr(eq + 1), true));
            // Lowercasing and trimming let "Q" or " q " be found by param("q"). A key that ends up
            // empty is dropped.
            key = web::toLowerAscii(web::trim(key));
            if (!key.empty())
                params.emplace(std::move(key), std::move(value));
        }
        // When `end` is the text's size, this moves `start` past it and ends the loop.
        start = end + 1;
    }
}

bool startsWith(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool WebRequest::has(const std::string &key) const
{
    return params.count(web::toLowerAscii(key)) != 0;
}

std::string WebRequest::param(const std::string &key, const std::string &fallback) const
{
    const auto it = params.find(web::toLowerAscii(key));
    // With repeated keys, multimap::find returns one of them. The value is trimmed on every read.
    return it == params.end() ? fallback : web::trim(it->second);
}

int WebRequest::intParam(const std::string &key, int fallback) const
{
    const std::string text = param(key);
    int value = 0;
    const char *first = text.data();
    const char *last = text.data() + text.size();
    // from_chars rejects a leading '+', so it is skipped here. " +5 " gives 5. "5x", "" or a
    // number beyond int range gives the fallback.
    if (first != last && *first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || ptr != last)
        return fallback;
    return value;
}

void WebRouter::page(const std::string &path, Handler handler)
{
    // Paths match without regard to ASCII case. Registering the same path again replaces the
    // earlier handler.
    m_pages[web::toLowerAscii(path)] = std::move(handler);
}

void WebRouter::tree(const std::string &prefix, Handler handler)
{
    // Trees are tried in registration order and the first match wins, so a longer prefix must be
    // added before a shorter one that covers it.
    m_trees.emplace_back(web::toLowerAscii(prefix), std::move(handler));
}

void WebRouter::dispatch(const httplib::Request &request, httplib::Response &response) const
{
    const size_t question = request.target.find('?');
    WebRequest web{request, request.method, {}, {}, {}, {}};
    // Decoded with '+' kept literally, since '+' stands for a blank only in query and form text.
    web.path = web::toUtf8(web::urlDecode(request.target.substr(0, question), false));
    if (question != std::string::npos) {
        web.rawQuery = request.target.substr(question + 1);
        addParams(web.params, web.rawQuery);
    }
    // Body parameters are added after the query's, so a key present in both has two values.
    if (request.method == "POST"
        && startsWith(web::toLowerAscii(request.get_header_value("Content-Type")),
                      "application/x-www-form-urlencoded"))
        addParams(web.params, request.body);

    const std::string key = web::toLowerAscii(web.path);
    if (const auto it = m_pages.find(key); it != m_pages.end()) {
        it->second(web, response);
        return;
    }
    for (const auto &[prefix, handler] : m_trees) {
        // The added "/" requires a folder boundary. Prefix "/img" matches "/img/a.png" but not
        // "/imgx" or "/img" itself. `rest` ("a.png") keeps the original letter case.
        if (startsWith(key, prefix + "/")) {
            web.rest = web.path.substr(prefix.size() + 1);
            handler(web, response);
            return;
        }
    }
    web::sendNotFound(response);
}

namespace web {

std::string htmlEscape(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        // Both quote kinds are escaped, so the result fits in text and in single- or double-quoted
        // attributes.
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string urlEncode(const std::string &text, bool keepSlash)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '-' || c == '_' || c == '.' || c == '~' || (keepSlash && c == '/')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High then low nibble: byte 0xEA becomes "%EA".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string urlDecode(const std::string &text, bool plusIsBlank)
{
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' without two hex digits after it ("%4", "%zz") is kept literally.
        if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else if (c == '+' && plusIsBlank) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

bool isValidUtf8(const std::string &text)
{
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = text[i];
        int extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        // A sequence cut off at the end of the text is invalid.
        if (i + extra >= text.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char d = text[i + k];
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (C0 80 gives 0, below 0x80), surrogates and code points above
        // 0x10FFFF.
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string toUtf8(const std::string &text)
{
    // Valid UTF-8 passes unchanged. Anything else is treated as CP949, and any failure returns the
    // input as it was.
    if (isValidUtf8(text))
        return text;
    iconv_t cd = iconv_open("UTF-8", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    // CP949 uses one byte for ASCII and two for Hangul, which become at most three UTF-8 bytes, so
    // twice the input size leaves room.
    std::string out(text.size() * 2 + 4, '\0');
    char *in = const_cast<char *>(text.data());
    size_t inLeft = text.size();
    char *outPtr = out.data();
    size_t outLeft = out.size();
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (rc == static_cast<size_t>(-1))
        return text;
    // Keeps only the bytes iconv wrote.
    out.resize(out.size() - outLeft);
    return out;
}

std::string trim(const std::string &text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string toLowerAscii(std::string text)
{
    // Only A–Z change, so UTF-8 multi-byte sequences pass untouched.
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string htmlPage(const std::string &title, const std::string &body, const std::string &head)
{
    // Only the title is escaped. `head` and `body` go in as given, so callers escape their own
    // values.
    return "<!DOCTYPE html>\n<html lang=\"ko\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
        + htmlEscape(title) + "</title>\n" + head + "</head>\n<body>\n" + body + "</body>\n</html>\n";
}

void sendHtml(httplib::Response &response, const std::string &html, int status)
{
    response.status = status;
    response.set_content(html, "text/html; charset=utf-8");
}

void sendNotFound(httplib::Response &response, const std::string &message)
{
    // An empty message gets the default Korean text. Any message is escaped before it is shown.
    const std::string text = message.empty() ? std::string("페이지를 찾을 수 없습니다.") : message;
    sendHtml(response, htmlPage("404", "<p>" + htmlEscape(text) + "</p>\n"), 404);
}

}  // namespace web
}  // namespace lab
