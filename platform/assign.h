// What a field assignment stores: the value converted to the column's type
// the way assignment allows, or the conversion error naming the column.
#pragma once

#include <string>

#include "jet/format/schema.h"
#include "jet/format/value.h"

namespace platform {

// A value of the column's own type passes unchanged (bit for bit). Numbers
// convert between numeric types when they fit; any value becomes text for a
// text or memo column; text longer than a text column holds raises the
// value-too-long error. Anything else raises the conversion error.
jet::Value assignable(const jet::Value& value, const jet::ColumnDef& column, const std::string& table);

}  // namespace platform
