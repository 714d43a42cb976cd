// Whether this user may write a file and make new files beside it, asked of
// the system without taking or letting go of any lock: by name on POSIX
// (where closing any descriptor of a file drops the process's record locks
// on it), by an open that shares everything on Windows.
#pragma once

#include <filesystem>

namespace jet::os {

enum class WriteAccess {
    Granted,
    FileReadOnly,       // the file's permissions (or its read-only attribute) refuse writing
    FileSystemReadOnly, // the file system is mounted read-only
    FolderReadOnly,     // no new file can be made in its folder (the journal goes there)
};

// `file` must exist. On Windows the folder is not looked at (its rights show
// when the journal is made).
WriteAccess writeAccess(const std::filesystem::path& file) noexcept;

}  // namespace jet::os
