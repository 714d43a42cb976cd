// What a map of pages in use (a table's, an index's or a long-value column's)
// must not list, checked before it is trusted: a page past the end of the
// file, which the table would take over once the file grows there, and the
// map's own pages (its row's page, its bitmap pages), which would be taken
// for the table's. Reader and writer both check it when they load a map.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace jet {

// The bytes of a reference map's bitmap page, checked by the caller.
using BitmapPageFetch = std::function<std::span<const std::uint8_t>(std::uint32_t)>;

// Why the map at `row` (the map row's bytes, on page `rowPage`) must not be
// trusted, if it must not. Reads the bitmap pages that cover the end of the
// file and the map's own pages: a few of a large file's many.
std::optional<std::string> mapListingFault(std::span<const std::uint8_t> row, std::uint32_t rowPage,
                                           std::uint32_t pageCount, const BitmapPageFetch& bitmap);

}  // namespace jet
