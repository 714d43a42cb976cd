#include "jet/index/page_map_check.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jet/catalog/catalog.h"
#include "jet/error.h"
#include "jet/format/tdef.h"
#include "jet/format/usage_map.h"
#include "jet/format/usage_map_writer.h"
#include "jet/format/where.h"
#include "jet/pager/pager.h"
#include "jet/pager/write_batch.h"

namespace jet::index {
namespace {

constexpr RowId kGlobalMap{1, 0};

// Pages one table uses, each with what uses it, for the messages.
std::vector<std::pair<std::uint32_t, std::string>> pagesOf(Pager& pager, const TableDef& def, const Where& where) {
    std::vector<std::pair<std::uint32_t, std::string>> pages;
    for (std::uint32_t p : def.tdefPages) pages.emplace_back(p, "a page of its definition");
    std::vector<std::pair<RowId, std::string>> maps = {{def.ownedPages, "its owned-pages map"},
                                                       {def.freePages, "its free-space map"}};
    for (std::size_t i = 0; i < def.realIndexes.size(); ++i)
        maps.emplace_back(def.realIndexes[i].usageMap, "the map of real index " + std::to_string(i));
    for (const LongValueMaps& lv : def.longValueMaps) {
        // Access 2003 lists maps for column numbers no column has; nothing reads them.
        const bool used = std::any_of(def.columns.begin(), def.columns.end(),
                                      [&](const ColumnDef& c) { return c.number == lv.columnNumber; });
        if (!used) continue;
        const std::string column = "column " + std::to_string(lv.columnNumber);
        maps.emplace_back(lv.ownedPages, "the long-value pages map of " + column);
        maps.emplace_back(lv.freePages, "the long-value free-space map of " + column);
    }
    for (const auto& [ref, what] : maps) {
        if (ref.page == 0) continue;
        pages.emplace_back(ref.page, "the page of " + what);
        const UsageMap map = UsageMap::load(pager, ref, where, what);
        for (auto p = map.next(pager, 0); p; p = map.next(pager, *p + 1)) pages.emplace_back(*p, "listed by " + what);
    }
    return pages;
}

}  // namespace

void checkPageMap(Pager& pager, const Catalog& catalog, const Where& where, CheckResult& result) {
    // Read through a batch that is never committed: the map writer's reading
    // knows the global map's sense (a set bit means free) and reads only the
    // bitmap pages that cover the pages asked about.
    WriteBatch reading(pager);
    UsageMapWriter global(reading, kGlobalMap, "the global page map", UsageMapWriter::Lists::FreePages);
    try {
        for (std::uint32_t p : {0u, 1u})
            if (global.contains(p))
                result.problems.push_back("page " + std::to_string(p) +
                                          " (the file's header or the global page map) is called free by the global page map");
        for (const CatalogEntry& entry : catalog.tables()) {
            if (entry.linked()) continue;
            const Where at = where.withTable(entry.name);
            std::vector<std::pair<std::uint32_t, std::string>> pages;
            try {
                pages = pagesOf(pager, readTableDef(pager, entry.tdefPage(), at), at);
            } catch (const Error&) {
                continue;  // the table's own check reports what cannot be read
            }
            std::set<std::uint32_t> named;  // a page in several maps is reported once
            for (const auto& [page, what] : pages)
                if (global.contains(page) && named.insert(page).second)
                    result.problems.push_back("table '" + entry.name + "': page " + std::to_string(page) + " (" + what +
                                              ") is in use, but the global page map calls it free");
        }
    } catch (const Error& e) {
        result.problems.push_back(std::string("the global page map cannot be read: ") + e.what());
    }
}

}  // namespace jet::index
