// The one exception type the engine throws.
#pragma once

#include <stdexcept>
#include <string>

namespace jet {

enum class ErrorKind {
    NotFound,     // file, table, column or index that does not exist
    Unsupported,  // a format, type, sort order or character we cannot handle exactly
    Damaged,      // the file contradicts the format
    Constraint,   // a write that would break a rule of the table (unique key, required, length...)
    InUse,        // the file is locked by another program
    Io,           // the operating system refused a read or a write
    Usage,        // the caller asked for something that makes no sense (wrong type, read-only...)
};

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    ErrorKind kind() const noexcept { return kind_; }

private:
    ErrorKind kind_;
};

}  // namespace jet
