// Reading a real index's B-tree: seek and ordered walk, touching only the
// pages on the path.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_set>
#include <vector>

#include "jet/index/index_page.h"

namespace jet::index {

// Returns the 4096 bytes of a page; the span stays valid until the next call.
// The caller counts the pages it hands out.
using PageFetch = std::function<std::span<const std::uint8_t>(std::uint32_t)>;

// Checks a decoded page beyond what decoding can know (its owner, the page
// numbers it names); throws to refuse it.
using PageCheck = std::function<void(const IndexPage&)>;

// Reads and decodes index pages; every page read goes through `fetch`, then `check`.
class BTreeReader {
public:
    BTreeReader(PageFetch fetch, std::uint32_t rootPage, PageCheck check = {});

    // Row pointers of the entries whose key starts with `keyPrefix` (a whole
    // key, or the leading column parts of one), in key order. Descends once,
    // then follows leaf links while keys match: depth + (leaves spanned - 1) pages.
    std::vector<RowId> seek(const Bytes& keyPrefix);

    // Every leaf entry in key order, as LeafWalk gives them.
    void forEach(const std::function<void(const IndexEntry&)>& visit);

    // Number of levels from the root to the leaves (1 for a single leaf).
    std::size_t depth();

    IndexPage read(std::uint32_t page);
    std::uint32_t root() const { return root_; }

private:
    PageFetch fetch_;
    std::uint32_t root_;
    PageCheck check_;
};

// Every leaf entry in key order, one at a time: down the first children to
// the leftmost leaf, then along the leaf links. A page met twice on the way
// down or along, a link to a page that is not a leaf or does not link back,
// is damage, reported when reached.
class LeafWalk {
public:
    explicit LeafWalk(BTreeReader reader);
    // The next entry; false after the last.
    bool next(IndexEntry& entry);

private:
    BTreeReader reader_;
    IndexPage leaf_;
    std::size_t at_ = 0;
    std::unordered_set<std::uint32_t> visited_;
};

// The child an intermediate page leads to for the first entry >= (key, row):
// the first entry not below the target, else the tail (else the last entry).
std::uint32_t childFor(const IndexPage& page, const Bytes& key, RowId row);

}  // namespace jet::index
