// Maps of pages in use that were checked (map_listing.h) and found sound,
// remembered from one write to the next so that a loop of writes checks each
// map once. A map stays trusted while every page the check read is still the
// very buffer it read: the file's pages are immutable buffers, and any change
// to one, by this writer or anything else, comes as a new buffer. The file
// may grow meanwhile: a map that listed no page past the old end lists none
// past a later one, and its own pages are the same.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/format/schema.h"
#include "jet/pager/page.h"

namespace jet {

class WriteBatch;

class UsageMapTrust {
public:
    // True when the map at `map` was found sound on the pages the batch still sees.
    bool trusts(WriteBatch& batch, RowId map) const;
    // The map at `map` was found sound on `pagesRead` as the batch sees them;
    // remembered only where the batch has changed none of them.
    void remember(WriteBatch& batch, RowId map, const std::vector<std::uint32_t>& pagesRead);

private:
    struct Checked {
        RowId map;
        std::uint32_t pageCount = 0;
        std::vector<std::pair<std::uint32_t, PageRef>> pages;
    };
    const Checked* find(RowId map) const;
    std::vector<Checked> checked_;
};

}  // namespace jet
