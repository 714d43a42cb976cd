// Reading a real index's B-tree: seek and ordered walk, touching only the
// pages on the path.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "jet/index/index_page.h"

namespace jet::index {

// Returns the 4096 bytes of a page; the span stays valid until the next call.
// The caller counts the pages it hands out.
using PageFetch = std::function<std::span<const std::uint8_t>(std::uint32_t)>;

// Reads and decodes index pages; every page read goes through `fetch`.
class BTreeReader {
public:
    BTreeReader(PageFetch fetch, std::uint32_t rootPage);

    // Row pointers of the entries whose key starts with `keyPrefix` (a whole
    // key, or the leading column parts of one), in key order. Descends once,
    // then follows leaf links while keys match: depth + (leaves spanned - 1) pages.
    std::vector<RowId> seek(const Bytes& keyPrefix);

    // Every leaf entry in key order (leftmost leaf, then the next links).
    void forEach(const std::function<void(const IndexEntry&)>& visit);

    // Number of levels from the root to the leaves (1 for a single leaf).
    std::size_t depth();

    IndexPage read(std::uint32_t page);

private:
    PageFetch fetch_;
    std::uint32_t root_;
};

// The child an intermediate page leads to for the first entry >= (key, row):
// the first entry not below the target, else the tail (else the last entry).
std::uint32_t childFor(const IndexPage& page, const Bytes& key, RowId row);

}  // namespace jet::index
