/*
 * Picks folders from environment variables with fallbacks, and names the working folder by process
 * id so that fuzzers running in parallel keep their copies apart.
 */
#include "fuzz/fuzz_places.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace fuzzing {

namespace fs = std::filesystem;

fs::path Fixtures() {
    const char* set = std::getenv("FUZZ_FIXTURES");
    return set ? fs::path(set) : fs::path(SHARED_DIR) / "fixtures";
}

fs::path ScratchDir() {
    if (const char* set = std::getenv("FUZZ_SCRATCH")) return set;
    return fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
}

const fs::path& ProcessFolder() {
    struct Folder {
        fs::path path = ScratchDir() / ("fuzz_" + std::to_string(::getpid()));
        Folder() { fs::create_directories(path); }
        ~Folder() {
            // An exception leaving a destructor would end the process, so a failed removal is
            // dropped.
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    };
    // Created on the first call; std::abort skips static destructors, so a run that ends in it
    // leaves the folder behind.
    static const Folder folder;
    return folder.path;
}

}  // namespace fuzzing
