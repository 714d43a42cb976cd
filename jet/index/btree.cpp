#include "jet/index/btree.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "jet/error.h"
#include "jet/index/key_encoding.h"

namespace jet::index {
namespace {

constexpr std::size_t kMaxDepth = 32;  // far beyond any real tree; stops loops in damaged files

bool startsWith(const Bytes& key, const Bytes& prefix) {
    return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

// A leaf link back to a page already read is a loop: stop at once rather
// than go round until some large bound.
void followLink(std::unordered_set<std::uint32_t>& visited, const IndexPage& page) {
    if (!visited.insert(page.next).second)
        throw Error(ErrorKind::Damaged, "Index leaf links loop at page " + std::to_string(page.number));
}

}  // namespace

std::uint32_t childFor(const IndexPage& page, const Bytes& key, RowId row) {
    auto it = std::find_if(page.entries.begin(), page.entries.end(), [&](const IndexEntry& e) {
        return compareEntries(e.key, e.row, key, row) >= 0;
    });
    if (it != page.entries.end()) return it->child;
    if (page.tail != 0) return page.tail;
    if (!page.entries.empty()) return page.entries.back().child;
    throw Error(ErrorKind::Damaged, "Index page " + std::to_string(page.number) + " has no children");
}

BTreeReader::BTreeReader(PageFetch fetch, std::uint32_t rootPage) : fetch_(std::move(fetch)), root_(rootPage) {}

IndexPage BTreeReader::read(std::uint32_t page) { return decodeIndexPage(fetch_(page), page); }

std::vector<RowId> BTreeReader::seek(const Bytes& keyPrefix) {
    IndexPage page = read(root_);
    for (std::size_t level = 0; !page.leaf; ++level) {
        if (level == kMaxDepth) throw Error(ErrorKind::Damaged, "Index tree at page " + std::to_string(root_) + " is too deep");
        page = read(childFor(page, keyPrefix, RowId{}));
    }
    std::vector<RowId> rows;
    auto it = std::find_if(page.entries.begin(), page.entries.end(),
                           [&](const IndexEntry& e) { return compareEntries(e.key, e.row, keyPrefix, RowId{}) >= 0; });
    std::unordered_set<std::uint32_t> visited{page.number};
    for (;;) {
        for (; it != page.entries.end(); ++it) {
            if (!startsWith(it->key, keyPrefix)) return rows;
            rows.push_back(it->row);
        }
        if (page.next == 0) return rows;
        followLink(visited, page);
        page = read(page.next);
        if (!page.leaf) throw Error(ErrorKind::Damaged, "Index leaf " + std::to_string(page.number) + " links to a non-leaf page");
        it = page.entries.begin();
    }
}

void BTreeReader::forEach(const std::function<void(const IndexEntry&)>& visit) {
    IndexPage page = read(root_);
    for (std::size_t level = 0; !page.leaf; ++level) {
        if (level == kMaxDepth) throw Error(ErrorKind::Damaged, "Index tree at page " + std::to_string(root_) + " is too deep");
        page = read(page.entries.empty() ? page.tail : page.entries.front().child);
    }
    std::unordered_set<std::uint32_t> visited{page.number};
    for (;;) {
        for (const IndexEntry& e : page.entries) visit(e);
        if (page.next == 0) return;
        followLink(visited, page);
        page = read(page.next);
    }
}

std::size_t BTreeReader::depth() {
    std::size_t levels = 1;
    for (IndexPage page = read(root_); !page.leaf; ++levels) {
        if (levels == kMaxDepth) throw Error(ErrorKind::Damaged, "Index tree at page " + std::to_string(root_) + " is too deep");
        page = read(page.entries.empty() ? page.tail : page.entries.front().child);
    }
    return levels;
}

}  // namespace jet::index
