// CSV as RFC 4180 has it: CRLF between records; a field holding a comma, a
// quote, CR or LF is quoted with its quotes doubled.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace jet4 {

// NULL is an empty unquoted field; an empty text is "" so the two differ.
void writeCsvRecord(std::ostream& out, const std::vector<std::optional<std::string>>& fields,
                    bool quoteEmpty = true);

}  // namespace jet4
