// A real index's entries in key order: down the first children to the
// leftmost leaf, then along the leaf links. Every step is bounded.
#pragma once

#include <cstdint>
#include <set>

#include "jet/format/index_page.h"

namespace jet {

class IndexWalk {
public:
    IndexWalk(Pager& pager, const TableDef& def, std::size_t realIndex, const Where& where);

    // The next entry in key order; false after the last.
    bool next(IndexEntry& entry);

private:
    void enterLeaf(std::uint32_t pageNo);

    Pager* pager_;
    std::uint32_t tdefPage_;
    const Where* where_;
    IndexPage leaf_;
    std::size_t at_ = 0;
    std::set<std::uint32_t> visited_;
};

}  // namespace jet
