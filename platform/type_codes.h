// The DataTypeEnum code by which a field reports its column's type.
#pragma once

#include <cstdint>

#include "jet/format/schema.h"

namespace platform {

std::int32_t dataTypeCode(jet::ColumnType type);

}  // namespace platform
