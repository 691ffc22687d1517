// The file server's web side: thumbnails, the upload tree and product pictures as static files.
#include "web/WebFiles.h"
#include "web/WebPages.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace lab {

namespace web {

namespace {

// Reads at most limit bytes and trims the string to what was actually read, so a file that cannot
// be opened gives an empty string.
std::string readHead(const fs::path &file, size_t limit)
{
    std::ifstream in(file, std::ios::binary);
    std::string data(limit, '\0');
    in.read(data.data(), static_cast<std::streamsize>(limit));
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

// Compares path elements, not characters: root /srv/files accepts /srv/files/a.jpg but refuses
// /srv/filesX/a.jpg, whose element "filesX" differs from "files" as a whole.
bool isInside(const fs::path &root, const fs::path &file)
{
    auto r = root.begin();
    auto f = file.begin();
    for (; r != root.end(); ++r, ++f) {
        if (r->empty())
            continue;   // a trailing separator of the root
        if (f == file.end() || *r != *f)
            return false;
    }
    return true;
}

// Takes the digits after leading spaces, up to the first other character: " 300px" gives 300,
// "12.5" gives 12, and "-5" or "" give 0; passing one million returns 0 at once, so the int never
// overflows.
int leadingNumber(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    int value = 0;
    bool any = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        any = true;
        if (value > 1000000)
            return 0;
        ++i;
    }
    return any ? value : 0;
}

// Returns the quoted value of name="…" or name='…' only where the name starts a word, so asking
// for width skips stroke-width="3" and keeps searching; no match gives an empty string.
std::string attribute(const std::string &tag, const std::string &name)
{
    size_t pos = 0;
    while ((pos = tag.find(name + "=", pos)) != std::string::npos) {
        const bool wordStart = pos == 0 || tag[pos - 1] == ' ' || tag[pos - 1] == '\n' || tag[pos - 1] == '\t';
        const size_t valueStart = pos + name.size() + 1;
        if (wordStart && valueStart < tag.size() && (tag[valueStart] == '"' || tag[valueStart] == '\'')) {
            const size_t end = tag.find(tag[valueStart], valueStart + 1);
            if (end != std::string::npos)
                return tag.substr(valueStart + 1, end - valueStart - 1);
        }
        pos = valueStart;
    }
    return {};
}

// Only the first <svg …> start tag counts. Width and height attributes win, and if either is not
// positive the third and fourth viewBox numbers are used instead.
std::optional<std::pair<int, int>> svgSize(const std::string &head)
{
    const size_t open = head.find("<svg");
    if (open == std::string::npos)
        return std::nullopt;
    const size_t close = head.find('>', open);
    const std::string tag = head.substr(open, close == std::string::npos ? std::string::npos : close - open);
    int width = leadingNumber(attribute(tag, "width"));
    int height = leadingNumber(attribute(tag, "height"));
    if (width <= 0 || height <= 0) {
        // "0 0 w h"
        std::string box = attribute(tag, "viewBox");
        // Commas and spaces both separate the numbers, so "0,0,300,225" gives values {0, 0, 300,
        // 225}, a size of 300 by 225.
        std::replace(box.begin(), box.end(), ',', ' ');
        int values[4] = {};
        size_t pos = 0;
        for (int &v : values) {
            while (pos < box.size() && box[pos] == ' ')
                ++pos;
            v = leadingNumber(box.substr(pos));
            pos = box.find(' ', pos);
            if (pos == std::string::npos)
                pos = box.size();
        }
        width = values[2];
        height = values[3];
    }
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return std::make_pair(width, height);
}

// An optional UTF-8 byte order mark and whitespace may come before either the <svg tag itself or
// an XML declaration that has <svg somewhere after it.
bool looksLikeSvg(const std::string &head)
{
    size_t i = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\n' || head[i] == '\r' || head[i] == '\t'))
        ++i;
    if (head.compare(i, 4, "<svg") == 0)
        return true;
    return head.compare(i, 5, "<?xml") == 0 && head.find("<svg") != std::string::npos;
}

}  // namespace

// Splits on both slash kinds; any ".." segment refuses the request, and empty or "." segments drop
// out, so "a//b\\c.jpg" becomes root/a/b/c.jpg.
std::optional<fs::path> resolveUnder(const fs::path &root, const std::string &relative)
{
    if (relative.find('\0') != std::string::npos)
        return std::nullopt;
    fs::path path = root;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string part = relative.substr(start, end - start);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".")
            path /= part;
        start = end + 1;
    }
    std::error_code ec;
    // Only an existing regular file is served; directories and missing names give nothing.
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    // Canonical forms resolve links on disk, so a link under root that leads elsewhere fails
    // isInside; the canonical path is what is returned.
    const fs::path canonicalRoot = fs::canonical(root, ec);
    if (ec)
        return std::nullopt;
    const fs::path canonicalFile = fs::canonical(path, ec);
    if (ec || !isInside(canonicalRoot, canonicalFile))
        return std::nullopt;
    return canonicalFile;
}

// The name must be a single file name. It is tried exactly, then by an ASCII case-insensitive scan
// of the folder, then, unless it already ends in .svg, with ".svg" added: "X_Y_Z_.jpg" is found as
// "X_Y_Z_.jpg.svg", where demo drawings are stored.
std::optional<fs::path> findPicture(const fs::path &folder, const std::string &name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        return std::nullopt;
    const auto find = [&folder](const std::string &wanted) -> std::optional<fs::path> {
        if (auto exact = resolveUnder(folder, wanted))
            return exact;
        std::error_code ec;
        const std::string lower = toLowerAscii(wanted);
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string candidate = it->path().filename().string();
            // The case-insensitive hit goes through resolveUnder again, so it passes the same
            // checks as an exact name.
            if (toLowerAscii(candidate) == lower)
                return resolveUnder(folder, candidate);
        }
        return std::nullopt;
    };
    if (auto found = find(name))
        return found;
    if (toLowerAscii(fs::path(name).extension().string()) != ".svg")
        return find(name + ".svg");
    return std::nullopt;
}

// An empty result means the file is not shown as a picture; SVG counts only when svgIsPicture is
// set.
std::string pictureTypeOf(const fs::path &file, bool svgIsPicture)
{
    const std::string ext = toLowerAscii(file.extension().string());
    if (ext == ".jpg" || ext == ".jpeg")
        return "image/jpeg";
    if (ext == ".png")
        return "image/png";
    if (ext == ".gif")
        return "image/gif";
    if (ext == ".bmp")
        return "image/bmp";
    if (ext == ".svg" && svgIsPicture)
        return "image/svg+xml";
    return {};
}

// The stream is shared with the content provider so it stays open while the response is written; a
// size that cannot be read or a file that cannot be opened answers not-found.
void sendFile(httplib::Response &response, const fs::path &file, bool svgIsPicture)
{
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (ec || !*stream) {
        sendNotFound(response);
        return;
    }
    std::string type = pictureTypeOf(file, svgIsPicture);
    // Other files go out as a download under their own name, percent-encoded.
    if (type.empty()) {
        type = "application/octet-stream";
        response.set_header("Content-Disposition",
                            "attachment; filename*=UTF-8''" + urlEncode(file.filename().string()));
    }
    response.set_header("X-Content-Type-Options", "nosniff");
    // opened on its own, a stored file runs nothing and reaches nothing
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; sandbox");
    response.status = 200;
    response.set_content_provider(
        static_cast<size_t>(size), type,
        [stream](size_t offset, size_t length, httplib::DataSink &sink) {
            // Each call serves up to 64 KiB at the asked offset; clearing the state and seeking
            // every time keeps an earlier end of file from blocking later reads.
            char buffer[64 * 1024];
            stream->clear();
            stream->seekg(static_cast<std::streamoff>(offset));
            stream->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
            const auto got = stream->gcount();
            if (got <= 0)
                return false;
            return sink.write(buffer, static_cast<size_t>(got));
        });
}

// Reads the first 256 KiB and tells the type by its leading bytes: PNG sizes are big-endian at 16
// and 20, GIF sizes little-endian at 6 to 9.
std::optional<std::pair<int, int>> pictureSize(const fs::path &file)
{
    const std::string d = readHead(file, 256 * 1024);
    const auto byte = [&d](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(d[i])); };
    const auto be16 = [&](size_t i) { return static_cast<int>(byte(i) << 8 | byte(i + 1)); };
    const auto be32 = [&](size_t i) { return static_cast<int>(byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3)); };

    if (d.size() >= 24 && d.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0)
        return std::make_pair(be32(16), be32(20));
    if (d.size() >= 10 && d.compare(0, 4, "GIF8") == 0)
        return std::make_pair(static_cast<int>(byte(6) | byte(7) << 8), static_cast<int>(byte(8) | byte(9) << 8));
    // Walks JPEG segments to the first frame header; 0xFF fill bytes are skipped one at a time,
    // and markers 0x01 and 0xD0 to 0xD9 carry no length.
    if (d.size() >= 4 && d.compare(0, 2, "\xFF\xD8") == 0) {
        size_t pos = 2;
        while (pos + 4 <= d.size()) {
            if (byte(pos) != 0xFF)
                break;
            const unsigned marker = byte(pos + 1);
            if (marker == 0xFF) {
                ++pos;
                continue;
            }
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
                pos += 2;
                continue;
            }
            // Frame markers are 0xC0 to 0xCF except 0xC4, 0xC8 and 0xCC; height sits at pos+5 and
            // width at pos+7, returned as width, height.
            const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame && pos + 9 <= d.size())
                return std::make_pair(be16(pos + 7), be16(pos + 5));
            // Other segments are skipped by their length, which counts its own two bytes, plus the
            // marker's two bytes.
            pos += 2 + static_cast<size_t>(be16(pos + 2));
        }
        return std::nullopt;
    }
    if (looksLikeSvg(d.substr(0, 4096)))
        return svgSize(d.substr(0, 4096));
    return std::nullopt;
}

}  // namespace web

// Each tree resolves the rest of the request under its base; only /productImage sends SVG as a
// picture, so an SVG reached through another tree goes out as a download.
void addFilePages(WebRouter &router, WebSite &site)
{
    const fs::path root = site.fileRoot;
    const auto serveBelow = [](fs::path base, bool svgIsPicture = false) {
        return [base, svgIsPicture](const WebRequest &request, httplib::Response &response) {
            if (const auto file = web::resolveUnder(base, request.rest))
                web::sendFile(response, *file, svgIsPicture);
            else
                web::sendNotFound(response, "파일을 찾을 수 없습니다.");
        };
    };
    // Thumbnails mirror the upload tree below "tmp_thumb"; the upload tree itself is the
    // FTP root, published under "/tmp_client".
    router.tree("/tmp_thumb", serveBelow(root / "tmp_thumb"));
    router.tree("/tmp_client", serveBelow(root));
    router.tree("/productImage", serveBelow(root / web::kPictureFolder, true));
}

}  // namespace lab
