#include "jet/check/page_map_check.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/catalog/catalog.h"
#include "jet/format/data_page.h"
#include "jet/format/data_page_writer.h"
#include "jet/format/tdef.h"
#include "jet/format/usage_map.h"
#include "jet/format/usage_map_writer.h"
#include "jet/layout/data_page.h"
#include "jet/layout/usage_map.h"
#include "jet/pager/pager.h"
#include "jet/pager/write_batch.h"

namespace jet::check {
namespace {

constexpr RowId kGlobalMap{kGlobalMapPage, 0};

// One map of a table. The table's check reads its owned-pages and index
// maps (through its rows and trees) and reports their faults; this check
// reads the others whole, and their pages must be of their kind.
struct MapOfTable {
    enum Kind { Owned, Index, Free, LongValue } kind;
    RowId ref;
    std::string what;
};

std::vector<MapOfTable> mapsOf(const TableDef& def) {
    std::vector<MapOfTable> maps = {{MapOfTable::Owned, def.ownedPages, "its owned-pages map"},
                                    {MapOfTable::Free, def.freePages, "its free-space map"}};
    for (std::size_t i = 0; i < def.realIndexes.size(); ++i)
        maps.push_back({MapOfTable::Index, def.realIndexes[i].usageMap, "the map of real index " + std::to_string(i)});
    for (const LongValueMaps& lv : def.longValueMaps) {
        // Access 2003 lists maps for column numbers no column has; nothing reads them.
        const bool used = std::any_of(def.columns.begin(), def.columns.end(),
                                      [&](const ColumnDef& c) { return c.number == lv.columnNumber; });
        if (!used) continue;
        const std::string column = "column " + std::to_string(lv.columnNumber);
        maps.push_back({MapOfTable::LongValue, lv.ownedPages, "the long-value pages map of " + column});
        maps.push_back({MapOfTable::LongValue, lv.freePages, "the long-value free-space map of " + column});
    }
    return maps;
}

// The bitmap pages of the global map, when it is a reference map: those of
// slots that cover pages of the file (as the map's writer reads it).
std::vector<std::uint32_t> globalBitmapPages(Pager& pager, const ErrorContext& where) {
    using namespace layout::usage_map;
    const RowAt at = rowAt(pager, kGlobalMap, wr::get32(*pager.page(kGlobalMap.page), layout::data_page::kOwner), where,
                           "the global page map");
    const auto row = at.bytes();
    std::vector<std::uint32_t> pages;
    if (row.empty() || row[kType] != kReference) return pages;
    for (std::size_t i = 0; slotAt(i) + kSlotLength <= row.size(); ++i) {
        const std::uint32_t p = wr::get32(row, slotAt(i));
        if (p != 0 && p < pager.pageCount() && i * std::uint64_t{kPagesPerBitmapPage} < pager.pageCount())
            pages.push_back(p);
    }
    return pages;
}

class TableMaps {
public:
    TableMaps(Pager& pager, const TableDef& def, const ErrorContext& where, CheckResult& result)
        : pager_(pager), def_(def), where_(where), result_(result) {}

    // Pages the table uses, each with what uses it, for the global map's check.
    std::vector<std::pair<std::uint32_t, std::string>> pagesInUse() {
        std::vector<std::pair<std::uint32_t, std::string>> pages;
        for (std::uint32_t p : def_.tdefPages) pages.emplace_back(p, "a page of its definition");
        std::optional<UsageMap> owned;
        for (const MapOfTable& m : mapsOf(def_)) {
            if (m.ref.page == 0) continue;
            std::optional<UsageMap> map = load(m);
            if (!map) continue;
            if (m.kind == MapOfTable::Owned) owned = map;
            pages.emplace_back(m.ref.page, "the page of " + m.what);
            for (std::uint32_t p : map->pages())
                if (p != m.ref.page) pages.emplace_back(p, "a bitmap page of " + m.what);
            for (auto p = map->next(pager_, 0); p; p = map->next(pager_, *p + 1)) {
                pages.emplace_back(*p, "listed by " + m.what);
                if (m.kind == MapOfTable::Free) checkListed(m, *p, def_.tdefPage, owned ? &*owned : nullptr);
                if (m.kind == MapOfTable::LongValue) checkListed(m, *p, kLvalOwner, nullptr);
            }
        }
        return pages;
    }

private:
    void problem(const std::string& text) { result_.problems.push_back("table " + inQuotes(def_.name) + ": " + text); }

    std::optional<UsageMap> load(const MapOfTable& m) {
        try {
            return UsageMap::load(pager_, m.ref, where_, m.what);
        } catch (const Error& e) {
            if (m.kind == MapOfTable::Free || m.kind == MapOfTable::LongValue) problem(e.what());
            return std::nullopt;
        }
    }

    // A listed page is a data page of `owner`, and among `owned` when given.
    void checkListed(const MapOfTable& m, std::uint32_t p, std::uint32_t owner, const UsageMap* owned) {
        const PageRef page = pager_.page(p);
        const std::uint32_t actual = wr::get32(*page, layout::data_page::kOwner);
        const std::string listed = m.what + " lists page " + std::to_string(p);
        if ((*page)[layout::page::kType] != layout::page::kDataPage)
            problem(listed + ", which is not a data page (its type is " + std::to_string((*page)[layout::page::kType]) + ")");
        else if (actual != owner)
            problem(listed + ", which belongs to another object (page " + std::to_string(actual) + ")");
        else if (owned && !owned->contains(pager_, p))
            problem(listed + ", which its owned-pages map does not list");
    }

    Pager& pager_;
    const TableDef& def_;
    const ErrorContext& where_;
    CheckResult& result_;
};

}  // namespace

void checkPageMap(Pager& pager, const Catalog& catalog, const ErrorContext& where, CheckResult& result) {
    // Read through a batch that is never committed: the map writer's reading
    // knows the global map's sense (a set bit means free) and reads only the
    // bitmap pages that cover the pages asked about.
    WriteBatch reading(pager);
    UsageMapWriter global(reading, kGlobalMap, {}, "the global page map", UsageMapWriter::Lists::FreePages);
    try {
        for (std::uint32_t p : {0u, 1u})
            if (global.contains(p))
                result.problems.push_back("page " + std::to_string(p) +
                                          " (the file's header or the global page map) is called free by the global page map");
        for (std::uint32_t p : globalBitmapPages(pager, where))
            if (p > 1 && global.contains(p))
                result.problems.push_back("page " + std::to_string(p) +
                                          " (a bitmap page of the global page map) is called free by the global page map");
        for (const CatalogEntry& entry : catalog.tables()) {
            if (entry.linked()) continue;
            const ErrorContext at = where.withTable(entry.name);
            TableDef def;
            try {
                def = readTableDef(pager, entry.tdefPage(), at);
            } catch (const Error&) {
                continue;  // the table's own check reports what cannot be read
            }
            def.name = entry.name;
            std::set<std::uint32_t> named;  // a page in several maps is reported once
            for (const auto& [page, what] : TableMaps(pager, def, at, result).pagesInUse())
                if (global.contains(page) && named.insert(page).second)
                    result.problems.push_back("table " + inQuotes(entry.name) + ": page " + std::to_string(page) + " (" + what +
                                              ") is in use, but the global page map calls it free");
        }
    } catch (const Error& e) {
        result.problems.push_back(std::string("the global page map cannot be read: ") + e.what());
    }
}

}  // namespace jet::check
