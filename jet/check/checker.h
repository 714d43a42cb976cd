// The database checker: every table's rows and every real index against its
// rows, as `jet4 check` reports them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace jet {
class Pager;
class Catalog;
struct CatalogEntry;
struct ErrorContext;
}  // namespace jet

namespace jet::check {

struct CheckResult {
    std::vector<std::string> problems;  // damage: each line counts
    std::vector<std::string> notes;     // what Access itself lets drift, or what could not be checked
    std::size_t tables = 0;             // system tables included
    std::size_t rows = 0;               // live rows
    std::size_t indexes = 0;            // real indexes
    std::size_t entries = 0;            // leaf entries walked
    bool ok() const { return problems.empty(); }
};

// Rows: every live row decodes, its long values read, moved rows' pointers
// lead to rows. Indexes: page structure, order, separators, links, usage map,
// each entry's key equal to its row's encoding, each live row present exactly
// once (ignore-nulls respected), unique and required rules. Pages: none in
// use that the global page map calls free. Counters that Access lets drift
// become notes.
CheckResult checkDatabase(Pager& pager, const Catalog& catalog, const ErrorContext& where);
// The same for one table of the catalog (linked tables are passed over),
// adding to `result`; `where` names the file.
void checkTable(Pager& pager, const CatalogEntry& entry, const ErrorContext& where, CheckResult& result);

}  // namespace jet::check
