/*
 * Walks a tree of index pages from the root down to a leaf, then sideways along the leaf links. A
 * seek picks the child at each level by comparing keys, while the full walk and the depth count
 * take the first child. Pages come in through BTreeReader::read, so each is decoded and checked
 * before its links are followed, and loops or excessive depth end in a damage error.
 */
#include "jet/index/btree.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "jet/base/error.h"
#include "jet/index/key_encoding.h"
#include "jet/layout/index_page.h"

namespace jet::index {
namespace {


bool startsWith(const Bytes& key, const Bytes& prefix) {
    return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

[[noreturn]] void damaged(std::uint32_t page, const std::string& what) { ErrorContext{}.withPage(page).damaged(what); }

std::uint32_t firstChild(const IndexPage& page) {
    // A page may have no entries and only a tail, which is then its one child.
    const std::uint32_t child = page.entries.empty() ? page.tail : page.entries.front().child;
    if (child == 0) damaged(page.number, "the page has no children");
    return child;
}

// The leaf after `page` along the links. A link back to a page already read
// is a loop: it stops at once rather than go round until some large bound.
IndexPage nextLeaf(BTreeReader& reader, const IndexPage& page, std::unordered_set<std::uint32_t>& visited) {
    // The set must already hold the leaf the walk started from, as both callers arrange. Inserting
    // before the read means a looping link costs no further page read.
    if (!visited.insert(page.next).second)
        damaged(page.number, "the leaves link back from here to page " + std::to_string(page.next));
    IndexPage next = reader.read(page.next);
    if (!next.leaf)
        damaged(next.number, "the page is linked as a leaf but is not one");
    if (next.prev != page.number)
        damaged(next.number, "the page links back to page " + std::to_string(next.prev) + " instead of " +
                                 std::to_string(page.number));
    return next;
}

}  // namespace

std::uint32_t childFor(const IndexPage& page, const Bytes& key, RowId row) {
    // An entry carries the last key of its subtree, so the first one not below the target covers
    // it. With entries 10 and 20, target 15 goes to the child of 20 and target 25 to the tail.
    auto it = std::find_if(page.entries.begin(), page.entries.end(), [&](const IndexEntry& e) {
        return compareEntries(e.key, e.row, key, row) >= 0;
    });
    if (it != page.entries.end()) return it->child;
    if (page.tail != 0) return page.tail;
    if (!page.entries.empty()) return page.entries.back().child;
    damaged(page.number, "the page has no children");
}

BTreeReader::BTreeReader(PageFetch fetch, std::uint32_t rootPage, PageCheck check)
    : fetch_(std::move(fetch)), root_(rootPage), check_(std::move(check)) {}

IndexPage BTreeReader::read(std::uint32_t page) {
    IndexPage decoded = decodeIndexPage(fetch_(page), page);
    if (check_) check_(decoded);
    return decoded;
}

std::vector<RowId> BTreeReader::seek(const Bytes& keyPrefix) {
    IndexPage page = read(root_);
    for (std::size_t level = 0; !page.leaf; ++level) {
        if (level == kMaxDepth) damaged(root_, "the tree from this root page is too deep");
        page = read(childFor(page, keyPrefix, RowId{}));
    }
    std::vector<RowId> rows;
    // If the whole leaf lies below the prefix, this gives the end, the inner loop does nothing and
    // the search goes on in the next leaf.
    auto it = std::find_if(page.entries.begin(), page.entries.end(),
                           [&](const IndexEntry& e) { return compareEntries(e.key, e.row, keyPrefix, RowId{}) >= 0; });
    std::unordered_set<std::uint32_t> visited{page.number};
    for (;;) {
        for (; it != page.entries.end(); ++it) {
            // Keys are in order, so the first one without the prefix ends the run of matches.
            if (!startsWith(it->key, keyPrefix)) return rows;
            rows.push_back(it->row);
        }
        if (page.next == 0) return rows;
        page = nextLeaf(*this, page, visited);
        it = page.entries.begin();
    }
}

void BTreeReader::forEach(const std::function<void(const IndexEntry&)>& visit) {
    LeafWalk walk(*this);
    for (IndexEntry entry; walk.next(entry);) visit(entry);
}

LeafWalk::LeafWalk(BTreeReader reader) : reader_(std::move(reader)) {
    IndexPage page = reader_.read(reader_.root());
    for (std::size_t level = 0; !page.leaf; ++level) {
        if (level == kMaxDepth)
            damaged(reader_.root(), "the tree from this root page is too deep");
        if (!visited_.insert(page.number).second)
            damaged(page.number, "the page is its own descendant");
        page = reader_.read(firstChild(page));
    }
    // The set starts afresh for the leaf links, with the first leaf in it so that a link back to
    // it is caught.
    visited_ = {page.number};
    leaf_ = std::move(page);
}

bool LeafWalk::next(IndexEntry& entry) {
    // A loop rather than a single test, because a linked leaf may have no entries and must be
    // passed over.
    while (at_ >= leaf_.entries.size()) {
        if (leaf_.next == 0) return false;
        leaf_ = nextLeaf(reader_, leaf_, visited_);
        at_ = 0;
    }
    entry = leaf_.entries[at_++];
    return true;
}

std::size_t BTreeReader::depth() {
    std::size_t levels = 1;
    for (IndexPage page = read(root_); !page.leaf; ++levels) {
        if (levels == kMaxDepth) damaged(root_, "the tree from this root page is too deep");
        page = read(firstChild(page));
    }
    return levels;
}

}  // namespace jet::index
