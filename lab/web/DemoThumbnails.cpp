// Thumbnails for the demo lab's orders: the seeded orders were never uploaded, so the lab
// draws a small picture for each of their files where the upload would have put one.
#include "web/WebPages.h"
#include "web/WebQuery.h"

#include "seed/BlockJpeg.h"

#include "engine/Engine.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace lab {

namespace {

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
