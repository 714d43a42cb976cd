// Memo and OLE values: the 12-byte field and the three ways it stores the
// bytes (inline, one long-value row, a chain of long-value rows).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "jet/format/value.h"
#include "jet/base/error.h"

namespace jet {

class Pager;

// The value's bytes; `describe` names the column and row in errors (called
// only when one is reported or a long-value row must be fetched).
Bytes readLongValue(Pager& pager, std::span<const std::uint8_t> field, const ErrorContext& where,
                    const std::function<std::string()>& describe);

}  // namespace jet
