/*
 * Implements the checked reader and the growing writer for TDS byte layouts. Integers are
 * little-endian unless the method ends in be, and strings travel as UTF-16LE after a count of
 * 16-bit units.
 */
#include "tds/TdsStream.h"

#include "tds/TextCodec.h"

#include <cstring>

namespace lab::tds {

void TdsReader::seek(size_t pos)
{
    if (pos > m_size)
        throw ProtocolError("offset beyond the message");
    m_pos = pos;
}

const uint8_t *TdsReader::bytes(size_t n)
{
    // Every read goes through this check, so a truncated message throws ProtocolError instead of
    // reading past the buffer.
    if (n > remaining())
        throw ProtocolError("message truncated");
    const uint8_t *p = m_data + m_pos;
    m_pos += n;
    return p;
}

uint8_t TdsReader::u8()
{
    return *bytes(1);
}

uint8_t TdsReader::peek() const
{
    if (atEnd())
        throw ProtocolError("message truncated");
    return m_data[m_pos];
}

uint16_t TdsReader::u16()
{
    const uint8_t *p = bytes(2);
    return uint16_t(p[0] | (p[1] << 8));
}

uint16_t TdsReader::u16be()
{
    const uint8_t *p = bytes(2);
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t TdsReader::u32()
{
    const uint8_t *p = bytes(4);
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint64_t TdsReader::u64()
{
    const uint64_t low = u32();
    // Two little-endian halves, the low word first.
    return low | (uint64_t(u32()) << 32);
}

std::string TdsReader::utf16(size_t units)
{
    // The count is in UTF-16 units, so 5 units read 10 bytes.
    const uint8_t *p = bytes(units * 2);
    return utf16leToUtf8(p, units * 2);
}

void TdsWriter::u16(uint16_t v)
{
    m_buf.push_back(uint8_t(v));
    m_buf.push_back(uint8_t(v >> 8));
}

void TdsWriter::u16be(uint16_t v)
{
    m_buf.push_back(uint8_t(v >> 8));
    m_buf.push_back(uint8_t(v));
}

void TdsWriter::u32(uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_buf.push_back(uint8_t(v >> (8 * i)));
}

void TdsWriter::u64(uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        m_buf.push_back(uint8_t(v >> (8 * i)));
}

void TdsWriter::bytes(const void *p, size_t n)
{
    const auto *b = static_cast<const uint8_t *>(p);
    m_buf.insert(m_buf.end(), b, b + n);
}

// Overwrites a length that was reserved earlier, once the body after it has been written.
void TdsWriter::patchU16(size_t at, uint16_t v)
{
    m_buf[at] = uint8_t(v);
    m_buf[at + 1] = uint8_t(v >> 8);
}

void TdsWriter::bVarchar(std::string_view utf8)
{
    std::string units = utf8ToUtf16le(utf8);
    // Cut to 255 units (510 bytes) so the count fits its one-byte prefix; usVarchar does the same
    // at 65535 units for its u16.
    if (units.size() > 255 * 2)
        units.resize(255 * 2);
    u8(uint8_t(units.size() / 2));
    bytes(units);
}

void TdsWriter::usVarchar(std::string_view utf8)
{
    std::string units = utf8ToUtf16le(utf8);
    if (units.size() > 65535 * 2)
        units.resize(65535 * 2);
    u16(uint16_t(units.size() / 2));
    bytes(units);
}

}  // namespace lab::tds
