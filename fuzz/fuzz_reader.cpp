// libFuzzer target: the file reader and the checker over damaged fixtures.
// Each input is a damage script (tests/hardness/damage_script.h): a fixture
// and bytes to overwrite in it. The fixtures are read from FUZZ_FIXTURES or
// else ../shared/fixtures next to the checkout.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tests/hardness/damage_script.h"
#include "tests/hardness/read_and_check.h"

namespace {

std::filesystem::path fixtures() {
    const char* set = std::getenv("FUZZ_FIXTURES");
    return set ? std::filesystem::path(set) : std::filesystem::path(SHARED_DIR) / "fixtures";
}

// One scratch file per fuzzing process, on a memory file system when there is one.
struct ScratchFile {
    std::filesystem::path path;
    ScratchFile() {
        std::filesystem::path dir = std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                              : std::filesystem::temp_directory_path();
        path = dir / ("fuzz_reader_" + std::to_string(::getpid()) + ".mdb");
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile scratch;
    static const std::filesystem::path from = fixtures();
    const auto bytes = hardness::ApplyDamageScript(from, {data, size});
    {
        std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    hardness::ReadAndCheck(scratch.path);
    return 0;
}
