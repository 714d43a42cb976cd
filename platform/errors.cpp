/*
 * Turns error codes and engine exceptions into the thread's recorded error plus a thrown Failure.
 * describe fills in a text from the table, and raise records and throws it through Err().Raise.
 * raiseFrom picks a code from the engine error's kind and the step that failed, then goes through
 * raise or raiseWithDetail; both end in a throw, so control does not come back. raiseFrom also
 * keeps a process-wide count of damage and I/O errors, and comparing two readings of
 * engineFailures tells whether one occurred in between.
 */
#include "platform/errors.h"

#include <array>
#include <atomic>
#include <string_view>

#include "jet/base/error.h"
#include "platform/error_state.h"

namespace platform {

namespace {

// The text views point at string literals, so they stay valid for the whole run.
struct Entry {
    ErrorCode code;
    std::string_view text;  // %1, %2 ... stand for the named items
};

// The one table of error descriptions.
constexpr std::array kTable{
    Entry{ErrorCode::NoCurrentRecord,
          "Either BOF or EOF is True, or the current record has been deleted. Requested operation "
          "requires a current record."},
    Entry{ErrorCode::DuplicateKey,
          "The changes you requested to the table '%1' were not successful because they would "
          "create duplicate values in the index, primary key, or relationship ('%2'). Change the data in "
          "the field or fields that contain duplicate data, remove the index, or redefine the "
          "index to permit duplicate entries and try again."},
    Entry{ErrorCode::FileNotFound, "Could not find file '%1'."},
    Entry{ErrorCode::DiskError, "Disk or network error on file '%1'."},
    Entry{ErrorCode::InvalidPath,
          "'%1' is not a valid path. Make sure that the path name is spelled correctly."},
    Entry{ErrorCode::FileInUse, "Could not use '%1'; file already in use."},
    Entry{ErrorCode::DamagedFile,
          "Cannot open database '%1'. It may not be a database that your application "
          "recognizes, or the file may be corrupt."},
    Entry{ErrorCode::UnknownName,
          "The Microsoft Jet database engine does not recognize '%1' as a valid field name or "
          "expression."},
    Entry{ErrorCode::TableNotFound,
          "The Microsoft Jet database engine cannot find the input table or query '%1'. Make "
          "sure it exists and that its name is spelled correctly."},
    Entry{ErrorCode::SyntaxError, "Syntax error in query expression '%1' at character %2: %3."},
    Entry{ErrorCode::ValueTooLong,
          "The field '%1' is too small to accept the amount of data you attempted to add. Try "
          "inserting or pasting less data."},
    Entry{ErrorCode::RequiredValue,
          "The field '%1' cannot contain a Null value because the Required property for this "
          "field is set to True. Enter a value in this field."},
    Entry{ErrorCode::UnsupportedFormat, "Unrecognized database format '%1'."},
    Entry{ErrorCode::ConversionError, "Data type conversion error: field '%1' cannot hold %2."},
    Entry{ErrorCode::TypeMismatch, "Data type mismatch in criteria expression: field '%1' is not text."},
    Entry{ErrorCode::InvalidArgument,
          "Arguments are of the wrong type, are out of acceptable range, or are in conflict with "
          "one another. (%1)"},
    Entry{ErrorCode::NotUpdatable,
          "Current Recordset does not support updating. This may be a limitation of the provider, "
          "or of the selected locktype."},
    Entry{ErrorCode::ItemNotFound,
          "Item '%1' cannot be found in the collection corresponding to the requested name or "
          "ordinal."},
    Entry{ErrorCode::ObjectClosed, "Operation is not allowed when the object is closed."},
    Entry{ErrorCode::ObjectOpen, "Operation is not allowed when the object is open."},
    Entry{ErrorCode::ProviderNotFound,
          "Provider cannot be found. It may not be properly installed. (%1)"},
    Entry{ErrorCode::InvalidConnectionText, "Could not find installable ISAM. (%1)"},
    Entry{ErrorCode::ConnectionUnusable,
          "The connection cannot be used to perform this operation. It is either closed or "
          "invalid in this context."},
    Entry{ErrorCode::EngineRefused, "The database engine refused the operation: %1"},
};

// A code without an entry gets the fallback text, so the result is not empty; raiseWithDetail
// relies on that when it cuts off the last character.
std::string_view templateFor(ErrorCode code) {
    for (const Entry& e : kTable)
        if (e.code == code) return e.text;
    return "Unknown error.";
}

}  // namespace

std::string describe(ErrorCode code, const std::vector<std::string>& items) {
    const std::string_view text = templateFor(code);
    std::string out;
    // One pass over the template: inserted items are not scanned again, so a file name containing
    // "%2" stays as it is. For SyntaxError with items {"a=", "3", "x"}, the result is "Syntax
    // error in query expression 'a=' at character 3: x."
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a percent sign followed by 1 to 9 is a placeholder; any other percent sign is
        // copied as text.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(text[i + 1] - '1');
            // A placeholder with no matching item simply vanishes, leaving for instance empty
            // quotes.
            if (index < items.size()) out += items[index];
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void raise(ErrorCode code, const std::vector<std::string>& items) {
    Err().Raise(static_cast<std::int32_t>(code), describe(code, items));
}

namespace {

// Our description, then the engine's own words where they say more; words
// that begin as ours do are ours said in full.
[[noreturn]] void raiseWithDetail(ErrorCode code, const std::vector<std::string>& items, const jet::Error& error) {
    std::string description = describe(code, items);
    const std::string detail = error.what();
    // Our text without its final period, so that "Disk or network error on file 'a'." also matches
    // an engine text that goes on after the name, such as "Disk or network error on file 'a': read
    // failed". The view points into description, so it must not be used once description is
    // changed.
    const std::string_view stem = std::string_view(description).substr(0, description.size() - 1);
    if (description.ends_with('.') && detail.starts_with(stem))
        description = detail;
    else if (!detail.empty() && detail != description)
        description += " (" + detail + ")";
    Err().Raise(static_cast<std::int32_t>(code), description);
}

}  // namespace

namespace {
// Atomic because errors may be met on several threads at once; it only ever grows.
std::atomic<std::uint64_t> failuresMet{0};
}  // namespace

std::uint64_t engineFailures() { return failuresMet.load(); }

void raiseFrom(const jet::Error& error, const std::string& path, EngineStep step) {
    const bool opening = step == EngineStep::Open;
    // Counted before the switch, since every path below throws. Other kinds, such as a missing or
    // busy file, leave the count alone.
    if (error.kind() == jet::ErrorKind::Damaged || error.kind() == jet::ErrorKind::Io) ++failuresMet;
    switch (error.kind()) {
    case jet::ErrorKind::NotFound:
        // While opening, the missing thing is the file itself; in a later operation it is
        // something inside it, so the break leads to EngineRefused with the engine's own words.
        if (opening) raise(ErrorCode::FileNotFound, {path});
        break;
    case jet::ErrorKind::Unsupported:
        if (opening) raiseWithDetail(ErrorCode::UnsupportedFormat, {path}, error);
        break;
    // This case and the next three need no break, because the functions they call do not return.
    case jet::ErrorKind::Damaged: raiseWithDetail(ErrorCode::DamagedFile, {path}, error);
    case jet::ErrorKind::InUse: raise(ErrorCode::FileInUse, {path});
    case jet::ErrorKind::Io: raiseWithDetail(ErrorCode::DiskError, {path}, error);
    case jet::ErrorKind::Usage: raise(ErrorCode::InvalidArgument, {error.what()});
    case jet::ErrorKind::Constraint: break;
    }
    // Reached by constraint errors and by missing or unsupported things met after the open.
    raise(ErrorCode::EngineRefused, {error.what()});
}

}  // namespace platform
