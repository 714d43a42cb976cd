#include "jet/os/ordinary_file.h"

#ifdef _WIN32
#include "jet/os/long_path.h"
#include "jet/os/windows_api.h"
#else
#include <string>
#include <system_error>
#endif

namespace jet::os {

#ifdef _WIN32

bool isOrdinaryFile(const std::filesystem::path& path) noexcept {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    try {
        attributes = GetFileAttributesW(systemForm(path).c_str());
    } catch (...) {
        return false;  // out of memory for the name
    }
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) == 0;
}

#else

// POSIX has no hidden attribute: a name starting with a dot is hidden. Only
// the file's own name counts, not the folders on the way (~/.wine/...).
bool isOrdinaryFile(const std::filesystem::path& path) noexcept {
    try {
        const std::string name = path.filename().string();
        if (name.empty() || name.front() == '.')
            return false;
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    } catch (...) {
        return false;  // out of memory for the name
    }
}

#endif

}  // namespace jet::os
