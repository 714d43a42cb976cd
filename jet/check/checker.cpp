/*
 * Checks tables by comparing what their rows say with what their indexes hold. For each local
 * table the definition is read, then every row is decoded and the key it should have in each real
 * index is worked out. Each index tree is then walked, and its entries are matched against those
 * expected keys in both directions. Errors thrown while reading definitions, rows, keys or usage
 * maps are caught here and become lines in the shared CheckResult, so one fault does not hide the
 * rest. The global page map is checked last.
 */
#include "jet/check/checker.h"

#include <map>
#include <optional>
#include <set>

#include "jet/base/error.h"
#include "jet/catalog/catalog.h"
#include "jet/check/page_map_check.h"
#include "jet/check/tree_check.h"
#include "jet/format/row_cursor.h"
#include "jet/format/row_view.h"
#include "jet/format/tdef.h"
#include "jet/format/usage_map.h"
#include "jet/base/error.h"
#include "jet/index/hex_bytes.h"
#include "jet/index/index_rules.h"
#include "jet/index/key_encoding.h"
#include "jet/index/key_parts.h"
#include "jet/index/pager_fetch.h"
#include "jet/index/text_key.h"
#include "jet/pager/pager.h"

namespace jet::check {
namespace {

std::string rowName(RowId id) { return "row " + std::to_string(id.page) + ":" + std::to_string(id.row); }

// What a row's entry in one index must be.
struct Expected {
    // Key: the entry must hold exactly these bytes. LeftOut: the row must have no entry. Unknown:
    // an entry must exist, but its bytes cannot be compared.
    enum Kind { Key, LeftOut, Unknown } kind = Key;
    Bytes key;
    std::string why;  // Unknown: why the key could not be built
};

// Checks one table in a single run. It keeps references to the definition, context and result, so
// all of them must outlive it.
class TableChecker {
public:
    TableChecker(Pager& pager, const TableDef& def, const ErrorContext& where, CheckResult& result)
        : pager_(pager), def_(def), where_(where), result_(result) {}

    void run() {
        // Rows come first because checkIndex looks up each entry in rows_.
        readRows();
        for (std::size_t i = 0; i < def_.realIndexes.size(); ++i) checkIndex(i);
    }

private:
    void problem(const std::string& text) { result_.problems.push_back("table " + inQuotes(def_.name) + ": " + text); }
    void note(const std::string& text) { result_.notes.push_back("table " + inQuotes(def_.name) + ": " + text); }

    std::string indexName(std::size_t real) const { return "index " + inQuotes(def_.realIndexName(real)); }

    // If the scan breaks off, the rows found so far stay in rows_ and the indexes are still
    // checked against them.
    void readRows() {
        try {
            RowCursor cursor(pager_, def_, where_);
            RowId id;
            while (cursor.next(id)) readRow(id);
        } catch (const Error& e) {
            problem(std::string("rows cannot be scanned: ") + e.what());
        }
    }

    void readRow(RowId id) {
        ++result_.rows;
        std::vector<Value> values(def_.columns.size());
        try {
            RowAt at = resolveRow(pager_, def_, id, where_);
            RowView view(at.bytes(), def_, id, where_);
            // Values are stored by position in def_.columns, and every column is read, even those
            // in no index, so that a fault in any of them shows up.
            for (std::size_t p = 0; p < def_.columns.size(); ++p) values[p] = view.value(def_.columns[p], pager_);
        } catch (const Error& e) {
            problem(rowName(id) + " cannot be read: " + e.what());
            rows_[id];  // present, keys unknown
            return;
        }
        std::vector<Expected>& keys = rows_[id];
        // A readable row gets one Expected for each real index, in index order. An unreadable row
        // keeps an empty list, which the size tests in checkIndex rely on.
        for (std::size_t i = 0; i < def_.realIndexes.size(); ++i) keys.push_back(expectedKey(i, values));
    }

    Expected expectedKey(std::size_t real, const std::vector<Value>& values) const {
        const RealIndexDef& index = def_.realIndexes[real];
        // Whether the row belongs in the index is settled before encoding, so a row that is left
        // out never counts as Unknown.
        if (!index::hasEntry(def_, real, values)) return {Expected::LeftOut, {}, {}};
        try {
            return {Expected::Key, index::encodeRowKey(def_, index, values), {}};
        } catch (const Error& e) {
            return {Expected::Unknown, {}, e.what()};
        }
    }

    void checkUsageMap(std::size_t real, const std::string& name, const std::set<std::uint32_t>& treePages) {
        std::set<std::uint32_t> mapped;
        try {
            const UsageMap map = UsageMap::load(pager_, def_.realIndexes[real].usageMap, where_, "the usage map of " + name);
            // Each search starts one past the last page found; starting at *p again would find the
            // same page forever.
            for (std::optional<std::uint32_t> p = map.next(pager_, 0); p; p = map.next(pager_, *p + 1)) mapped.insert(*p);
        } catch (const Error& e) {
            problem(name + ": " + e.what());
            return;
        }
        // The map and the tree must name the same pages, so both directions are tested: tree {5,
        // 6} with map {6, 7} gives one problem for page 5 and one for page 7.
        for (std::uint32_t p : treePages)
            if (!mapped.count(p)) problem(name + ": page " + std::to_string(p) + " of the tree is not in its usage map");
        for (std::uint32_t p : mapped)
            if (!treePages.count(p)) problem(name + ": its usage map lists page " + std::to_string(p) + ", which is not in the tree");
    }

    void checkIndex(std::size_t real) {
        const RealIndexDef& index = def_.realIndexes[real];
        const std::string name = indexName(real);
        ++result_.indexes;
        // checkTree reports structural faults through the callback, which puts the index name in
        // front, and returns the entries and pages it reached.
        const TreeFacts facts = checkTree(index::pagerFetch(pager_), index.rootPage, def_.tdefPage,
                                          [&](const std::string& p) { problem(name + ": " + p); });
        result_.entries += facts.entries.size();
        checkUsageMap(real, name, facts.pages);

        const bool required = index::isRequired(def_, real);
        std::map<RowId, int> seen;
        std::size_t distinct = 0;
        std::size_t unknown = 0;
        for (std::size_t k = 0; k < facts.entries.size(); ++k) {
            const index::IndexEntry& e = facts.entries[k];
            // Only neighbours are compared, so this count depends on equal keys standing together:
            // keys A, A, B count as 2.
            if (k == 0 || e.key != facts.entries[k - 1].key) ++distinct;
            const std::optional<std::vector<index::KeyPart>> parts = index::splitKey(e.key, def_, index);
            // An entry whose key does not split skips the null and uniqueness rules but is still
            // matched with its row below.
            if (!parts) {
                problem(name + ": the key of the entry for " + rowName(e.row) + " does not split into " +
                        std::to_string(index.columns.size()) + " column parts: " + index::hexBytes(e.key));
            } else {
                bool allNull = true, anyNull = false;
                for (const index::KeyPart& part : *parts) {
                    allNull = allNull && part.null;
                    anyNull = anyNull || part.null;
                }
                if (required && anyNull) problem(name + ": the entry for " + rowName(e.row) + " has a null in a required column");
                // The null state of the key is passed along because it can decide whether a
                // repeated key is allowed.
                if (index::mustBeDistinct(def_, real, allNull) && k > 0 && e.key == facts.entries[k - 1].key)
                    problem(name + ": " + rowName(e.row) + " duplicates the key of " + rowName(facts.entries[k - 1].row) +
                            " in a unique index");
            }
            auto row = rows_.find(e.row);
            if (row == rows_.end()) {
                problem(name + ": an entry points at " + rowName(e.row) + ", which is not a live row of the table");
                continue;
            }
            // The test is for exactly 2, so a row with three or more entries is reported once.
            if (++seen[e.row] == 2) problem(name + ": " + rowName(e.row) + " has more than one entry");
            if (row->second.size() <= real) continue;  // row unreadable, reported already
            const Expected& want = row->second[real];
            if (want.kind == Expected::LeftOut)
                problem(name + ": " + rowName(e.row) + " has an entry though its key columns are all null and the index ignores nulls");
            else if (want.kind == Expected::Unknown)
                ++unknown;
            else if (want.key != e.key)
                problem(name + ": the entry for " + rowName(e.row) + " holds " + index::hexBytes(e.key) + ", the row's key is " + index::hexBytes(want.key));
        }
        // The other direction: live rows that no entry pointed at. An Unknown row is reported too,
        // since hasEntry had already said it belongs in the index.
        for (const auto& [id, keys] : rows_) {
            if (keys.size() <= real || seen.count(id)) continue;
            if (keys[real].kind != Expected::LeftOut) problem(name + ": " + rowName(id) + " has no entry");
        }
        // Uncompared entries are summed up in one note for the index, with one reason as an
        // example.
        if (unknown > 0) note(name + ": " + std::to_string(unknown) + " entries not compared with their rows (" + firstUnknown(real) + ")");
        if (distinct != index.distinctKeys)
            note(name + ": the distinct-key counter says " + std::to_string(index.distinctKeys) + ", the index holds " +
                 std::to_string(distinct) + " distinct keys");
    }

    // The reason comes from the lowest RowId whose key could not be built, as rows_ is ordered by
    // RowId.
    std::string firstUnknown(std::size_t real) const {
        for (const auto& [id, keys] : rows_)
            if (keys.size() > real && keys[real].kind == Expected::Unknown) return keys[real].why;
        return {};
    }

    Pager& pager_;
    const TableDef& def_;
    const ErrorContext& where_;
    CheckResult& result_;
    // Live rows with their expected keys, filled by readRows and only read afterwards.
    std::map<RowId, std::vector<Expected>> rows_;
};

}  // namespace

void checkTable(Pager& pager, const CatalogEntry& entry, const ErrorContext& where, CheckResult& result) {
    if (entry.linked()) return;
    ++result.tables;
    // TableChecker keeps a reference to this context, so it has to be a named object that lasts
    // through run().
    const ErrorContext at = where.withTable(entry.name);
    TableDef def;
    try {
        def = readTableDef(pager, entry.tdefPage(), at);
    } catch (const Error& e) {
        result.problems.push_back("table " + inQuotes(entry.name) + ": its definition cannot be read: " + e.what());
        return;
    }
    // The name and system flag come from the catalog entry and are set before the checker runs,
    // since its messages quote def.name.
    def.name = entry.name;
    def.system = entry.system;
    TableChecker(pager, def, at, result).run();
}

CheckResult checkDatabase(Pager& pager, const Catalog& catalog, const ErrorContext& where) {
    CheckResult result;
    for (const CatalogEntry& entry : catalog.tables()) checkTable(pager, entry, where, result);
    checkPageMap(pager, catalog, where, result);
    return result;
}

}  // namespace jet::check
