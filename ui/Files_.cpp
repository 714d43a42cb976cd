#include "ui/Files_.h"

#include "jet/os/drive_path.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <system_error>
#endif

namespace {

#ifdef _WIN32

bool isOrdinaryFile(const std::filesystem::path& file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

#else

// POSIX has no hidden attribute: a name starting with a dot is hidden. Only
// the file's own name counts, not the folders on the way (~/.wine/...).
bool isOrdinaryFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    if (name.empty() || name.front() == '.')
        return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

#endif

}  // namespace

bool FileExists(const std::string& path) {
    // A NUL would cut the name short at the system call; no file has one.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    try {
        return isOrdinaryFile(jet::os::resolveDrivePath(path));
    } catch (...) {
        return false;  // the test never fails: an unsearchable path names no file
    }
}
