// Structure checks of one B-tree: page headers, bitmaps, prefixes, order,
// separators, tails, sibling links and depth. Reports, never throws for
// damage it can name.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "jet/index/btree.h"

namespace jet::check {

using Report = std::function<void(const std::string&)>;

struct TreeFacts {
    std::vector<index::IndexEntry> entries;  // leaf entries in tree order
    std::set<std::uint32_t> pages;    // every page reached from the root
    std::size_t depth = 0;
};

// `owner` is the TDEF page every page must name; each problem goes to
// `report` as one line without the table/index context.
TreeFacts checkTree(const index::PageFetch& fetch, std::uint32_t root, std::uint32_t owner, const Report& report);

}  // namespace jet::check
