#pragma once
// How the engine's types and values travel in TDS: column and parameter TYPE_INFO,
// values of rows and output parameters, and decoding of RPC parameters.

#include "engine/Value.h"
#include "tds/TdsStream.h"

#include <cstdint>
#include <vector>

namespace lab::tds {

// Korean_Wansung_CI_AS: LCID 0x0412, case-, kana- and width-insensitive, sort id 0.
inline constexpr uint8_t kKoreanCollation[5] = {0x12, 0x04, 0xD0, 0x00, 0x00};

namespace type {
inline constexpr uint8_t Int1 = 0x30, Bit = 0x32, Int2 = 0x34, Int4 = 0x38, DateTim4 = 0x3A,
    Flt4 = 0x3B, Money = 0x3C, DateTime = 0x3D, Flt8 = 0x3E, Money4 = 0x7A, Int8 = 0x7F,
    IntN = 0x26, Date = 0x28, Time = 0x29, DateTime2 = 0x2A, DateTimeOffset = 0x2B,
    BitN = 0x68, DecimalN = 0x6A, NumericN = 0x6C, FltN = 0x6D, MoneyN = 0x6E, DateTimN = 0x6F,
    Text = 0x23, NText = 0x63, BigVarChar = 0xA7, BigChar = 0xAF, NVarChar = 0xE7, NChar = 0xEF;
}

// The wire form chosen for one column or output parameter.
struct WireType {
    SqlType sqlType = SqlType::VarChar;
    uint8_t type = type::BigVarChar;
    uint16_t size = 0;        // max length in bytes; 0xFFFF = (max), values go as PLP chunks
    uint8_t precision = 0;
    uint8_t scale = 0;
    int padTo = 0;            // char(n): values are padded with blanks to n bytes

    bool isPlp() const { return size == 0xFFFF; }
};

// Picks the wire form of `type`, wide enough for every value in `values` (text longer
// than its declaration widens the column rather than being cut).
WireType wireTypeFor(const ColumnType &type, const std::vector<const Value *> &values);
// The wire form of a column whose values are not all known yet: variable-length text is
// as wide as a short type allows, or (max) when its declaration is longer.
WireType streamedWireType(const ColumnType &type);
void writeTypeInfo(TdsWriter &w, const WireType &t);
// Throws SqlError (as SQL Server numbers them) when `v` does not convert to the type or
// is longer than the type allows.
void writeValue(TdsWriter &w, const WireType &t, const Value &v);

// An RPC parameter whose type byte this server does not know; the rest of the request
// cannot be parsed.
struct UnsupportedType : std::runtime_error {
    UnsupportedType(uint8_t t, int ordinal);
    uint8_t typeByte;
    int ordinal;
};

// Reads one RPC parameter (name, status, TYPE_INFO, value). Throws ProtocolError when
// truncated, UnsupportedType for unknown types.
Param readParam(TdsReader &r, int ordinal);

// Calendar helpers (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d);
// "yyyy-mm-dd[ hh:mi[:ss[.fff]]]" (also 'T' or yyyymmdd) → days since 1900-01-01 and 1/300 s ticks.
bool parseDateTime(const std::string &text, int32_t *days, uint32_t *ticks);

}  // namespace lab::tds
