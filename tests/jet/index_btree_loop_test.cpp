// A damaged tree whose leaf links loop must be refused at the first repeat,
// not walked until some large bound.
#include <gtest/gtest.h>

#include <map>

#include "jet/base/error.h"
#include "jet/index/btree.h"

namespace {

jet::index::IndexPage leaf(std::uint32_t number, std::uint32_t prev, std::uint32_t next, std::uint8_t key) {
    jet::index::IndexPage page;
    page.number = number;
    page.leaf = true;
    page.owner = 2;
    page.prev = prev;
    page.next = next;
    page.entries.push_back({jet::Bytes{0x7F, key}, jet::RowId{9, key}, 0});
    return page;
}

TEST(IndexLeafLinks, ALoopIsDamageForTheWalkAndTheSeek) {
    // Page 10 is the root and only leaf reached from it; 10 and 11 link to
    // each other both ways, so that every link but the loop itself is sound.
    std::map<std::uint32_t, jet::Bytes> pages{
        {10, jet::index::encodeIndexPage(leaf(10, 11, 11, 1), true)},
        {11, jet::index::encodeIndexPage(leaf(11, 10, 10, 1), false)},
    };
    std::size_t reads = 0;
    jet::index::BTreeReader tree(
        [&](std::uint32_t n) {
            ++reads;
            return std::span<const std::uint8_t>(pages.at(n));
        },
        10);

    std::size_t visited = 0;
    EXPECT_THROW(tree.forEach([&](const jet::index::IndexEntry&) { ++visited; }), jet::Error);
    EXPECT_EQ(visited, 2u);
    EXPECT_THROW(tree.seek(jet::Bytes{0x7F, 1}), jet::Error);
    EXPECT_LT(reads, 10u);
}

}  // namespace
