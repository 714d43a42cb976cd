/*
 * Throws for either role: a database path travels in the error's context, a journal path inside
 * the message itself.
 */
#include "jet/os/file_error.h"

#include "jet/os/drive_path.h"

namespace jet::os {

void failOnFile(ErrorKind kind, FileRole role, const std::filesystem::path& path, const std::string& message) {
    if (role == FileRole::Database) ErrorContext{}.withFile(utf8Text(path)).fail(kind, message);
    throw Error(kind, "the journal " + inQuotes(utf8Text(path)) + ": " + message);
}

}  // namespace jet::os
