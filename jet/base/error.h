// The one exception type the engine throws: a kind, where it happened and
// what went wrong, its text built in one place from them.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

// Where an error happened; each part is known to some layers only, and
// empty (or absent) until one of them fills it in.
struct ErrorContext {
    std::string file;   // the database path
    std::string table;
    std::string index;  // a logical index name
    std::string column;
    std::optional<std::uint32_t> page;

    ErrorContext withFile(std::string path) const;
    ErrorContext withTable(std::string name) const;
    ErrorContext withIndex(std::string name) const;
    ErrorContext withColumn(std::string name) const;
    ErrorContext withPage(std::uint32_t number) const;

    [[noreturn]] void fail(ErrorKind kind, const std::string& message) const;
    [[noreturn]] void damaged(const std::string& message) const { fail(ErrorKind::Damaged, message); }
};

// A name as every message shows it: 'name'.
std::string inQuotes(std::string_view name);

// The full text: the place (database, table, index, column, page: those
// known), then the message, e.g.
// "The database 'a.mdb' is damaged: table 'Panel', index 'PrimaryKey', page 12: the tree is too deep."
std::string describe(ErrorKind kind, const ErrorContext& context, std::string_view message);

class Error : public std::runtime_error {
public:
    // `message` says what went wrong, without the place: a clause that reads
    // on after a colon ("the value is too long").
    Error(ErrorKind kind, std::string message, ErrorContext context = {});

    ErrorKind kind() const noexcept { return kind_; }
    const std::string& message() const noexcept { return message_; }
    const ErrorContext& context() const noexcept { return context_; }

    // Fills in the parts of the place the thrower did not know, as the error
    // passes up through a layer that knows them; what it knew stays.
    void locate(const ErrorContext& outer);

private:
    ErrorKind kind_;
    std::string message_;
    ErrorContext context_;
};

}  // namespace jet
