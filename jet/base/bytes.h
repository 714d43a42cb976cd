// Byte buffers, and little-endian stores and loads into page and row buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace jet {

using Bytes = std::vector<std::uint8_t>;

}  // namespace jet

namespace jet::wr {

// Low byte first: 0x1234 is stored as 34 12. Bits above the low 16 are dropped, which lets put24
// and put32 pass their whole value. The span does not check the index, so both bytes must lie
// inside it.
inline void put16(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Bits 24 and up are dropped: 0x0A0B0C is stored as 0C 0B 0A.
inline void put24(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    put16(b, at, v);
    b[at + 2] = static_cast<std::uint8_t>(v >> 16);
}
inline void put32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}
inline std::uint32_t get16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
inline std::uint32_t get24(std::span<const std::uint8_t> b, std::size_t at) {
    return get16(b, at) | (static_cast<std::uint32_t>(b[at + 2]) << 16);
}
// get16 returns an unsigned value, so shifting the upper half by 16 never touches a sign bit.
inline std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    return get16(b, at) | (get16(b, at + 2) << 16);
}

// Appending to a growing buffer.
inline void append16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void append32(Bytes& out, std::uint32_t v) {
    append16(out, v);
    append16(out, v >> 16);
}

}  // namespace jet::wr
