/*
 * Finds a page for a row and keeps the owned and free maps in step with it. A row goes through
 * candidate, which tries a few pages of the free map; if one fits, the row is appended and
 * noteFill delists the page once it is full. Otherwise a page is allocated, initialised, filled
 * and entered in the maps.
 */
#include "jet/format/row_placer.h"

#include "jet/format/data_page_writer.h"
#include "jet/format/page_allocator.h"
#include "jet/format/usage_map_writer.h"

namespace jet {

namespace {

// Free-listed pages looked at before starting a new page; bounds the reads
// when the hint is stale.
constexpr std::size_t kCandidatesTried = 4;

}  // namespace

RowPlacer::RowPlacer(WriteBatch& batch, PageAllocator& allocator, PlacementMaps maps)
    : batch_(batch), allocator_(allocator), maps_(std::move(maps)) {}

UsageMapWriter RowPlacer::ownedMap() {
    return {batch_, maps_.owned, maps_.place, "its page map", UsageMapWriter::Lists::PagesInUse, maps_.trust};
}

// Callers must test maps_.free first.
UsageMapWriter RowPlacer::freeMap() {
    return {batch_, *maps_.free, maps_.place, "its free-page map", UsageMapWriter::Lists::PagesInUse, maps_.trust};
}

std::optional<std::uint32_t> RowPlacer::candidate(std::size_t length, std::optional<std::uint32_t> avoid) {
    if (!maps_.free)
        return std::nullopt;
    UsageMapWriter free = freeMap();
    std::size_t tried = 0;
    std::optional<std::uint32_t> found;
    free.visitDescending([&](std::uint32_t p) {
        // Skipped pages do not count as tried. Returning true continues the visit.
        if (p == 0 || p == avoid)
            return true;
        ++tried;
        auto page = batch_.read(p);
        // The map may say a page has room when it has none, but it may not
        // name a page that is not the table's.
        checkDataPage(page, p, maps_.owner, "listed as having room by its free-page map");
        // The owned map is consulted only for a page that has room.
        if (canTake(page, length) && ownedMap().contains(p))
            found = p;
        return !found && tried < kCandidatesTried;
    });
    return found;
}

RowId RowPlacer::place(std::span<const std::uint8_t> row, std::uint16_t flags, WritePhase phase,
                       std::optional<std::uint32_t> avoid) {
    if (auto p = candidate(row.size(), avoid)) {
        std::uint8_t n = appendRow(batch_.edit(*p, phase), row, flags);
        noteFill(*p);
        return {*p, n};
    }
    std::uint32_t p = allocator_.allocate();
    auto page = batch_.edit(p, WritePhase::Unreferenced);
    initDataPage(page, maps_.owner);
    std::uint8_t n = appendRow(page, row, flags);
    // Lets a map that must grow allocate pages for itself.
    auto newPage = [this] { return allocator_.allocate(); };
    ownedMap().add(p, newPage);
    if (maps_.free && canTake(batch_.read(p), maps_.smallestRow))
        freeMap().add(p, newPage);
    return {p, n};
}

// Measures against smallestRow, not the row just placed, so a page too full for a long row stays
// listed for shorter ones.
void RowPlacer::noteFill(std::uint32_t p) {
    if (maps_.free && !canTake(batch_.read(p), maps_.smallestRow))
        freeMap().remove(p);
}

}  // namespace jet
