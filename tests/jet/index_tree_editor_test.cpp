// Entry insertion and deletion on in-memory trees: splits, new levels,
// separators and links stay right, checked by the tree checker after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

#include "jet/base/error.h"
#include "jet/check/tree_check.h"
#include "jet/index/btree.h"
#include "jet/index/index_page.h"
#include "jet/index/key_encoding.h"
#include "jet/index/tree_editor.h"

using namespace jet;
using namespace jet::index;
using jet::check::checkTree;
using jet::check::TreeFacts;

namespace {

constexpr std::uint32_t kOwner = 7;
// The root keeps this number through every split and deletion, so each new editor and reader can
// start from it.
constexpr std::uint32_t kRoot = 3;

// Pages by number; editing rounds apply their images here.
struct Store {
    std::map<std::uint32_t, Bytes> pages;
    // Numbers are handed out upwards from 10, clear of the root's 3, and freed ones are not used
    // again.
    std::uint32_t nextFree = 10;
    std::uint64_t reads = 0;

    // An empty tree still has one page: a root without entries, stamped with its owner.
    Store() {
        IndexPage empty;
        empty.number = kRoot;
        empty.owner = kOwner;
        pages[kRoot] = encodeIndexPage(empty, true);
    }
    // The span points straight into the map, so it holds only until that page is replaced or
    // erased. The lambda keeps a pointer to this Store, which must therefore stay in place and
    // outlive its users.
    PageFetch fetch() {
        return [this](std::uint32_t n) {
            ++reads;
            auto it = pages.find(n);
            if (it == pages.end()) throw Error(ErrorKind::Damaged, "no page " + std::to_string(n));
            return std::span<const std::uint8_t>(it->second);
        };
    }
    AllocatePage allocator() {
        return [this] { return nextFree++; };
    }
    // An editor leaves the store as it was; its result arrives here in one step. Freed pages are
    // erased last, so a page that was both rewritten and freed ends up gone.
    void apply(const TreeEditor& editor) {
        for (auto& [n, image] : editor.images()) pages[n] = image;
        for (std::uint32_t n : editor.freed()) pages.erase(n);
    }
};

using Entry = std::pair<Bytes, RowId>;
// Equal keys are told apart by their row id, and the order is the tree's own, so a set sorted this
// way lists entries just as the leaves should.
struct EntryLess {
    bool operator()(const Entry& a, const Entry& b) const { return compareEntries(a.first, a.second, b.first, b.second) < 0; }
};

// The value is written high byte first, so byte order follows number order: keyOf(7, 120) is 7F 00
// 00 00 07 and then 115 bytes of 41. A width below 5 would cut into the value.
Bytes keyOf(std::uint32_t value, std::size_t width) {
    Bytes key{0x7F};
    for (int shift = 24; shift >= 0; shift -= 8) key.push_back(static_cast<std::uint8_t>(value >> shift));
    key.resize(width, 0x41);  // long keys make deep trees with few entries
    return key;
}

// The checker reports through a callback, so all problems are gathered instead of stopping at the
// first.
std::vector<std::string> problemsOf(Store& store, TreeFacts* facts = nullptr) {
    std::vector<std::string> problems;
    TreeFacts f = checkTree(store.fetch(), kRoot, kOwner, [&](const std::string& p) { problems.push_back(p); });
    if (facts) *facts = std::move(f);
    return problems;
}

void expectTreeHolds(Store& store, const std::set<Entry, EntryLess>& expected) {
    TreeFacts facts;
    const std::vector<std::string> problems = problemsOf(store, &facts);
    ASSERT_TRUE(problems.empty()) << problems.front();
    // The sizes are compared first, which keeps the index in the loop below within the entries
    // found.
    ASSERT_EQ(facts.entries.size(), expected.size());
    std::size_t i = 0;
    for (const Entry& e : expected) {
        ASSERT_EQ(facts.entries[i].key, e.first) << "entry " << i;
        ASSERT_EQ(facts.entries[i].row, e.second) << "entry " << i;
        ++i;
    }
}

TEST(IndexTreeEditor, RandomInsertsAndDeletesKeepEveryRuleThroughThreeLevels) {
    Store store;
    std::set<Entry, EntryLess> expected;
    // A fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937 random(42);
    std::vector<std::uint32_t> values(4000);
    // 7 and 1000 share no factor, so the 4000 values hit each number from 0 to 999 exactly four
    // times.
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i * 7 % 1000);  // duplicates
    std::shuffle(values.begin(), values.end(), random);

    for (std::size_t i = 0; i < values.size(); ++i) {
        TreeEditor editor(store.fetch(), kRoot, kOwner, store.allocator());
        // Each i gives its own row id, for example page 102, row 50 for i = 450, so entries with
        // equal keys stay distinct.
        const RowId row{static_cast<std::uint32_t>(100 + i / 200), static_cast<std::uint8_t>(i % 200)};
        const Bytes key = keyOf(values[i], 120);
        editor.insert(key, row);
        store.apply(editor);
        expected.insert({key, row});
        if (i % 500 == 499) expectTreeHolds(store, expected);
    }
    expectTreeHolds(store, expected);
    TreeFacts facts;
    problemsOf(store, &facts);
    EXPECT_GE(facts.depth, 3u);

    // A seek through the grown tree reads the path and at most one more leaf.
    BTreeReader reader(store.fetch(), kRoot);
    // The checker has been reading through the same store, so the count is cleared just before the
    // seek.
    store.reads = 0;
    const std::vector<RowId> found = reader.seek(keyOf(7, 120));
    // One for each of the four copies of the value 7.
    EXPECT_EQ(found.size(), 4u);
    EXPECT_LE(store.reads, facts.depth + 1);

    // Delete three quarters in random order; emptied pages go away.
    std::vector<Entry> all(expected.begin(), expected.end());
    std::shuffle(all.begin(), all.end(), random);
    const std::size_t pagesBefore = store.pages.size();
    for (std::size_t i = 0; i < all.size() * 3 / 4; ++i) {
        // No allocator is passed: a removal rewrites or frees pages but takes no new ones.
        TreeEditor editor(store.fetch(), kRoot, kOwner);
        editor.remove(all[i].first, all[i].second);
        store.apply(editor);
        expected.erase(all[i]);
        if (i % 500 == 499) expectTreeHolds(store, expected);
    }
    expectTreeHolds(store, expected);
    EXPECT_LT(store.pages.size(), pagesBefore);

    // And the rest: the root ends as an empty leaf, every other page freed.
    for (std::size_t i = all.size() * 3 / 4; i < all.size(); ++i) {
        TreeEditor editor(store.fetch(), kRoot, kOwner);
        editor.remove(all[i].first, all[i].second);
        store.apply(editor);
    }
    expectTreeHolds(store, {});
    EXPECT_EQ(store.pages.size(), 1u);
}

// Every key is greater than all before it, so each insert lands at the right edge of the tree.
void insertRising(Store& store, std::set<Entry, EntryLess>& expected, std::uint32_t count, std::size_t width) {
    for (std::uint32_t i = 0; i < count; ++i) {
        TreeEditor editor(store.fetch(), kRoot, kOwner, store.allocator());
        const Bytes key = keyOf(i, width);
        const RowId row{50 + i / 256, static_cast<std::uint8_t>(i % 256)};
        editor.insert(key, row);
        store.apply(editor);
        expected.insert({key, row});
    }
}

TEST(IndexTreeEditor, RisingKeysFillPagesAndGiveTheAccessShape) {
    Store store;
    std::set<Entry, EntryLess> expected;
    insertRising(store, expected, 1000, 5);
    expectTreeHolds(store, expected);
    // The root lists the left leaf and has the right one, with the higher
    // page number, as its tail; the left leaf was filled before the split.
    const IndexPage root = decodeIndexPage(store.pages.at(kRoot), kRoot);
    EXPECT_FALSE(root.leaf);
    ASSERT_EQ(root.entries.size(), 1u);
    EXPECT_LT(root.entries.front().child, root.tail);
    const IndexPage first = decodeIndexPage(store.pages.at(root.entries.front().child), root.entries.front().child);
    // Splitting a full leaf down the middle would leave about half of it free. Under 16 bytes
    // shows that the split at the right edge left the old leaf full.
    EXPECT_LT(first.freeSpace, 16u);

    // Long rising keys: three levels, every rule kept.
    Store deep;
    std::set<Entry, EntryLess> deepExpected;
    insertRising(deep, deepExpected, 2500, 200);
    expectTreeHolds(deep, deepExpected);
    TreeFacts facts;
    problemsOf(deep, &facts);
    EXPECT_EQ(facts.depth, 3u);
}

TEST(IndexTreeEditor, EqualKeyLookupIgnoresTheRowBeingUpdated) {
    Store store;
    // One editor is used throughout and never applied, so the lookups below must see its own
    // pending inserts.
    TreeEditor editor(store.fetch(), kRoot, kOwner, store.allocator());
    editor.insert(keyOf(5, 5), RowId{9, 1});
    editor.insert(keyOf(6, 5), RowId{9, 2});
    EXPECT_EQ(editor.findEqualKey(keyOf(5, 5)), (RowId{9, 1}));
    // An update that keeps its key would otherwise clash with its own old entry, so that row can
    // be left out of the search.
    EXPECT_EQ(editor.findEqualKey(keyOf(5, 5), RowId{9, 1}), std::nullopt);
    EXPECT_EQ(editor.findEqualKey(keyOf(7, 5)), std::nullopt);
    // The key exists, but not with this row, and removal needs both to match.
    EXPECT_THROW(editor.remove(keyOf(5, 5), RowId{9, 3}), Error);
    // A repeated key is allowed with another row, but the same key and row together may be entered
    // only once.
    EXPECT_THROW(editor.insert(keyOf(5, 5), RowId{9, 1}), Error);
}

}  // namespace
