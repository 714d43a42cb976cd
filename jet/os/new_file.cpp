/*
 * Creates a file, writes and flushes it, and holds any failure of those steps until the file is
 * closed and removed.
 */
#include "jet/os/new_file.h"

#include <exception>

#include "jet/os/system_file.h"

namespace jet::os {

void createNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::exception_ptr failure;
    {
        // Outside the try: when the path already exists, the file there must not be removed.
        SystemFile file = SystemFile::createNew(path);
        try {
            file.write(0, bytes, path);
            file.flush(path);
        } catch (...) {
            failure = std::current_exception();
        }
    }  // closed first: Windows removes no open file
    if (failure) {
        SystemFile::remove(path);
        std::rethrow_exception(failure);
    }
}

}  // namespace jet::os
