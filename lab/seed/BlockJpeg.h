#pragma once
// A baseline JPEG of flat 8x8 blocks, for the pictures the demo lab makes up (thumbnails of the
// seeded orders, the files it uploaded for customers).

#include <cstdint>
#include <string>
#include <vector>

namespace lab {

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

}  // namespace lab
