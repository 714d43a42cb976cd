// --report: one JSON object a line per database, each written whole and
// flushed as its database ends, so that a run cut off leaves the lines of
// the databases that ended.
#pragma once

#include <fstream>
#include <string>

#include "tools/cli/outcome.h"

namespace cli {

// A JSON string literal of UTF-8 text. Bytes that are not UTF-8 become
// U+FFFD, so that any reader takes the line; ObjectOf keeps such a path's
// bytes beside it.
std::string JsonString(const std::string& text);
// Whether `text` is well-formed UTF-8.
bool IsUtf8(const std::string& text);

// {"path":..., "outcome":..., "exit_code":..., "master":..., ...} on one line.
std::string ObjectOf(const Outcome& outcome);

class JsonReport {
public:
    // No file: Add does nothing. The file is created anew (or emptied).
    explicit JsonReport(const std::string& file);

    bool Opened() const;
    // Writes the outcome's line and flushes it; false when it did not reach the file.
    bool Add(const Outcome& outcome);

private:
    std::string file_;
    std::ofstream out_;
};

}  // namespace cli
