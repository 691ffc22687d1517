#pragma once
// Byte-level reading and writing of TDS messages (little-endian unless named BE).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lab::tds {

// A message the server cannot make sense of; the connection ends.
struct ProtocolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bounds-checked reader over one reassembled message; reading past the end throws
// ProtocolError.
class TdsReader {
public:
    TdsReader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    explicit TdsReader(const std::vector<uint8_t> &data) : TdsReader(data.data(), data.size()) {}

    size_t position() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos == m_size; }
    void seek(size_t pos);

    uint8_t u8();
    uint8_t peek() const;
    uint16_t u16();
    uint16_t u16be();
    uint32_t u32();
    uint64_t u64();
    const uint8_t *bytes(size_t n);   // pointer into the message, valid while it lives
    void skip(size_t n) { bytes(n); }

    std::string utf16(size_t units);  // UTF-16LE → UTF-8
    std::string bVarchar() { return utf16(u8()); }
    std::string usVarchar() { return utf16(u16()); }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class TdsWriter {
public:
    std::vector<uint8_t> &data() { return m_buf; }
    size_t size() const { return m_buf.size(); }

    void u8(uint8_t v) { m_buf.push_back(v); }
    void u16(uint16_t v);
    void u16be(uint16_t v);
    void u32(uint32_t v);
    void i32(int32_t v) { u32(uint32_t(v)); }
    void u64(uint64_t v);
    void bytes(const void *p, size_t n);
    void bytes(std::string_view s) { bytes(s.data(), s.size()); }
    void patchU16(size_t at, uint16_t v);

    void bVarchar(std::string_view utf8);    // u8 units + UTF-16LE (cut at 255 units)
    void usVarchar(std::string_view utf8);   // u16 units + UTF-16LE

private:
    std::vector<uint8_t> m_buf;
};

}  // namespace lab::tds
