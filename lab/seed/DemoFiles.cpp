/*
 * Creates, under a file-server root, the files that the lab's download tables name. writeDemoFiles
 * reads every ClientUploadSub row (joined to its ClientUpload and customer) and every uploadTBLSub
 * row. It maps each row to a folder: clientDownloadFolder for customer uploads, "/productFormat"
 * for format files. It then writes each missing file at exactly the recorded size. Names ending in
 * ".jpg" get a landscape JPEG from demoJpeg, padded with APP15 segments. Other names get a
 * repeated text line (".txt") or splitmix64 bytes seeded by the FNV-1a hash of the name, so a
 * given name always yields the same content.
 */
#include "seed/DemoFiles.h"

#include "engine/Engine.h"
#include "seed/BlockJpeg.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace lab {

namespace {

constexpr int kBlocksWide = 80;   // 640 x 480 pixels
constexpr int kBlocksHigh = 60;

struct Colour {
    double r, g, b;
};

Colour mix(const Colour &a, const Colour &b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Converts HSV to RGB with h in degrees, s and v in 0..1, scaled to 0..255. int(h) picks the
// 60-degree sector, and 300..360 lands in default. Example: hue(0, 1, 1) gives c = 1, x = 0, m =
// 0, so {255, 0, 0}.
Colour hue(double h, double s, double v)
{
    h = std::fmod(h, 360.0) / 60.0;
    const double c = v * s;
    const double x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
    const double m = v - c;
    Colour rgb{};
    switch (int(h)) {
    case 0: rgb = {c, x, 0}; break;
    case 1: rgb = {x, c, 0}; break;
    case 2: rgb = {0, c, x}; break;
    case 3: rgb = {0, x, c}; break;
    case 4: rgb = {x, 0, c}; break;
    default: rgb = {c, 0, x}; break;
    }
    return {(rgb.r + m) * 255, (rgb.g + m) * 255, (rgb.b + m) * 255};
}

// The colour of the block at (bx, by): sky, sun and hills.
Colour landscape(uint64_t seed, int bx, int by, int blocksX, int blocksY)
{
    // seed % 360 picks the base hue, and the grass, sun and sky hues are fixed offsets from it, so
    // one seed gives one palette.
    const double base = double(seed % 360);
    const double x = (bx + 0.5) / blocksX;
    const double y = (by + 0.5) / blocksY;
    // Uses seed bits from 9 upward to place the sun's centre between 0.2 and 0.79 of the width.
    const double sunX = 0.2 + double((seed >> 9) % 60) / 100.0;
    const double sunY = 0.25;
    // The hill line, as a fraction of the height from the top, wobbles about 0.62 by at most 0.12.
    // Blocks below it are grass.
    const double hill = 0.62 + 0.08 * std::sin(x * 6.3 + double(seed % 7)) + 0.04 * std::sin(x * 17.0);
    if (y > hill)
        return mix(hue(base + 120, 0.55, 0.55), hue(base + 150, 0.6, 0.3), (y - hill) / (1 - hill));
    // Scales dx by 80/60 so the sun is round in pixels rather than in the unit square. The 0.012
    // threshold gives a radius of about 0.11 of the height.
    const double dx = (x - sunX) * blocksX / blocksY;
    const double dy = y - sunY;
    if (dx * dx + dy * dy < 0.012)
        return hue(base + 40, 0.35, 1.0);
    return mix(hue(base + 200, 0.45, 0.95), hue(base + 220, 0.25, 1.0), y / hill);
}

uint64_t nameHash(const std::string &text)
{
    uint64_t h = 1469598103934665603ull;   // FNV-1a
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

std::string standInBytes(const std::string &name, size_t size)
{
    std::string data(size, '\0');
    // The ".txt" test is case-sensitive, unlike isPicture. The line repeats with CRLF endings and
    // is cut off mid-line at `size`.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
        const std::string line = "quillaro-lab demo file " + name + "\r\n";
        for (size_t i = 0; i < size; ++i)
            data[i] = line[i % line.size()];
        return data;
    }
    // The hash of the name seeds the generator, so reruns produce byte-identical files.
    uint64_t x = nameHash(name);
    for (size_t i = 0; i < size; ++i) {
        x += 0x9E3779B97F4A7C15ull;   // splitmix64
        uint64_t z = x;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        data[i] = char((z ^ (z >> 31)) & 0xFF);
    }
    return data;
}

bool isPicture(const std::string &name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    // Lower-cases the extension so "A.JPG" also counts as a picture.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".jpg";
}

// Splits on either slash and keeps empty parts, so "/a/b" gives {"", "a", "b"} and "" gives {""}.
// The result is never empty, which callers rely on for back().
std::vector<std::string> components(const std::string &path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    parts.push_back(part);
    return parts;
}

bool isDrive(const std::string &component)
{
    return !component.empty() && component.back() == ':';
}

// A name that stays inside its folder.
bool isPlainName(const std::string &name)
{
    // Rejects empty, ".", "..", any slash or backslash, and embedded NUL, so a component cannot
    // climb out of or jump across folders.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos
        && name.find('\0') == std::string::npos;
}

bool writeFile(const fs::path &path, const std::string &data, std::string *error)
{
    std::error_code ec;
    // Errors here go into ec and are dropped; a folder that could not be made shows up as a failed
    // stream below.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
    // Closes before the check so that a failing final flush also marks the stream as failed.
    out.close();
    if (!out) {
        if (error)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace

std::string demoJpeg(uint64_t seed, size_t size)
{
    BlockJpeg jpeg(kBlocksWide, kBlocksHigh);
    for (int by = 0; by < kBlocksHigh; ++by) {
        for (int bx = 0; bx < kBlocksWide; ++bx) {
            const Colour c = landscape(seed, bx, by, kBlocksWide, kBlocksHigh);
            const auto level = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            jpeg.set(bx, by, {level(c.r), level(c.g), level(c.b)});
        }
    }
    const std::string picture = jpeg.encode();

    // Application segments (APP15) after the start marker make up the size; a rest too small
    // for one goes after the end.
    std::string padding;
    // Example: a 3000-byte picture asked for as 3010 leaves 10 missing. That yields one segment,
    // FF EF, length 8 (the length counts its own two bytes), then 6 zero bytes, leaving 0.
    size_t missing = size > picture.size() ? size - picture.size() : 0;
    while (missing >= 4) {
        // 65533 caps the length field at 65535, the most two bytes hold. A rest of 4 gives an
        // empty segment of length 2.
        const size_t payload = std::min<size_t>(missing - 4, 65533);
        padding += "\xFF\xEF";
        padding.push_back(char((payload + 2) >> 8));
        padding.push_back(char((payload + 2) & 0xFF));
        padding.append(payload, '\0');
        missing -= payload + 4;
    }
    // Segments go right after the first two bytes, the start marker. If `size` is below the
    // picture's size, missing is 0 and the result is longer than `size`.
    return picture.substr(0, 2) + padding + picture.substr(2) + std::string(missing, '\0');
}

std::string clientDownloadFolder(const std::string &uploadDay, const std::string &customerName,
                                 const std::string &adscode, const std::string &orderNumber,
                                 const std::string &sequence, const std::string &labFolder)
{
    // Example: "D:\Orders\0412" splits into {"D:", "Orders", "0412"}, so f0 = "0412" and f1 =
    // "Orders".
    const std::vector<std::string> parts = components(labFolder);
    std::string f0 = parts.back();
    std::string f1 = parts.size() > 1 ? parts[parts.size() - 2] : std::string();
    if (isDrive(f0))
        f0.clear();
    if (isDrive(f1))
        f1.clear();
    std::string folder = "/" + uploadDay + "/" + customerName;
    if (!f1.empty()) {
        // With adscode "ABC1234", order "55", f1 "Orders" and f0 "0412", the result is
        // "/day/name(ABC-1234-55)/Orders/0412".
        folder += "(" + adscode.substr(0, 3) + "-" + (adscode.size() >= 4 ? adscode.substr(adscode.size() - 4) : adscode)
            + "-" + orderNumber + ")/" + f1;
    } else {
        // Example: "D:\0412" clears f1 as a drive, so the result is "/day/name(ABC1234)/seq/0412".
        // A bare "D:" also clears f0, giving "/day/name(ABC1234)/seq".
        folder += "(" + adscode + ")/" + sequence;
    }
    return f0.empty() ? folder : folder + "/" + f0;
}

bool writeDemoFiles(Engine &engine, const std::string &fileRoot, std::string *error)
{
    std::unique_ptr<Session> session = engine.newSession();
    if (!session) {
        if (error)
            *error = "cannot open the lab database";
        return false;
    }
    struct File {
        std::string folder;   // below the root, "/" separated
        std::string name;
        int64_t size = 0;
    };
    std::vector<File> files;
    // The second SELECT pads uploadTBLSub with NULLs so both halves share columns. A NULL first
    // column is what marks a format file below. substr keeps the date part of Uploaddate.
    const char *const sql =
        "SELECT substr(u.Uploaddate, 1, 10), trim(c.customername), trim(c.areacode) || trim(c.customercode),"
        " u.ASerial, u.Sequenceno, s.UpFolder, s.Upfilename, s.Upfilesize"
        " FROM ClientUploadSub s JOIN ClientUpload u ON u.UID = s.PUID JOIN customer c ON c.UID = u.CustomerUID"
        " UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, NULL, fname, fsize FROM uploadTBLSub";
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(session->db(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
        if (error)
            *error = std::string("cannot read the download tables: ") + sqlite3_errmsg(session->db());
        return false;
    }
    // Calls sqlite3_column_text before sqlite3_column_bytes, the order SQLite needs for the byte
    // count to match the returned text. NULL becomes "".
    const auto column = [&stmt](int i) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
        return text ? std::string(text, size_t(sqlite3_column_bytes(stmt, i))) : std::string();
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        File f;
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL)
            f.folder = "/productFormat";
        else
            f.folder = clientDownloadFolder(column(0), column(1), column(2), column(3), column(4), column(5));
        f.name = column(6);
        f.size = sqlite3_column_int64(stmt, 7);
        files.push_back(std::move(f));
    }
    // All rows are collected and the statement finalized before any file is written.
    sqlite3_finalize(stmt);

    bool ok = true;
    for (const File &f : files) {
        // Empty folder parts, such as the one before the leading "/", are allowed; every other
        // part must be a plain name.
        bool inside = isPlainName(f.name) && f.size >= 0;
        for (const std::string &part : components(f.folder))
            inside = inside && (part.empty() || isPlainName(part));
        if (!inside)
            continue;
        // Dropping the leading "/" makes the folder relative, so it joins below fileRoot instead
        // of replacing it.
        const fs::path path = fs::path(fileRoot) / fs::path(f.folder.substr(1)) / f.name;
        std::error_code ec;
        // An existing file is kept even if its size differs from the table's.
        if (fs::exists(path, ec))
            continue;
        const std::string data =
            isPicture(f.name) ? demoJpeg(nameHash(f.name), size_t(f.size)) : standInBytes(f.name, size_t(f.size));
        if (data.size() != size_t(f.size))
            continue;   // a picture smaller than the smallest JPEG is not made up
        // Writing continues after a failure. The result is false if any write failed, and `error`
        // holds the last failing path.
        ok = writeFile(path, data, error) && ok;
    }
    return ok;
}

}  // namespace lab
