// Index pages (leaf and intermediate): a header, the entry-end bitmap, and
// entries back to back, the first kPrefixLength bytes of each but the first
// shared. Entries are big-endian, unlike the rest of the file.
// docs/indexes.md, "Index pages"
#pragma once

#include <cstddef>
#include <cstdint>

#include "jet/layout/page.h"

namespace jet {

inline constexpr std::size_t kMaxDepth = 32;  // far beyond any real tree; stops loops in damaged files

namespace layout::index_page {
inline constexpr std::size_t kOwner = 4;         // u32: the table's TDEF page
inline constexpr std::size_t kZero8 = 8;         // u32: 0
inline constexpr std::size_t kPrevPage = 12;     // u32: on the same level, 0 if none
inline constexpr std::size_t kNextPage = 16;     // u32
inline constexpr std::size_t kTailPage = 20;     // u32: intermediate pages, the child without an entry
inline constexpr std::size_t kPrefixLength = 24; // u16
inline constexpr std::size_t kIntermediateMark = 26;  // 0x01 on intermediate pages as Access writes them
inline constexpr std::size_t kBitmapStart = 27;  // entry-end bitmap
inline constexpr std::size_t kEntryStart = 480;  // first entry byte
inline constexpr std::size_t kEntryCapacity = kPageSize - kEntryStart;  // 3616 stored entry bytes

// After each entry's key, big-endian: the row's page (3 bytes) and row
// (1 byte), then on intermediate pages the child page (4 bytes).
inline constexpr std::size_t kRowPageBytes = 3;
inline constexpr std::size_t kRowPointerLength = kRowPageBytes + 1;
inline constexpr std::size_t kChildLength = 4;

inline constexpr std::uint8_t kIntermediateMarkValue = 0x01;
}  // namespace layout::index_page

}  // namespace jet
