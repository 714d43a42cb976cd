/*
 * Writes and flushes a new file, holding any failure until the file is closed and removed.
 */
#include "jet/os/new_file.h"

#include <exception>
#include <system_error>

#include "jet/os/system_file.h"

namespace jet::os {

void createNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::exception_ptr failure;
    {
        // Outside the try: when creation is refused, an existing file is not removed.
        SystemFile file = SystemFile::createNew(path);
        try {
            file.write(0, bytes, path);
            file.flush(path);
        } catch (...) {
            failure = std::current_exception();
        }
    }  // closed first: Windows removes no open file
    if (failure) {
        // Keeps a failed removal from hiding the first error.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        std::rethrow_exception(failure);
    }
}

}  // namespace jet::os
