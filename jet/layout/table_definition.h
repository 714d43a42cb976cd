// The table definition (TDEF): a header, a counter block per real index,
// the column blocks and their names, the real-index blocks, the
// logical-index blocks and their names, and the long-value map list, joined
// over a chain of TDEF pages. Offsets are into the joined bytes, which start
// with the whole first page.
// docs/format.md, "The table definition (TDEF)"
#pragma once

#include <cstddef>
#include <cstdint>

#include "jet/layout/page.h"

namespace jet {

inline constexpr std::size_t kMaxColumns = 255;
inline constexpr std::size_t kMaxIndexes = 32;  // real and logical alike
inline constexpr std::size_t kMaxIndexColumns = 10;
inline constexpr std::size_t kMaxNameLength = 64;  // characters of a table, column or index name

namespace layout::tdef {

// Each page of the chain, after the shared start (page::kFreeSpace).
inline constexpr std::size_t kNextPage = 4;     // u32: the next page of the chain, 0 on the last
inline constexpr std::size_t kPageHeader = 8;   // a continuation page carries bytes from here
inline constexpr std::size_t kContinuationBytes = kPageSize - kPageHeader;

// The header.
inline constexpr std::size_t kLength = 8;             // u32: length of the joined bytes
inline constexpr std::size_t kHeaderMarker = 12;      // u32: kBlockMarker
inline constexpr std::size_t kRowCount = 16;          // u32
inline constexpr std::size_t kLastAutoNumber = 20;    // u32
inline constexpr std::size_t kAutoNumberFlag = 24;    // 0x01 in every definition
inline constexpr std::size_t kTableType = 40;         // 0x4E user table, 0x53 system table
inline constexpr std::size_t kMaxColumnCount = 41;    // u16: columns ever numbered
inline constexpr std::size_t kVarColumnCount = 43;    // u16
inline constexpr std::size_t kColumnCount = 45;       // u16
inline constexpr std::size_t kLogicalIndexCount = 47; // u32
inline constexpr std::size_t kRealIndexCount = 51;    // u32
inline constexpr std::size_t kOwnedPages = 55;        // row pointer of the owned-pages map
inline constexpr std::size_t kFreePages = 59;         // row pointer of the free-space map
inline constexpr std::size_t kHeaderLength = 63;      // the index counters follow

inline constexpr std::uint32_t kBlockMarker = 1625;   // starts the header, column and logical-index blocks
inline constexpr std::uint8_t kUserTable = 0x4E;
// A reader's bound on the joined length: 255 columns and 32 indexes with
// 64-character names need far less.
inline constexpr std::uint32_t kMaxLength = 256 * 1024;

// A name: its byte length (u16), then UCS-2 units.
inline constexpr std::size_t kNameLength = 2;

}  // namespace layout::tdef

// The counters of a real index, one block each, right after the header.
namespace layout::index_counters {
inline constexpr std::size_t kBlockLength = 12;
inline constexpr std::size_t kUnknown0 = 0;      // u32, kept as read
inline constexpr std::size_t kDistinctKeys = 4;  // u32

constexpr std::size_t blockAt(std::size_t realIndex) { return tdef::kHeaderLength + kBlockLength * realIndex; }
}  // namespace layout::index_counters

namespace layout::column {
inline constexpr std::size_t kBlockLength = 25;
inline constexpr std::size_t kType = 0;
inline constexpr std::size_t kMarker = 1;        // u32: tdef::kBlockMarker
inline constexpr std::size_t kNumber = 5;        // u16
inline constexpr std::size_t kVarIndex = 7;      // u16
inline constexpr std::size_t kNumberAgain = 9;   // u16: the number once more
inline constexpr std::size_t kSortOrder = 11;    // u16, text and memo
inline constexpr std::size_t kPrecision = 11;    // Decimal
inline constexpr std::size_t kScale = 12;        // Decimal
inline constexpr std::size_t kSortVersion = 14;
inline constexpr std::size_t kFlags = 15;
inline constexpr std::size_t kExtraFlags = 16;
inline constexpr std::size_t kFixedOffset = 21;  // u16
inline constexpr std::size_t kDataLength = 23;   // u16
}  // namespace layout::column

namespace layout::real_index {
inline constexpr std::size_t kBlockLength = 52;
inline constexpr std::size_t kMarker = 0;         // u32: kRealIndexMarker
inline constexpr std::size_t kColumns = 4;        // kMaxIndexColumns slots
inline constexpr std::size_t kColumnSlot = 3;     // u16 column number, then its order byte
inline constexpr std::size_t kColumnOrder = 2;    // within a slot: 0x01 ascending
inline constexpr std::size_t kUsageMap = 34;      // row pointer
inline constexpr std::size_t kRootPage = 38;      // u32
inline constexpr std::size_t kFlags = 46;

inline constexpr std::uint32_t kRealIndexMarker = 1923;
inline constexpr std::uint16_t kNoColumn = 0xFFFF;  // an unused column slot
}  // namespace layout::real_index

namespace layout::logical_index {
inline constexpr std::size_t kBlockLength = 28;
inline constexpr std::size_t kMarker = 0;        // u32: tdef::kBlockMarker
inline constexpr std::size_t kNumber = 4;        // u32
inline constexpr std::size_t kRealIndex = 8;     // u32
inline constexpr std::size_t kRelatedIndex = 13; // u32: a related table's index, 0xFFFFFFFF none
inline constexpr std::size_t kCascadeUpdates = 21;
inline constexpr std::size_t kCascadeDeletes = 22;
inline constexpr std::size_t kType = 23;         // 0 normal, 1 primary key, 2 foreign key

inline constexpr std::uint32_t kNoRelatedIndex = 0xFFFFFFFFu;
inline constexpr std::uint8_t kNotForeignKey = 0x04;  // in both cascade bytes of an index that is not a foreign key
}  // namespace layout::logical_index

// After the index names: per long-value column its two maps, then kListEnd.
namespace layout::long_value_maps {
inline constexpr std::size_t kColumnNumber = 0;  // u16
inline constexpr std::size_t kOwnedPages = 2;    // row pointer
inline constexpr std::size_t kFreePages = 6;     // row pointer
inline constexpr std::size_t kEntryLength = 10;
inline constexpr std::uint16_t kListEnd = 0xFFFF;
}  // namespace layout::long_value_maps

}  // namespace jet
