// Thumbnails for the demo lab's orders: the seeded orders were never uploaded, so the lab
// draws a small picture for each of their files where the upload would have put one.
#include "web/WebPages.h"
#include "web/WebQuery.h"

#include "engine/Engine.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace lab {

namespace {

struct Rgb {
    int r, g, b;
};

// A baseline JPEG of flat 8x8 blocks (each block one colour): only the DC coefficient of each
// block is coded, which keeps the encoder to the JPEG container and its Huffman coding.
class BlockJpeg {
public:
    BlockJpeg(int blocksWide, int blocksHigh) : m_w(blocksWide), m_h(blocksHigh), m_blocks(size_t(m_w * m_h)) {}

    void set(int x, int y, Rgb colour) { m_blocks[size_t(y * m_w + x)] = colour; }

    std::string encode()
    {
        std::string out = "\xFF\xD8";
        segment(out, 0xE0, std::string("JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 14));
        // one quantisation table of 8s: a flat block's DC value is its level-shifted sample
        segment(out, 0xDB, std::string(1, '\0') + std::string(64, '\x08'));
        std::string frame = {8, char(m_h * 8 >> 8), char(m_h * 8 & 0xFF), char(m_w * 8 >> 8), char(m_w * 8 & 0xFF), 3};
        for (char id = 1; id <= 3; ++id)
            frame += std::string{id, '\x11', '\0'};
        segment(out, 0xC0, frame);
        std::string dc(1, '\0');
        dc.append(reinterpret_cast<const char *>(kDcBits), 16);
        for (char v = 0; v < 12; ++v)
            dc += v;
        segment(out, 0xC4, dc);
        // the AC table holds one code, end-of-block
        segment(out, 0xC4, std::string("\x10\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 18));
        segment(out, 0xDA, std::string("\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00", 10));

        buildDcCodes();
        int predictor[3] = {0, 0, 0};
        for (const Rgb &c : m_blocks) {
            const double y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
            const double cb = -0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b + 128;
            const double cr = 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b + 128;
            const double samples[3] = {y, cb, cr};
            for (int i = 0; i < 3; ++i) {
                const int value = int(samples[i] + 0.5) - 128;
                putDc(value - predictor[i]);
                predictor[i] = value;
                putBits(0, 1);   // end of block
            }
        }
        while (m_bitCount != 0)
            putBits(1, 1);       // pad the last byte with ones
        out += m_data;
        out += "\xFF\xD9";
        return out;
    }

private:
    static constexpr uint8_t kDcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};

    static void segment(std::string &out, uint8_t marker, const std::string &body)
    {
        const size_t length = body.size() + 2;
        out += char(0xFF);
        out += char(marker);
        out += char(length >> 8);
        out += char(length & 0xFF);
        out += body;
    }

    void buildDcCodes()
    {
        int code = 0, symbol = 0;
        for (int length = 1; length <= 16; ++length) {
            for (int i = 0; i < kDcBits[length - 1]; ++i) {
                m_dcCode[symbol] = code++;
                m_dcLength[symbol++] = length;
            }
            code <<= 1;
        }
    }

    void putDc(int diff)
    {
        int magnitude = diff < 0 ? -diff : diff;
        int category = 0;
        while (magnitude) {
            ++category;
            magnitude >>= 1;
        }
        putBits(m_dcCode[category], m_dcLength[category]);
        if (category)
            putBits(diff < 0 ? diff + (1 << category) - 1 : diff, category);
    }

    void putBits(int bits, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            m_byte = uint8_t(m_byte << 1 | ((bits >> i) & 1));
            if (++m_bitCount == 8) {
                m_data += char(m_byte);
                if (m_byte == 0xFF)
                    m_data += '\0';   // byte stuffing
                m_byte = 0;
                m_bitCount = 0;
            }
        }
    }

    int m_w, m_h;
    std::vector<Rgb> m_blocks;
    int m_dcCode[12] = {};
    int m_dcLength[12] = {};
    std::string m_data;
    uint8_t m_byte = 0;
    int m_bitCount = 0;
};

uint32_t hashOf(const std::string &text)
{
    uint32_t h = 2166136261u;
    for (const unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

Rgb mix(Rgb a, Rgb b, double t)
{
    return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

// A small landscape or portrait scene, different for every file.
std::string demoPicture(const std::string &path)
{
    const uint32_t h = hashOf(path);
    const bool portrait = h & 1;
    const int w = portrait ? 12 : 20, height = portrait ? 16 : 15;
    const Rgb skies[] = {{110, 170, 230}, {240, 180, 140}, {180, 200, 230}, {250, 220, 170}};
    const Rgb grounds[] = {{90, 150, 80}, {200, 170, 120}, {70, 110, 150}, {150, 120, 90}};
    const Rgb sky = skies[(h >> 1) % 4], ground = grounds[(h >> 3) % 4];
    const Rgb figure = {(int(h >> 5) & 0x7F) + 100, (int(h >> 12) & 0x7F) + 60, (int(h >> 19) & 0x7F) + 60};
    const int cx = int(2 + (h >> 9) % uint32_t(w - 4)), cy = height / 2 - 1;
    BlockJpeg jpeg(w, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < w; ++x) {
            Rgb c = y < height * 2 / 3 ? mix(sky, {255, 255, 255}, double(y) / height)
                                        : mix(ground, {40, 40, 40}, double(y - height * 2 / 3) / height);
            const int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= 4)
                c = figure;
            jpeg.set(x, y, c);
        }
    }
    return jpeg.encode();
}

}  // namespace

void prepareDemoThumbnails(WebSite &site)
{
    const fs::path tree = fs::path(site.fileRoot) / "tmp_thumb";
    std::error_code ec;
    if (site.fileRoot.empty() || fs::exists(tree, ec))
        return;
    try {
        auto session = openWebSession(site);
        WebQuery files(session->db(), "SELECT FullPath FROM AcptFile ORDER BY uid");
        while (files.next()) {
            const std::string path = files.text(0);
            // the upload tree's paths: /day/kind/order/…/name, nothing that climbs out
            if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos)
                continue;
            const fs::path file = tree / fs::u8path(path.substr(1));
            fs::create_directories(file.parent_path(), ec);
            std::ofstream out(file, std::ios::binary);
            const std::string jpeg = demoPicture(path);
            out.write(jpeg.data(), std::streamsize(jpeg.size()));
        }
    } catch (const std::exception &) {
        // a lab without orders has nothing to draw
    }
}

}  // namespace lab
