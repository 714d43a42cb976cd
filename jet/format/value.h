// A column value as the engine reads and writes it: exact, no conversion.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <variant>

#include "jet/base/bytes.h"
#include "jet/base/date_time.h"

namespace jet {

// Money: the stored integer, value × 10000.
struct Currency {
    std::int64_t scaled = 0;
    auto operator<=>(const Currency&) const = default;
};

// The 16 bytes exactly as stored in the file (first three groups little-endian).
struct Guid {
    std::array<std::uint8_t, 16> bytes{};
    auto operator<=>(const Guid&) const = default;
};

// Decimal (NUMERIC): sign and a 128-bit magnitude; the scale comes from the column.
struct Decimal {
    bool negative = false;
    std::uint64_t high = 0;  // upper 64 bits of the magnitude
    std::uint64_t low = 0;   // lower 64 bits of the magnitude
    auto operator<=>(const Decimal&) const = default;
};

struct Null {
    auto operator<=>(const Null&) const = default;
};

// Text and memo values are UTF-16 code units as stored (never normalised), so
// that a value copied from one row to another is written back bit for bit.
using Value = std::variant<Null,
                           bool,           // Yes/No
                           std::uint8_t,   // Byte
                           std::int16_t,   // Integer
                           std::int32_t,   // Long Integer
                           Currency,       // Currency
                           float,          // Single
                           double,         // Double
                           DateTime,       // Date/Time
                           Guid,           // Replication ID
                           Decimal,        // Decimal
                           std::u16string, // Text, Memo
                           Bytes>;         // Binary, OLE and internal types

inline bool isNull(const Value& v) { return std::holds_alternative<Null>(v); }

}  // namespace jet
