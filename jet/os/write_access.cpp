#include "jet/os/write_access.h"

#ifdef _WIN32
#include "jet/os/windows_api.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace jet::os {

#ifdef _WIN32

WriteAccess writeAccess(const std::filesystem::path& file) noexcept {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return WriteAccess::FileReadOnly;
    return WriteAccess::Granted;
}

#else

namespace {

// By the effective user, as the open would be judged.
int accessError(const std::filesystem::path& path, int mode) {
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

}  // namespace

WriteAccess writeAccess(const std::filesystem::path& file) noexcept {
    if (const int error = accessError(file, W_OK))
        return error == EROFS ? WriteAccess::FileSystemReadOnly : WriteAccess::FileReadOnly;
    std::filesystem::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    if (accessError(folder, W_OK | X_OK) != 0)
        return WriteAccess::FolderReadOnly;
    return WriteAccess::Granted;
}

#endif

}  // namespace jet::os
