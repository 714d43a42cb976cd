// --report: one JSON object a line per database, each written whole and
// flushed as its database ends, so that a run cut off leaves the lines of
// the databases that ended.
#pragma once

#include <optional>
#include <string>

#include "tools/cli/outcome.h"
#include "util/terminal/checked_output.h"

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
    // No file: Add does nothing. The file is created anew (or emptied); when
    // it cannot be, Failure() says why.
    explicit JsonReport(const std::string& file);

    // Writes the outcome's line and passes it to the system; false when it
    // did not arrive (or an earlier one did not): Failure() says why.
    bool Add(const Outcome& outcome);
    // Closes the file; false when what was written did not all arrive.
    bool Close();
    // The system's reason for the first failure; empty while there is none.
    const std::string& Failure() const { return failure_; }

private:
    std::optional<util::terminal::CheckedFile> out_;
    std::string failure_;
};

}  // namespace cli
