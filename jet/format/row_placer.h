// Where a new row goes: the last page the free-space map lists that really
// has room (the map is a hint), else a new page listed in the owned and free
// maps. Serves table rows and long-value rows alike.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "jet/base/error.h"
#include "jet/format/schema.h"
#include "jet/format/usage_map_writer.h"
#include "jet/pager/write_batch.h"

namespace jet {

class PageAllocator;

struct PlacementMaps {
    std::uint32_t owner = 0;       // bytes 4..7 of the pages: the TDEF page or the LVAL marker
    RowId owned;                   // pages that belong to the table or column
    std::optional<RowId> free;     // pages that may take more rows (absent: never consulted)
    std::size_t smallestRow = 0;   // a page that cannot take this many more bytes leaves the free map
    ErrorContext place;            // the table or its column, for errors
    UsageMapTrust* trust = nullptr;  // the maps found sound by earlier writes (usage_map_trust.h)
};

class RowPlacer {
public:
    RowPlacer(WriteBatch& batch, PageAllocator& allocator, PlacementMaps maps);

    // Places the row and returns its id. A row on an existing page goes out
    // in `phase`; a new page goes out first, and becomes reachable when the
    // maps are written. `avoid` keeps the row off one page.
    RowId place(std::span<const std::uint8_t> row, std::uint16_t flags, WritePhase phase,
                std::optional<std::uint32_t> avoid = std::nullopt);

    // Forgets the page as a candidate when it cannot take another row.
    void noteFill(std::uint32_t page);

private:
    std::optional<std::uint32_t> candidate(std::size_t length, std::optional<std::uint32_t> avoid);
    // The placement maps, checked once and then trusted as maps_.trust says.
    UsageMapWriter ownedMap();
    UsageMapWriter freeMap();

    WriteBatch& batch_;
    PageAllocator& allocator_;
    PlacementMaps maps_;
};

}  // namespace jet
