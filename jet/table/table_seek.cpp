// Table::seek: the rows whose key equals given values, through the index's
// B-tree, counting the pages read.
#include "jet/error.h"
#include "jet/index/btree.h"
#include "jet/index/key_encoding.h"
#include "jet/index/pager_fetch.h"
#include "jet/table/table.h"

namespace jet {

std::vector<RowId> Table::seek(std::size_t logicalIndex, const std::vector<Value>& key) {
    const RealIndexDef& index = def_.realIndexes.at(realIndexOf(logicalIndex));
    const Bytes prefix = index::encodeKeyValues(def_, index, key);
    std::uint64_t pages = 0;
    struct Count {
        Table& table;
        std::uint64_t& pages;
        ~Count() { table.countPages(pages); }
    } count{*this, pages};
    index::BTreeReader reader(index::pagerFetch(pager(), &pages), index.rootPage);
    try {
        return reader.seek(prefix);
    } catch (const Error& e) {
        where_.rethrowLocated(e);
    }
}

}  // namespace jet
