/*
 * Walks an index B-tree depth-first from its root and hands the inconsistencies it finds to a
 * callback as lines of text. The walk checks a page's own fields, then descends and compares what
 * the children return with the parent's entries. On the way it gathers leaf entries and sibling
 * links in tree order, and a second pass checks the stored links and the overall order against
 * them, so that pass must come after the walk. A page that cannot be read is reported and skipped
 * while its siblings are still checked.
 */
#include "jet/check/tree_check.h"

#include <algorithm>
#include <optional>

#include "jet/base/error.h"
#include "jet/index/key_encoding.h"
#include "jet/layout/index_page.h"

namespace jet::check {
namespace {


std::string pageName(std::uint32_t n) { return "page " + std::to_string(n); }

class TreeChecker {
public:
    TreeChecker(const index::PageFetch& fetch, std::uint32_t root, std::uint32_t owner, const Report& report)
        : fetch_(fetch), root_(root), owner_(owner), report_(report) {}

    // Good for one call: facts_ is moved out at the end. The depth stays 0 when no leaf could be
    // read.
    TreeFacts run() {
        visit(root_, 1);
        checkLeafChain();
        facts_.depth = leafDepth_.value_or(0);
        return std::move(facts_);
    }

private:
    // Turns an Error into a report line, so callers treat nullopt as already reported and add
    // nothing.
    std::optional<index::IndexPage> load(std::uint32_t n) {
        try {
            return index::decodeIndexPage(fetch_(n), n);
        } catch (const Error& e) {
            report_(e.what());
            return std::nullopt;
        }
    }

    void checkHeader(const index::IndexPage& p) {
        const std::string at = pageName(p.number) + ": ";
        if (p.byte1 != 0x01) report_(at + "byte 1 is " + std::to_string(p.byte1) + ", not 1");
        if (p.owner != owner_) report_(at + "owner is page " + std::to_string(p.owner) + ", not the table's " + std::to_string(owner_));
        if (p.zero8 != 0) report_(at + "bytes 8-11 are not zero");
        if (p.freeSpace != layout::index_page::kEntryCapacity - p.storedBytes)
            report_(at + "free space says " + std::to_string(p.freeSpace) + ", the entries leave " +
                    std::to_string(layout::index_page::kEntryCapacity - p.storedBytes));
        // A prefix is shared between entries, so one needs at least two of them.
        if (p.prefixLength > 0 && p.entries.size() < 2) report_(at + "a shared prefix on a page with fewer than two entries");
        for (const index::IndexEntry& e : p.entries)
            if (e.key.size() < p.prefixLength) {
                report_(at + "an entry is shorter than the shared prefix");
                break;
            }
        // The messages count entries from 1: i = 1 compares entries[0] with entries[1] and names
        // them 1 and 2.
        for (std::size_t i = 1; !p.leaf && i < p.entries.size(); ++i)  // leaves: checked along the chain
            if (index::compareEntries(p.entries[i - 1].key, p.entries[i - 1].row, p.entries[i].key, p.entries[i].row) >= 0) {
                report_(at + "entries " + std::to_string(i) + " and " + std::to_string(i + 1) + " are out of order");
                break;
            }
        if (p.leaf && p.tail != 0) report_(at + "a leaf with a tail page");
        // An empty leaf is accepted as the root, since that is how an index without entries looks.
        if (p.entries.empty() && p.tail == 0 && p.number != root_) report_(at + "an empty page that is not the root");
        if (p.entries.empty() && p.tail == 0 && p.number == root_ && !p.leaf) report_(at + "an empty intermediate root");
        if (!p.leaf && p.tail != 0 && p.entries.empty()) report_(at + "an intermediate page with only a tail");
    }

    // Returns the last entry of the subtree (nullopt if it could not be read).
    std::optional<index::IndexEntry> visit(std::uint32_t n, std::size_t depth) {
        // Recorded before loading, so a child pointer back to an ancestor ends here instead of
        // recursing forever. Unreadable pages are in the set too.
        if (!facts_.pages.insert(n).second) {
            report_(pageName(n) + ": reached twice in the tree");
            return std::nullopt;
        }
        // The root counts as depth 1. The limit bounds the recursion on a long chain of distinct
        // pages, which the check above would not stop.
        if (depth > kMaxDepth) {
            report_(pageName(n) + ": the tree is deeper than " + std::to_string(kMaxDepth) + " levels");
            return std::nullopt;
        }
        std::optional<index::IndexPage> loaded = load(n);
        if (!loaded) return std::nullopt;
        const index::IndexPage& p = *loaded;
        checkHeader(p);
        if (p.leaf) {
            if (leafDepth_ && *leafDepth_ != depth) report_(pageName(n) + ": a leaf at another depth than the others");
            // The first leaf read sets the depth the others are measured against: leaves at 3, 3,
            // 2 give one report, leaves at 2, 3, 3 give two.
            leafDepth_ = leafDepth_.value_or(depth);
            leaves_.push_back({n, p.prev, p.next});
            facts_.entries.insert(facts_.entries.end(), p.entries.begin(), p.entries.end());
            // An empty leaf has no last entry, so the parent skips its separator comparison, just
            // as for an unreadable child.
            if (p.entries.empty()) return std::nullopt;
            return p.entries.back();
        }
        std::optional<index::IndexEntry> lastOfPrevious;
        std::optional<bool> childLeaf;
        std::optional<index::IndexEntry> last;
        std::vector<std::uint32_t> children;
        for (const index::IndexEntry& e : p.entries) children.push_back(e.child);
        if (p.tail != 0) {
            if (std::find(children.begin(), children.end(), p.tail) != children.end())
                report_(pageName(n) + ": the tail page " + std::to_string(p.tail) + " is also an entry");
            // The tail goes last because its subtree holds the entries above those of the listed
            // children.
            children.push_back(p.tail);
        }
        for (std::size_t i = 0; i < children.size(); ++i) {
            // Leaves append to facts_.entries as they are visited, so this index is where the
            // child's first leaf entry will land, if it has one.
            const std::size_t before = facts_.entries.size();
            last = visit(children[i], depth + 1);
            // With three entries and a tail, children has indexes 0 to 3, and index 3 is the tail.
            // It has no entry in this page, so there is no separator to compare.
            const bool isTail = i == p.entries.size();
            if (last && !isTail) {
                const index::IndexEntry& sep = p.entries[i];
                if (sep.key != last->key || sep.row != last->row)
                    report_(pageName(n) + ": the entry for child page " + std::to_string(children[i]) +
                            " is not that child's last entry");
            }
            // Tests for added entries rather than for last, because a subtree can supply entries
            // and still return nullopt when its final page is unreadable.
            if (facts_.entries.size() > before && lastOfPrevious) {
                const index::IndexEntry& first = facts_.entries[before];
                if (index::compareEntries(lastOfPrevious->key, lastOfPrevious->row, first.key, first.row) >= 0)
                    report_(pageName(children[i]) + ": its first entry is not above the last entry of the child before it");
            }
            // Keeps the older value when a child returned nothing, so the next child is still
            // compared with the nearest known entry before it.
            if (last) lastOfPrevious = last;
            if (std::optional<bool> leaf = childIsLeaf(children[i])) {
                if (childLeaf && *childLeaf != *leaf) report_(pageName(n) + ": children of different types");
                childLeaf = leaf;
            }
        }
        // The result of the final child alone. If that one failed, nullopt keeps the parent from
        // comparing its separator with an earlier, smaller entry.
        return last;
    }

    // Judges by the page's first byte. Nullopt, for an unreadable page or another type, leaves the
    // child out of the comparison.
    std::optional<bool> childIsLeaf(std::uint32_t n) {
        try {
            auto b = fetch_(n);
            if (!b.empty() && b[0] == layout::page::kIndexLeafPage) return true;
            if (!b.empty() && b[0] == layout::page::kIndexIntermediatePage) return false;
        } catch (const Error&) {
            // already reported by the visit
        }
        return std::nullopt;
    }

    // A link of 0 marks either end of the chain. If the tree visits leaves 5, 9, 7, then page 9
    // must hold previous 5 and next 7.
    void checkLeafChain() {
        for (std::size_t i = 0; i < leaves_.size(); ++i) {
            const std::uint32_t wantPrev = i == 0 ? 0 : leaves_[i - 1].number;
            const std::uint32_t wantNext = i + 1 == leaves_.size() ? 0 : leaves_[i + 1].number;
            if (leaves_[i].prev != wantPrev)
                report_(pageName(leaves_[i].number) + ": previous leaf link is " + std::to_string(leaves_[i].prev) +
                        ", the tree says " + std::to_string(wantPrev));
            if (leaves_[i].next != wantNext)
                report_(pageName(leaves_[i].number) + ": next leaf link is " + std::to_string(leaves_[i].next) +
                        ", the tree says " + std::to_string(wantNext));
        }
        for (std::size_t i = 1; i < facts_.entries.size(); ++i) {
            const index::IndexEntry& a = facts_.entries[i - 1];
            const index::IndexEntry& b = facts_.entries[i];
            // Key and row are compared together: equal keys are fine while the rows rise, but an
            // exact duplicate counts as out of order.
            if (index::compareEntries(a.key, a.row, b.key, b.row) >= 0) {
                report_("entries " + std::to_string(i) + " and " + std::to_string(i + 1) + " of the index are out of order");
                return;
            }
        }
    }

    struct Leaf {
        std::uint32_t number, prev, next;
    };
    // Held by reference, like report_, so both callables must outlive the checker.
    const index::PageFetch& fetch_;
    std::uint32_t root_;
    std::uint32_t owner_;
    const Report& report_;
    TreeFacts facts_;
    std::vector<Leaf> leaves_;
    std::optional<std::size_t> leafDepth_;
};

}  // namespace

TreeFacts checkTree(const index::PageFetch& fetch, std::uint32_t root, std::uint32_t owner, const Report& report) {
    return TreeChecker(fetch, root, owner, report).run();
}

}  // namespace jet::check
