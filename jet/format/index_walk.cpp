/*
 * Steps through an index one entry at a time, holding a single decoded leaf and a position in it.
 * The constructor descends to the starting leaf; next() then hands out entries and moves to the
 * following leaf when the current one runs out. Both use visited_ to stop at a page met twice,
 * first for the descent and then, after a clear, for the leaf chain.
 */
#include "jet/format/index_walk.h"

#include "jet/pager/pager.h"

namespace jet {

namespace {
constexpr int kMaxDepth = 16;  // 3616-byte pages: a handful of levels holds any file
}

// Keeps the addresses of `pager` and `where`, so both must outlive the walk.
IndexWalk::IndexWalk(Pager& pager, const TableDef& def, std::size_t realIndex, const Where& where)
    : pager_(&pager), tdefPage_(def.tdefPage), where_(&where) {
    std::uint32_t pageNo = def.realIndexes.at(realIndex).rootPage;
    for (int depth = 0;; ++depth) {
        if (depth == kMaxDepth)
            where.damaged("the index with root page " + std::to_string(def.realIndexes[realIndex].rootPage) +
                          " is deeper than " + std::to_string(kMaxDepth) + " levels");
        IndexPage page = readIndexPage(pager, pageNo, tdefPage_, where);
        if (page.leaf())
            break;
        // An intermediate page without entries can still lead on through its tail child.
        std::uint32_t child = page.entries.empty() ? page.tail : page.entries.front().child;
        if (child == 0)
            where.damaged("index page " + std::to_string(pageNo) + " has no children");
        if (!visited_.insert(pageNo).second)
            where.damaged("index page " + std::to_string(pageNo) + " is its own descendant");
        pageNo = child;
    }
    visited_.clear();
    enterLeaf(pageNo);
}

void IndexWalk::enterLeaf(std::uint32_t pageNo) {
    if (!visited_.insert(pageNo).second)
        where_->damaged("the index leaves link back to page " + std::to_string(pageNo));
    leaf_ = readIndexPage(*pager_, pageNo, tdefPage_, *where_);
    if (!leaf_.leaf())
        where_->damaged("index page " + std::to_string(pageNo) + " is linked as a leaf but is not one");
    at_ = 0;
}

bool IndexWalk::next(IndexEntry& entry) {
    // A loop, not a single test, because a leaf may have no entries and must be passed over.
    while (at_ >= leaf_.entries.size()) {
        if (leaf_.next == 0)
            return false;
        // Saved first, as enterLeaf replaces leaf_ and the back link is compared with the page
        // just left.
        std::uint32_t from = leaf_.pageNo;
        enterLeaf(leaf_.next);
        if (leaf_.prev != from)
            where_->damaged("index page " + std::to_string(leaf_.pageNo) + " links back to " +
                            std::to_string(leaf_.prev) + " instead of " + std::to_string(from));
    }
    entry = leaf_.entries[at_++];
    return true;
}

}  // namespace jet
