// Data pages: a header, the row offset table, and rows placed from the end
// of the page downward. Table rows, long-value rows and usage-map rows all
// live on them; a moved row's old slot holds a row pointer (wherever stored,
// a u32: the page above the row's byte, RowId::fromPacked).
// docs/format.md, "Data pages and rows"
#pragma once

#include <cstddef>
#include <cstdint>

#include "jet/layout/page.h"

namespace jet {

inline constexpr std::size_t kMaxRowsPerPage = 255;  // row numbers are one byte in pointers
inline constexpr std::size_t kMaxRowLength = 4060;

// A page's owner field on long-value pages: "LVAL".
inline constexpr std::uint32_t kLvalOwner = 0x4C41564C;

// The flags of an offset table entry, above the row's start.
inline constexpr std::uint16_t kRowOffsetMask = 0x1FFF;
inline constexpr std::uint16_t kRowDeleted = 0x8000;  // with kRowPointer: deleted; alone: a moved row's new home
inline constexpr std::uint16_t kRowPointer = 0x4000;  // the row holds a pointer to its data

namespace layout::data_page {
inline constexpr std::size_t kOwner = 4;         // u32: the table's TDEF page, kLvalOwner, or 0 on map pages
inline constexpr std::size_t kUnknown8 = 8;      // u32: 0 but on some long-value pages
inline constexpr std::size_t kRowCount = 12;     // u16: entries of the offset table
inline constexpr std::size_t kOffsetTable = 14;  // u16 per row, from row 0
inline constexpr std::size_t kOffsetEntry = 2;

constexpr std::size_t entryAt(std::size_t row) { return kOffsetTable + kOffsetEntry * row; }
}  // namespace layout::data_page

}  // namespace jet
