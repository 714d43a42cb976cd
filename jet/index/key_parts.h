// Splitting a stored key back into its column parts, to see that it has one
// part per index column and which parts are null.
#pragma once

#include <optional>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"

namespace jet::index {

struct KeyPart {
    std::size_t offset = 0;
    std::size_t length = 0;  // flag byte included
    bool null = false;
};

// One part per index column, or nothing when the bytes do not split that way.
std::optional<std::vector<KeyPart>> splitKey(const Bytes& key, const TableDef& table, const RealIndexDef& index);

}  // namespace jet::index
