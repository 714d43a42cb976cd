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

// An open for writing that shares everything, closed at once: Windows ties
// no lock of another handle to it. A sharing violation means another
// program has the file open, which the open of the database tells.
WriteAccess writeAccess(const std::filesystem::path& file) noexcept {
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return WriteAccess::Granted;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_WRITE_PROTECT)
        return WriteAccess::FileSystemReadOnly;
    return error == ERROR_ACCESS_DENIED ? WriteAccess::FileReadOnly : WriteAccess::Granted;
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
