#pragma once
// Text conversions of the wire: UTF-16LE (SQL text, N-types), code page 949 (varchar
// under the Korean collation) and the engine's UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lab::tds {

std::string utf16leToUtf8(const uint8_t *data, size_t bytes);   // invalid units become U+FFFD
std::string utf8ToUtf16le(std::string_view utf8);               // invalid bytes become U+FFFD
size_t utf16Units(std::string_view utf8);                       // length of utf8ToUtf16le in units

// Code page 949 (Unified Hangul Code, a superset of EUC-KR that has 똠). Characters the
// code page cannot hold become '?', as SQL Server stores them.
std::string utf8ToCp949(std::string_view utf8);
std::string cp949ToUtf8(std::string_view bytes);
std::string cp1252ToUtf8(std::string_view bytes);

// Decodes varchar bytes by the collation's LCID (0x0412 Korean = CP949; 0 = UTF-8;
// anything else Latin).
std::string decodeCodePage(std::string_view bytes, uint32_t lcid);

}  // namespace lab::tds
