// Long values (memo and OLE): the field a row stores, and the rows on LVAL
// pages that hold a value too long for the row.
// docs/format.md, "Long values (MEMO and OLE)"
#pragma once

#include <cstddef>
#include <cstdint>

namespace jet {

inline constexpr std::size_t kMaxInlineLongValue = 64;
inline constexpr std::size_t kMaxSingleLongValue = 4076;
inline constexpr std::size_t kLongValueFieldLength = 12;  // in the row; an inline value follows

namespace layout::long_value {
// The field in the row.
inline constexpr std::size_t kLengthAndForm = 0;  // u32: length, and the form in its top bits
inline constexpr std::size_t kFirstRow = 4;       // row pointer; 0 when inline
inline constexpr std::size_t kUnknown8 = 8;       // u32, 0 as written

inline constexpr std::uint32_t kInline = 0x80000000u;
inline constexpr std::uint32_t kSingleRow = 0x40000000u;  // neither flag: a chain
inline constexpr std::uint32_t kLengthMask = 0x3FFFFFFFu;

// A chain row: the next row's pointer (0 on the last), then data.
inline constexpr std::size_t kNextRow = 0;
inline constexpr std::size_t kChainData = 4;
}  // namespace layout::long_value

inline constexpr std::size_t kChainChunk = kMaxSingleLongValue - layout::long_value::kChainData;  // data bytes per chain row

}  // namespace jet
