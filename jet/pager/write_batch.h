// The pages one operation (an insert, an update, a new table) changes, held in
// memory until the operation is complete and checked, then written in an
// order chosen so that a crash between two writes does the least harm.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "jet/pager/page.h"

namespace jet {

class Pager;

// When a changed page goes out. Principle: what is referenced is written
// before what refers to it, so a crash between two writes leaves at worst
// unreferenced pages or rows (space), never a pointer to garbage:
//  1. Unreferenced: pages new to the file (their whole content) first, then
//     new rows nothing points to yet (long-value rows), and the global page
//     map, which may name new bitmap pages of its own and must call the new
//     pages in use before any map lists them.
//  2. Definition: the table definition. It carries the auto-number counter,
//     which must be raised before a row that uses the number can be seen, or
//     the next insert after a crash would hand the number out again; its
//     other counters are statistics readers do not trust (a crash after this
//     leaves them one high, as Access itself lets them drift).
//  3. Maps: usage maps that list the new pages (a new data page holding the
//     row becomes visible here).
//  4. MovedRow: the new home of a moved row (flagged so scans skip it).
//  5. Rows: the page whose write makes the new or changed row visible.
//  6. Index: index pages. A crash before them leaves the row readable by a
//     scan but missing from an index, less harmful than an entry that points
//     at a row that is not there.
//  7. Release: old homes of moved rows, marked deleted once nothing points there.
// Each page is written once, whole. What a crash can then leave: pages the
// global map calls in use that nothing lists (space only), counters one high,
// and, between the row's page and the last index page, indexes of the table
// written that lack the new entry, hold a half-made split, or have a usage
// map listing a page the tree does not use yet (jet4 check reports these;
// a repair rebuilds the index). Rows themselves are never left half written.
enum class WritePhase : std::uint8_t { Unreferenced, Definition, Maps, MovedRow, Rows, Index, Release };

class WriteBatch {
public:
    explicit WriteBatch(Pager& pager);

    Pager& pager() { return pager_; }

    // Pages of the file plus those appended to this batch.
    std::uint32_t pageCount() const { return pageCount_; }

    // The page as this operation sees it: its own changes, else the file's.
    // The span stays valid while the batch lives (an edit of the page aside).
    std::span<const std::uint8_t> read(std::uint32_t pageNo);
    // A page to change in the given phase. A page new to the file always goes
    // out first; an existing page changed in several phases goes out in the
    // latest of them (callers never combine phases that must be split).
    std::span<std::uint8_t> edit(std::uint32_t pageNo, WritePhase phase);
    // A zero-filled page at the end of the file (the global map is the
    // allocator's business, not the batch's).
    std::uint32_t append();
    bool isNew(std::uint32_t pageNo) const { return pageNo >= filePages_; }

    bool empty() const { return pages_.empty(); }
    std::size_t size() const { return pages_.size(); }

    // Writes every page, one 4096-byte write each, in phase order (page
    // number within a phase), encoding them if the database is encoded, and
    // puts them in the pager's cache. No flush: the connection flushes when
    // it is released. On a failed write the pages not yet written are dropped
    // from the cache and the error is passed on.
    void commit();

private:
    // One page to the file, encoded first if the database is.
    void writePage(std::uint32_t pageNo, const PageBytes& decoded);
    // Copied once, when first edited; after the write the cache takes the
    // same buffer.
    struct Changed {
        std::shared_ptr<PageBytes> bytes;
        WritePhase phase;
    };
    Pager& pager_;
    std::uint32_t filePages_;
    std::uint32_t pageCount_;
    std::map<std::uint32_t, Changed> pages_;
    // Pages read from the pager stay pinned for the batch's life, so that
    // the spans handed out outlive cache evictions.
    std::map<std::uint32_t, PageRef> pinned_;
};

}  // namespace jet
