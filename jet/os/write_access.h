// Whether this user may write a file and make new files beside it, asked of
// the system by name: nothing is opened, so no lock is taken or let go.
#pragma once

#include <filesystem>

namespace jet::os {

enum class WriteAccess {
    Granted,
    FileReadOnly,       // the file's permissions (or its read-only attribute) refuse writing
    FileSystemReadOnly, // the file system is mounted read-only
    FolderReadOnly,     // no new file can be made in its folder (the journal goes there)
};

// `file` must exist. On Windows only the file's read-only attribute is
// looked at (rights set by access lists show at the open).
WriteAccess writeAccess(const std::filesystem::path& file) noexcept;

}  // namespace jet::os
