// A CSV reader for tests: RFC 4180 quoting, and whether each field was quoted
// (an empty quoted field is an empty text, an empty bare field a NULL).
#pragma once

#include <string>
#include <vector>

namespace testsupport {

struct CsvField {
    std::string text;
    bool quoted = false;
    bool operator==(const CsvField&) const = default;
    auto operator<=>(const CsvField&) const = default;
};

using CsvRecord = std::vector<CsvField>;

// Records end at LF or CRLF outside quotes. Throws std::runtime_error on an
// unterminated quote.
std::vector<CsvRecord> parseCsv(const std::string& text);

}  // namespace testsupport
