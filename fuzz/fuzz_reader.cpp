// libFuzzer target: the file reader and the checker over damaged fixtures.
// Each input is a damage script (tests/hardness/damage_script.h): a fixture
// and bytes to overwrite in it. The fixtures are read from FUZZ_FIXTURES or
// else ../shared/fixtures next to the checkout; the damaged copies live in
// FUZZ_SCRATCH, else /dev/shm when there is one.
//
// An input costs what its damage reaches: each fixture is copied once per
// process and kept mapped, an input first puts back the bytes the previous one
// changed, and only the tables whose reading fetched a changed page (on the
// undamaged copy) are read and checked again; the others would do exactly
// what they did there.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "jet/pager/page.h"
#include "tests/hardness/damage_script.h"
#include "tests/hardness/read_and_check.h"

namespace {

namespace fs = std::filesystem;

fs::path Fixtures() {
    const char* set = std::getenv("FUZZ_FIXTURES");
    return set ? fs::path(set) : fs::path(SHARED_DIR) / "fixtures";
}

fs::path ScratchDir() {
    if (const char* set = std::getenv("FUZZ_SCRATCH")) return set;
    return fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
}

// A fixture's copy in a file of this process, mapped so that an input changes
// a few bytes in place.
class ScratchCopy {
public:
    ScratchCopy(std::size_t seed, const std::vector<std::uint8_t>& original)
        : path_(ScratchDir() / ("fuzz_reader_" + std::to_string(::getpid()) + "_" + std::to_string(seed) + ".mdb")),
          original_(original), size_(original.size()) {
        const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) throw std::system_error(errno, std::generic_category(), path_.string());
        const bool sized = ::ftruncate(fd, static_cast<off_t>(original.size())) == 0;
        void* map = sized ? ::mmap(nullptr, original.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        const int error = errno;
        ::close(fd);
        if (map == MAP_FAILED) throw std::system_error(error, std::generic_category(), path_.string());
        bytes_ = static_cast<std::uint8_t*>(map);
        std::memcpy(bytes_, original.data(), original.size());
        footprint_ = hardness::MeasureFootprint(path_);
    }
    ~ScratchCopy() {
        ::munmap(bytes_, size_);  // the originals may be gone already: statics end in any order
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;

    const fs::path& path() const { return path_; }
    const hardness::Footprint& footprint() const { return footprint_; }

    // The original with these edits (the previous input's put back first);
    // returns the pages that now differ from the original.
    std::set<std::uint32_t> damage(const hardness::DamageScript& script) {
        for (std::size_t at : changed_) bytes_[at] = original_[at];
        changed_.clear();
        for (const auto& [offset, value] : script.edits) {
            const std::size_t at = offset % original_.size();
            bytes_[at] = value;
            changed_.push_back(at);
        }
        std::set<std::uint32_t> pages;
        for (std::size_t at : changed_)
            if (bytes_[at] != original_[at]) pages.insert(static_cast<std::uint32_t>(at / jet::kPageSize));
        return pages;
    }

private:
    fs::path path_;
    const std::vector<std::uint8_t>& original_;
    std::size_t size_;
    std::uint8_t* bytes_ = nullptr;
    std::vector<std::size_t> changed_;
    hardness::Footprint footprint_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path fixtures = Fixtures();
    static std::map<std::size_t, std::unique_ptr<ScratchCopy>> copies;
    const hardness::DamageScript script = hardness::ParseDamageScript({data, size});
    std::unique_ptr<ScratchCopy>& copy = copies[script.seed];
    if (!copy) copy = std::make_unique<ScratchCopy>(script.seed, hardness::SeedBytes(fixtures, script.seed));
    const std::set<std::uint32_t> changed = copy->damage(script);
    hardness::ReadAndCheck(copy->path(), hardness::StepsReaching(copy->footprint(), changed));
    return 0;
}
