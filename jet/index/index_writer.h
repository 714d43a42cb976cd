// Index maintenance for one row change, computed in memory: the writer gets
// every new and changed index page image, the pages to allocate and the
// counter changes, checks them, and writes them in its own order. Nothing
// here writes to the file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"
#include "jet/index/btree.h"

namespace jet::index {

// Hands out the number of a page the index may use (a page appended to the
// file or taken from the free pages); the caller marks it in the global page
// map. Called only while planning; the page is written by the caller.
using AllocatePage = std::function<std::uint32_t()>;

// What one real index needs after a row change.
struct IndexUpdate {
    std::size_t realIndex = 0;              // position in TableDef::realIndexes
    std::vector<std::uint32_t> allocated;   // new pages of the tree: mark them in the index's usage map
    std::vector<std::uint32_t> freed;       // pages the tree let go: clear them there and in the global map
    std::uint32_t distinctKeysAdded = 0;    // add to the counter block's +4 field (RealIndexDef::distinctKeys)
};

struct IndexChanges {
    std::map<std::uint32_t, Bytes> pages;   // full 4096-byte images of new and changed index pages
    std::vector<IndexUpdate> indexes;       // one per real index that changed
    bool empty() const { return pages.empty(); }
};

// Every check a row must pass in every real index before anything is
// written: sort order and characters of text key columns (Unsupported),
// nulls in primary-key and required indexes, and unique indexes, where keys
// compare as their bytes do (so "dhl-int" and "DHL-INT" collide). `self` is
// the row being updated, whose own entries do not count. Reads only the index
// pages on the paths to the new keys. Throws Error(Constraint) naming the
// table, the index and its columns.
void checkRowConstraints(const TableDef& table, const std::vector<Value>& row, std::optional<RowId> self,
                         const PageFetch& fetch);

// Index changes for a new row at `id` (values by position in table.columns):
// one entry in every real index (none where ignore-nulls leaves it out), at
// its sorted place, splitting full pages and growing a level when the root
// splits (the root keeps its page number). Runs checkRowConstraints first.
IndexChanges planInsert(const TableDef& table, const std::vector<Value>& row, RowId id, const PageFetch& fetch,
                        const AllocatePage& allocate);

// Index changes for an update of the row at `id`: only real indexes whose key
// bytes change get work (old entry out, new one in, same row pointer). Runs
// checkRowConstraints first. The distinct-key counters do not change.
IndexChanges planUpdate(const TableDef& table, const std::vector<Value>& oldRow, const std::vector<Value>& newRow,
                        RowId id, const PageFetch& fetch, const AllocatePage& allocate);

// Index changes for deleting the row at `id`: its entries go; emptied pages
// are freed and unlinked. Counters do not change.
IndexChanges planDelete(const TableDef& table, const std::vector<Value>& row, RowId id, const PageFetch& fetch);

}  // namespace jet::index
