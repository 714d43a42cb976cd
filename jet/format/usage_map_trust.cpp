/*
 * Records, for each usage map that passed its check, the page buffers the check read, and later
 * compares them with the buffers stored now.
 */
#include "jet/format/usage_map_trust.h"

#include <algorithm>

#include "jet/pager/write_batch.h"

namespace jet {

const UsageMapTrust::Checked* UsageMapTrust::find(RowId map) const {
    auto it = std::find_if(checked_.begin(), checked_.end(),
                           [map](const Checked& c) { return c.map == map; });
    return it == checked_.end() ? nullptr : &*it;
}

bool UsageMapTrust::trusts(WriteBatch& batch, RowId map) const {
    const Checked* c = find(map);
    if (!c || batch.pageCount() < c->pageCount)
        return false;
    return std::all_of(c->pages.begin(), c->pages.end(),
                       [&batch](const auto& page) { return batch.stored(page.first) == page.second; });
}

void UsageMapTrust::remember(WriteBatch& batch, RowId map, const std::vector<std::uint32_t>& pagesRead) {
    Checked c{map, batch.pageCount(), {}};
    for (std::uint32_t pageNo : pagesRead) {
        // A null buffer ends this before the erase below, so an older record of the map stays in
        // place.
        PageRef page = batch.stored(pageNo);
        if (!page)
            return;
        c.pages.emplace_back(pageNo, std::move(page));
    }
    // Leaves one record per map, so the first match in find is the newest one.
    std::erase_if(checked_, [map](const Checked& k) { return k.map == map; });
    checked_.push_back(std::move(c));
}

}  // namespace jet
