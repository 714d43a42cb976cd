// Index keys: the bytes an index entry holds for a row's values, as Access
// builds them (one part per key column, each with its flag byte).
#pragma once

#include <string_view>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"

namespace jet::index {

// Appends one column part: flag byte, then the value bytes in the column's
// direction. Throws Error(Usage) when the value's type does not fit the
// column, Error(Unsupported) for a column type without a key rule or a text
// the sort order cannot encode exactly (naming the column and the table).
void appendColumnPart(Bytes& key, const Value& value, const ColumnDef& column, bool ascending,
                      std::string_view table);

// Position in table.columns of the column with this number; Error(Damaged) if none.
std::size_t columnPosition(const TableDef& table, std::uint16_t columnNumber);

// The key of `index` for a row whose values are given by position in table.columns.
Bytes encodeRowKey(const TableDef& table, const RealIndexDef& index, const std::vector<Value>& row);

// The key for values given one per key column in key order; fewer values than
// key columns give the key's leading parts (every entry whose key starts with
// them matches on all given columns).
Bytes encodeKeyValues(const TableDef& table, const RealIndexDef& index, const std::vector<Value>& values);

// Whole-entry order: key bytes unsigned left to right (a prefix first), then
// the row pointer (ascending even in descending indexes).
int compareKeys(const Bytes& a, const Bytes& b);
int compareEntries(const Bytes& keyA, RowId rowA, const Bytes& keyB, RowId rowB);

}  // namespace jet::index
