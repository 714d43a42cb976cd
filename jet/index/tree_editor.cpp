#include "jet/index/tree_editor.h"

#include <algorithm>
#include <string>

#include "jet/base/error.h"
#include "jet/index/key_encoding.h"
#include "jet/layout/index_page.h"

namespace jet::index {
namespace {


bool below(const IndexEntry& e, const Bytes& key, RowId row) { return compareEntries(e.key, e.row, key, row) < 0; }

// Position of `child` among a page's entries; entries.size() for the tail.
std::size_t childSlot(const IndexPage& parent, std::uint32_t child) {
    if (parent.tail == child) return parent.entries.size();
    for (std::size_t i = 0; i < parent.entries.size(); ++i)
        if (parent.entries[i].child == child) return i;
    ErrorContext{}.withPage(parent.number).damaged("the page does not list child page " + std::to_string(child));
}

std::uint32_t firstChild(const IndexPage& p) { return p.entries.empty() ? p.tail : p.entries.front().child; }
std::uint32_t lastChild(const IndexPage& p) { return p.tail != 0 ? p.tail : p.entries.back().child; }

}  // namespace

TreeEditor::TreeEditor(PageFetch fetch, std::uint32_t root, std::uint32_t owner, AllocatePage allocate)
    : fetch_(std::move(fetch)), root_(root), owner_(owner), allocate_(std::move(allocate)) {}

IndexPage& TreeEditor::page(std::uint32_t number) {
    auto it = pages_.find(number);
    if (it == pages_.end()) it = pages_.emplace(number, decodeIndexPage(fetch_(number), number)).first;
    return it->second;
}

IndexPage& TreeEditor::change(std::uint32_t number) {
    changed_.insert(number);
    return page(number);
}

std::uint32_t TreeEditor::newPage(bool leaf) {
    if (!allocate_) throw Error(ErrorKind::Usage, "an index change needs a new page but no allocator was given");
    const std::uint32_t number = allocate_();
    IndexPage p;
    p.number = number;
    p.leaf = leaf;
    p.owner = owner_;
    pages_[number] = std::move(p);
    changed_.insert(number);
    allocated_.push_back(number);
    return number;
}

void TreeEditor::freePage(std::uint32_t number) {
    pages_.erase(number);
    changed_.erase(number);
    auto it = std::find(allocated_.begin(), allocated_.end(), number);
    if (it != allocated_.end())
        allocated_.erase(it);  // taken and given back within this change
    else
        freed_.push_back(number);
}

// What a change on the path relies on: each page the table's, linked to no
// neighbour at the root, never to itself, and a leaf's neighbours leaves of
// the table that link back to it (its split or removal relinks them) and,
// under its parent, the children beside its own.
void TreeEditor::checkOnPath(std::uint32_t number, std::uint32_t parent) {
    auto damaged = [number](const std::string& what) { ErrorContext{}.withPage(number).damaged("the page " + what); };
    const IndexPage& p = page(number);
    if (p.owner != owner_)
        damaged("belongs to another table (its owner is page " + std::to_string(p.owner) + ")");
    if (p.prev == number || p.next == number)
        damaged("is linked to itself as its own neighbour");
    if (number == root_) {
        if (p.prev != 0 || p.next != 0)
            damaged("is the root of its tree but is linked to neighbours");
        return;
    }
    if (!p.leaf)
        return;
    const std::uint32_t prev = p.prev, next = p.next;
    auto checkNeighbour = [&](std::uint32_t neighbour, bool before) {
        if (neighbour == 0)
            return;
        const IndexPage& n = page(neighbour);
        if (!n.leaf || n.owner != owner_ || (before ? n.next : n.prev) != number)
            damaged("has " + std::string(before ? "previous" : "next") + " leaf " + std::to_string(neighbour) +
                    ", which does not link back to it");
    };
    checkNeighbour(prev, true);
    checkNeighbour(next, false);
    const IndexPage& up = page(parent);
    std::vector<std::uint32_t> children;
    for (const IndexEntry& e : up.entries) children.push_back(e.child);
    if (up.tail != 0) children.push_back(up.tail);
    const std::size_t at = childSlot(up, number);
    if ((at > 0 && prev != children[at - 1]) || (at + 1 < children.size() && next != children[at + 1]))
        damaged("is not linked to the leaves beside it under page " + std::to_string(parent));
}

TreeEditor::Path TreeEditor::descend(const Bytes& key, RowId row) {
    Path path{root_};
    checkOnPath(root_, 0);
    while (!page(path.back()).leaf) {
        if (path.size() == kMaxDepth)
            ErrorContext{}.withPage(root_).damaged("the tree from this root page is too deep");
        path.push_back(childFor(page(path.back()), key, row));
        checkOnPath(path.back(), path[path.size() - 2]);
    }
    return path;
}

IndexEntry TreeEditor::lastEntryOf(std::uint32_t number) {
    for (std::size_t level = 0; level < kMaxDepth; ++level) {
        const IndexPage& p = page(number);
        if (p.leaf || p.tail == 0) {
            if (p.entries.empty())
                ErrorContext{}.withPage(number).damaged("the page is empty");
            IndexEntry e = p.entries.back();
            e.child = 0;
            return e;
        }
        number = p.tail;
    }
    ErrorContext{}.withPage(root_).damaged("the tree from this root page is too deep");
}

std::optional<RowId> TreeEditor::findEqualKey(const Bytes& key, std::optional<RowId> except) {
    std::uint32_t number = descend(key, RowId{}).back();
    for (std::size_t hops = 0; number != 0 && hops < (1u << 24); ++hops) {
        const IndexPage& p = page(number);
        for (const IndexEntry& e : p.entries) {
            if (below(e, key, RowId{})) continue;
            if (e.key != key) return std::nullopt;
            if (!except || e.row != *except) return e.row;
        }
        number = p.next;
    }
    return std::nullopt;
}

void TreeEditor::insert(const Bytes& key, RowId row) {
    Path path = descend(key, row);
    const std::uint32_t leafNo = path.back();
    IndexPage& leaf = change(leafNo);
    auto it = std::find_if(leaf.entries.begin(), leaf.entries.end(), [&](const IndexEntry& e) { return !below(e, key, row); });
    if (it != leaf.entries.end() && it->key == key && it->row == row)
        ErrorContext{}.withPage(root_).damaged("the tree from this root page already holds an entry for row " +
                                               std::to_string(row.page) + ":" + std::to_string(row.row));
    const bool last = it == leaf.entries.end();
    leaf.entries.insert(it, IndexEntry{key, row, 0});
    path.pop_back();
    if (last) fixSeparators(path, leafNo);
    splitIfFull(path, leafNo, last);
}

void TreeEditor::remove(const Bytes& key, RowId row) {
    Path path = descend(key, row);
    const std::uint32_t leafNo = path.back();
    IndexPage& leaf = change(leafNo);
    auto it = std::find_if(leaf.entries.begin(), leaf.entries.end(),
                           [&](const IndexEntry& e) { return e.key == key && e.row == row; });
    if (it == leaf.entries.end())
        ErrorContext{}.withPage(root_).damaged("the tree from this root page has no entry for row " +
                                               std::to_string(row.page) + ":" + std::to_string(row.row));
    const bool last = it + 1 == leaf.entries.end();
    leaf.entries.erase(it);
    path.pop_back();
    if (leaf.entries.empty()) {
        if (leafNo != root_) removePage(path, leafNo);
    } else if (last) {
        fixSeparators(path, leafNo);
    }
}

// The entry of a child in its parent copies the child's last entry; a tail
// has none, so a change there moves up to the parent's own parent.
void TreeEditor::fixSeparators(Path ancestors, std::uint32_t child) {
    while (!ancestors.empty()) {
        const std::uint32_t parentNo = ancestors.back();
        ancestors.pop_back();
        IndexPage& parent = page(parentNo);
        const std::size_t slot = childSlot(parent, child);
        if (slot < parent.entries.size()) {
            IndexEntry separator = lastEntryOf(child);
            separator.child = child;
            if (parent.entries[slot] == separator) return;
            change(parentNo).entries[slot] = std::move(separator);
            if (slot + 1 < parent.entries.size() || parent.tail != 0) return;
        }
        child = parentNo;
    }
}

// Moves the root's contents into a new page, leaving the root an intermediate
// page with that page as its only child.
std::uint32_t TreeEditor::pushDownRoot() {
    const bool leaf = page(root_).leaf;
    const std::uint32_t childNo = newPage(leaf);
    IndexPage& root = change(root_);
    IndexPage& child = page(childNo);
    child.entries = std::move(root.entries);
    child.tail = root.tail;
    IndexEntry separator = lastEntryOf(childNo);
    separator.child = childNo;
    IndexPage& newRoot = page(root_);
    newRoot.leaf = false;
    newRoot.entries = {std::move(separator)};
    newRoot.tail = 0;
    newRoot.prev = newRoot.next = 0;
    return childNo;
}

// A page with two or more children keeps its last one as the tail; a page
// left with only a tail lists it as an entry.
void TreeEditor::restoreNormalForm(std::uint32_t number) {
    IndexPage& p = change(number);
    if (p.leaf) return;
    if (p.tail == 0 && p.entries.size() >= 2) {
        p.tail = p.entries.back().child;
        p.entries.pop_back();
    } else if (p.tail != 0 && p.entries.empty()) {
        const std::uint32_t only = p.tail;
        IndexEntry separator = lastEntryOf(only);
        separator.child = only;
        IndexPage& again = page(number);
        again.entries.push_back(std::move(separator));
        again.tail = 0;
    }
}

// Splits a full page into itself (the lower entries) and a new page after
// it (the higher ones), as Access does: the right page gets the higher page
// number. A rightmost leaf that overflowed by an entry appended at its end
// keeps everything but that entry, so that rising keys fill their pages.
void TreeEditor::splitIfFull(Path ancestors, std::uint32_t number, bool appended) {
    if (fits(page(number), number == root_)) return;
    if (page(number).entries.size() < 2)
        ErrorContext{}.withPage(root_).fail(ErrorKind::Unsupported, "an entry of the tree from this root page is "
                                                                    "longer than an index page holds");
    if (number == root_) {
        ancestors = {root_};
        number = pushDownRoot();
    }
    const std::uint32_t parentNo = ancestors.back();
    ancestors.pop_back();

    const std::uint32_t rightNo = newPage(page(number).leaf);
    IndexPage& left = change(number);
    IndexPage& right = page(rightNo);
    const std::size_t count = left.entries.size();
    const bool highEnd = appended && left.leaf && left.next == 0;
    const auto keep = static_cast<std::ptrdiff_t>(highEnd ? count - 1 : (count + 1) / 2);
    right.entries.assign(std::make_move_iterator(left.entries.begin() + keep),
                         std::make_move_iterator(left.entries.end()));
    left.entries.erase(left.entries.begin() + keep, left.entries.end());
    right.tail = left.tail;
    left.tail = 0;

    // The new page goes after the old one on its level.
    right.prev = number;
    right.next = left.next;
    const std::uint32_t after = left.next;
    left.next = rightNo;
    if (after != 0) change(after).prev = rightNo;

    IndexEntry leftSeparator = left.entries.back();
    leftSeparator.child = number;
    if (!left.leaf) {
        // Intermediate pages are linked only to siblings under one parent.
        const std::uint32_t leftLast = left.entries.back().child;
        const std::uint32_t rightFirst = firstChild(page(rightNo));
        if (!page(leftLast).leaf) change(leftLast).next = 0;
        if (!page(rightFirst).leaf) change(rightFirst).prev = 0;
        restoreNormalForm(number);
        restoreNormalForm(rightNo);
    }

    // The old page's entry now describes the new page (same last entry); the
    // old page gets a new entry just before it.
    IndexPage& parent = change(parentNo);
    const std::size_t slot = childSlot(parent, number);
    if (slot == parent.entries.size())
        parent.tail = rightNo;
    else
        parent.entries[slot].child = rightNo;
    parent.entries.insert(parent.entries.begin() + static_cast<std::ptrdiff_t>(slot), std::move(leftSeparator));
    restoreNormalForm(parentNo);
    splitIfFull(ancestors, parentNo, false);
}

void TreeEditor::removePage(Path ancestors, std::uint32_t number) {
    const IndexPage gone = page(number);
    if (gone.prev != 0) change(gone.prev).next = gone.next;
    if (gone.next != 0) change(gone.next).prev = gone.prev;
    freePage(number);

    const std::uint32_t parentNo = ancestors.back();
    ancestors.pop_back();
    IndexPage& parent = change(parentNo);
    const bool wasLast = lastChild(parent) == number;
    if (parent.tail == number)
        parent.tail = 0;
    else
        parent.entries.erase(parent.entries.begin() + static_cast<std::ptrdiff_t>(childSlot(parent, number)));

    if (parent.entries.empty() && parent.tail == 0) {
        if (parentNo == root_) {
            parent.leaf = true;  // an empty index is an empty root leaf
            return;
        }
        removePage(ancestors, parentNo);
        return;
    }
    restoreNormalForm(parentNo);
    if (wasLast) fixSeparators(ancestors, parentNo);
}

std::map<std::uint32_t, Bytes> TreeEditor::images() const {
    std::map<std::uint32_t, Bytes> out;
    for (std::uint32_t number : changed_) out.emplace(number, encodeIndexPage(pages_.at(number), number == root_));
    return out;
}

}  // namespace jet::index
