// What every page shares: its size, the type byte that starts it, and the
// largest file the format addresses.
// docs/format.md, "Pages"
#pragma once

#include <cstddef>
#include <cstdint>

namespace jet {

inline constexpr std::size_t kPageSize = 4096;
inline constexpr std::uint32_t kMaxPages = 0x80000000u / kPageSize;  // 2 GB

// The start that data, TDEF, index and bitmap pages share.
namespace layout::page {
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kMark = 1;       // kMarkValue
inline constexpr std::size_t kFreeSpace = 2;  // u16: bytes the page leaves unused (not on bitmap pages)
inline constexpr std::uint8_t kMarkValue = 0x01;

// Values of byte 0.
inline constexpr std::uint8_t kHeaderPage = 0x00;  // page 0; elsewhere a free page
inline constexpr std::uint8_t kDataPage = 0x01;
inline constexpr std::uint8_t kTableDefinitionPage = 0x02;
inline constexpr std::uint8_t kIndexIntermediatePage = 0x03;
inline constexpr std::uint8_t kIndexLeafPage = 0x04;
inline constexpr std::uint8_t kBitmapPage = 0x05;
}  // namespace layout::page

}  // namespace jet
