// Table::seek and Table::walkIndex: the table's indexes read through their
// B-trees, every page checked against the table and counted.
#include "jet/base/error.h"
#include "jet/format/data_page.h"
#include "jet/index/key_encoding.h"
#include "jet/index/pager_fetch.h"
#include "jet/index/tree_editor.h"
#include "jet/pager/pager.h"
#include "jet/table/table.h"

namespace jet {

// The reader returned keeps the check, which captures this Table, and the page counter behind
// pages, so both must outlive it. A link of zero means there is no neighbour and passes without a
// range check.
index::BTreeReader Table::indexReader(std::uint32_t rootPage, std::uint64_t* pages) {
    // What decoding a page cannot know: that it is this table's, and that the
    // pages it names lie inside the file.
    auto check = [this](const index::IndexPage& page) {
        const ErrorContext at = where_.withPage(page.number);
        if (page.owner != def_.tdefPage)
            at.damaged("the index page belongs to another table (" + std::to_string(page.owner) + ")");
        for (std::uint32_t link : {page.prev, page.next, page.tail})
            if (link != 0) checkPageNumber(pager(), link, at, "a link");
        for (const index::IndexEntry& e : page.entries) {
            checkPageNumber(pager(), e.row.page, at, "an entry's row");
            // A leaf entry has no page below it, so its child number is left unchecked.
            if (!page.leaf) checkPageNumber(pager(), e.child, at, "an entry's child");
        }
    };
    return index::BTreeReader(index::pagerFetch(pager(), pages), rootPage, check);
}

std::vector<RowId> Table::seek(std::size_t logicalIndex, const std::vector<Value>& key) {
    const RealIndexDef& index = def_.realIndexes.at(realIndexOf(logicalIndex));
    // This runs before the try, so a failure to encode the key leaves here without the index's
    // name added.
    const Bytes prefix = index::encodeKeyValues(def_, index, key);
    PageCount count{*this};
    try {
        return indexReader(index.rootPage, &count.pages).seek(prefix);
    } catch (Error& e) {
        e.locate(where_.withIndex(def_.logicalIndexes[logicalIndex].name));
        throw;
    }
}

std::optional<index::KeyViolation> Table::keyViolation(std::size_t realIndex, const Row& values,
                                                      std::optional<RowId> self) {
    const RealIndexDef& index = def_.realIndexes.at(realIndex);
    // A row that already has an id is checked as numbered; one without, still to be inserted, has
    // its autonumbers pending.
    const index::AutoNumbers autoNumbers = self ? index::AutoNumbers::Numbered : index::AutoNumbers::Pending;
    PageCount count{*this};
    try {
        // The writer's own lookup, on the pages as they are now.
        index::TreeEditor tree(index::pagerFetch(pager(), &count.pages), index.rootPage, def_.tdefPage);
        auto holds = [&](const Bytes& key) { return tree.findEqualKey(key, self).has_value(); };
        return index::checkRowKey(def_, realIndex, values, autoNumbers, holds);
    } catch (Error& e) {
        e.locate(where_.withIndex(def_.realIndexName(realIndex)));
        throw;
    }
}

Table::IndexEntries Table::walkIndex(std::size_t realIndex) {
    // Checked up front so that a bad number gives a usage error, and so that the plain subscript
    // below stays in range.
    if (realIndex >= def_.realIndexes.size())
        where_.fail(ErrorKind::Usage, "the table has no real index " + std::to_string(realIndex));
    ErrorContext where = where_.withIndex(def_.realIndexName(realIndex));
    try {
        // The walk reads on after this method returns, so it counts straight into the table's
        // pagesRead_; a local counter, as seek uses, would be gone by then.
        return IndexEntries(index::LeafWalk(indexReader(def_.realIndexes[realIndex].rootPage, &pagesRead_)), where);
    } catch (Error& e) {
        e.locate(where);
        throw;
    }
}

// Pages read during the walk fail here, outside walkIndex's try, so the index's name is added
// again from the stored context.
bool Table::IndexEntries::next(index::IndexEntry& entry) {
    try {
        return walk_.next(entry);
    } catch (Error& e) {
        e.locate(where_);
        throw;
    }
}

}  // namespace jet
