// Checks a row must pass before the engine writes it, so that the refusal
// carries the platform's own error (duplicate key, required value) instead of
// the engine's general one. The rules are the engine's (Table::keyViolation),
// which it checks again before its first write.
#pragma once

#include <optional>
#include <vector>

#include "jet/format/schema.h"
#include "jet/table/table.h"

namespace platform {

// `row`: every column by position; `self`: the row being updated, whose own
// index entries do not count. Raises the required-value error naming the
// column for a null (not an auto-number the engine will assign) in a
// primary-key or required index, and the duplicate-key error naming the
// table and index when a unique index already holds the key. For an update,
// `changed` lists the positions that change: an index none of whose columns
// changes keeps its entry, so it is not checked (nor does the writer touch it).
void checkKeys(jet::Table& table, const jet::Row& row, std::optional<jet::RowId> self,
               const std::vector<std::size_t>& changed = {});

}  // namespace platform
