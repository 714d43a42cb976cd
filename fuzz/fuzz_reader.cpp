// libFuzzer target: a file's bytes through everything that reads — open,
// catalog, every table scanned and every row decoded, every index walked with
// each entry's row looked up — and then through the checker. Damage must
// surface as jet::Error; anything else (a crash, a sanitizer report, another
// exception, a hang, unbounded memory) is a finding.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "jet/error.h"
#include "jet/index/checker.h"
#include "jet/table/database.h"
#include "tests/support/read_all.h"

namespace {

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

// A small cache, so that eviction and re-reading are exercised too.
constexpr jet::OpenOptions kOptions{jet::OpenMode::Read, 16};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile scratch;
    {
        std::ofstream out(scratch.path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        testsupport::readEverything(scratch.path, kOptions);
    } catch (const jet::Error&) {
    }
    // Apart: damage that stops the reader in one table must not hide the rest from the checker.
    try {
        auto db = jet::Database::open(scratch.path, kOptions);
        jet::index::checkDatabase(db->pager(), db->catalog(), db->where());
    } catch (const jet::Error&) {
    }
    return 0;
}
