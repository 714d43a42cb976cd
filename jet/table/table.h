// One table: scan, read, seek through an index, insert, update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"

namespace jet {

class Database;

// Values of one row, by position in TableDef::columns.
using Row = std::vector<Value>;

class Table {
public:
    const TableDef& def() const;
    Database& database();

    // Physical order, as the usage map lists the pages; moved rows are
    // reported once, at their header slot. Decodes nothing by itself.
    class Scanner {
    public:
        // Advances to the next live row; false at the end.
        bool next(RowId& id);
    };
    Scanner scan();

    // Every column of the row whose header slot is `id` (overflow followed).
    Row read(RowId id);
    // Only the listed columns (positions in def().columns); the rest stay Null.
    Row read(RowId id, const std::vector<std::size_t>& positions);

    // Rows whose key in the given logical index equals `key` (one value per
    // key column), in key order. Reads only the pages on the path.
    std::vector<RowId> seek(std::size_t logicalIndex, const std::vector<Value>& key);

    // Pages read through this table since it was opened (for tests and benchmarks).
    std::uint64_t pagesRead() const;

    // Writes (database opened with OpenMode::Write). `values` by position;
    // Null for auto-numbers, which the engine assigns. Every check runs
    // before the first byte is written; a refusal leaves the file as it was.
    RowId insert(const Row& values);
    // Changes the listed columns of the row at `id`; the row keeps its id.
    void update(RowId id, const std::vector<std::pair<std::size_t, Value>>& changes);
};

}  // namespace jet
