// Checks a row must pass before the engine writes it, so that the refusal
// carries the platform's own error (duplicate key, required value) instead of
// the engine's general one. The engine checks again before its first write.
#pragma once

#include <optional>

#include "jet/format/schema.h"
#include "jet/table/table.h"

namespace platform {

// `row`: every column by position; `self`: the row being updated, whose own
// index entries do not count. Raises the required-value error naming the
// column for a null (not an auto-number) in a primary-key or required index,
// and the duplicate-key error naming the table and index when a unique index
// already holds the key.
void checkKeys(jet::Table& table, const jet::Row& row, std::optional<jet::RowId> self);

}  // namespace platform
