// The 128-bit magnitude of a Decimal in decimal digits, in plain C++ (no
// 128-bit integer type, which MSVC does not have).
#pragma once

#include <string>

#include "jet/format/value.h"

namespace jet {

// Most significant digit first, without leading zeros: "0" for zero.
std::string decimalDigits(const Decimal& value);

}  // namespace jet
