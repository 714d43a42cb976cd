// Entry insertion and deletion in one B-tree, on decoded pages held in
// memory: splits full pages, keeps parents' separators right, grows a level
// when the root splits (the root keeps its number) and frees emptied pages.
// Nothing is written; images() gives the pages to write.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "jet/index/btree.h"
#include "jet/index/index_page.h"
#include "jet/index/index_writer.h"

namespace jet::index {

class TreeEditor {
public:
    // `owner` is the TDEF page written into new pages; `allocate` may be
    // empty when only reads and deletions are planned.
    TreeEditor(PageFetch fetch, std::uint32_t root, std::uint32_t owner, AllocatePage allocate = {});

    // A row (other than `except`) whose entry has exactly these key bytes.
    std::optional<RowId> findEqualKey(const Bytes& key, std::optional<RowId> except = std::nullopt);

    void insert(const Bytes& key, RowId row);
    // Throws Error(Damaged) when the entry is not there.
    void remove(const Bytes& key, RowId row);

    // Images of every page changed or created, by page number.
    std::map<std::uint32_t, Bytes> images() const;
    const std::vector<std::uint32_t>& allocated() const { return allocated_; }
    const std::vector<std::uint32_t>& freed() const { return freed_; }

private:
    using Path = std::vector<std::uint32_t>;  // root first, down to the leaf

    IndexPage& page(std::uint32_t number);
    IndexPage& change(std::uint32_t number);
    std::uint32_t newPage(bool leaf);
    void freePage(std::uint32_t number);
    // `parent`: the page above it on the path (0 for the root).
    void checkOnPath(std::uint32_t number, std::uint32_t parent);
    Path descend(const Bytes& key, RowId row);
    IndexEntry lastEntryOf(std::uint32_t number);
    void fixSeparators(Path ancestors, std::uint32_t child);
    void splitIfFull(Path ancestors, std::uint32_t number, bool appended);
    std::uint32_t pushDownRoot();
    void removePage(Path ancestors, std::uint32_t number);
    void restoreNormalForm(std::uint32_t number);

    PageFetch fetch_;
    std::uint32_t root_;
    std::uint32_t owner_;
    AllocatePage allocate_;
    std::map<std::uint32_t, IndexPage> pages_;
    std::set<std::uint32_t> changed_;
    std::vector<std::uint32_t> allocated_;
    std::vector<std::uint32_t> freed_;
};

}  // namespace jet::index
