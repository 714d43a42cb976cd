// Usage maps: a row whose first byte gives its form. An inline map carries
// its start page and a bitmap; a reference map names bitmap pages, each
// covering a fixed range of pages.
// docs/format.md, "Usage maps"
#pragma once

#include <cstddef>
#include <cstdint>

#include "jet/layout/page.h"

namespace jet {

inline constexpr std::uint32_t kGlobalMapPage = 1;  // its row 0 lists the free pages

namespace layout::usage_map {
inline constexpr std::size_t kType = 0;
inline constexpr std::uint8_t kInline = 0x00;
inline constexpr std::uint8_t kReference = 0x01;

// Inline: the page of bit 0, then the bitmap to the row's end.
inline constexpr std::size_t kStartPage = 1;  // u32
inline constexpr std::size_t kInlineBitmap = 5;

// Reference: a u32 bitmap page per range, to the row's end.
inline constexpr std::size_t kSlots = 1;
inline constexpr std::size_t kSlotLength = 4;

// A bitmap page (page::kBitmapPage): its bitmap runs from here to the page's end.
inline constexpr std::size_t kBitmapPageBits = 4;

constexpr std::size_t slotAt(std::size_t slot) { return kSlots + kSlotLength * slot; }
}  // namespace layout::usage_map

inline constexpr std::uint32_t kPagesPerBitmapPage = (kPageSize - layout::usage_map::kBitmapPageBits) * 8;  // 32736

}  // namespace jet
