/*
 * Turns a failed file operation into a thrown Error; the refusal of hard-linked databases goes
 * through the same function, so it too names the database as the place of the error.
 */
#include "jet/os/file_error.h"

#include <string>

#include "jet/os/drive_path.h"

namespace jet::os {

void failOnFile(ErrorKind kind, FileRole role, const std::filesystem::path& path, const std::string& message) {
    // This statement has to throw: falling through would report a database as a journal.
    if (role == FileRole::Database) ErrorContext{}.withFile(utf8Text(path)).fail(kind, message);
    throw Error(kind, "the journal " + inQuotes(utf8Text(path)) + ": " + message);
}

void failManyNames(const std::filesystem::path& path, std::uint64_t names) {
    failOnFile(ErrorKind::Unsupported, FileRole::Database, path,
               "it is not written while it has " + std::to_string(names) +
                   " names (hard links): a change cut off through one of them would leave its journal where a "
                   "program that opens it through another does not look. It is read as usual; to write it, give it "
                   "one name (remove the others), or write a copy of it");
}

}  // namespace jet::os
