// Values as jet4 prints them: dates as YYYY-MM-DDTHH:MM:SS, then .fff where
// the value holds a fraction of a second (to the nearest millisecond),
// currency with four decimals, decimals with their column's scale, floating
// point in the shortest form that reads back the same, GUIDs in braces, bytes
// as lower-case hex.
#pragma once

#include <optional>
#include <string>

#include "jet/format/schema.h"
#include "jet/format/value.h"

namespace jet4 {

// nullopt for NULL.
std::optional<std::string> valueText(const jet::ColumnDef& column, const jet::Value& value);

std::string dateText(double days);
std::string currencyText(std::int64_t scaled);
std::string decimalText(const jet::Decimal& d, unsigned scale);
std::string guidText(const jet::Guid& g);
std::string hexText(const jet::Bytes& bytes);

}  // namespace jet4
