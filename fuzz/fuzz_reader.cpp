// libFuzzer target: the file reader and the checker over damaged fixtures.
// Each input is a damage script (tests/hardness/damage_script.h): a fixture
// and bytes to overwrite in it; fuzz/fuzz_places.h says where the fixtures
// are read and the damaged copies kept.
//
// Beside a copy lies, where the input asks for one, a journal of an
// interrupted change to it, whole and matching, with the originals of a few
// pages: readers read those pages from it. An input's edits reach the journal
// too (offsets past the file's end), so the journal reader meets torn, foreign
// and failing journals; whatever it makes of one, readers never write the file.
// A writer then meets each damaged journal too: it may roll back only what
// is whole and matching (the originals, the file's own pages), so that no
// byte of the file becomes anything but the input's or the original's;
// unless the input forged a journal whole, checks and all, which a writer
// rightly applies.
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

#include "tests/hardness/interrupted_journal.h"
#include "fuzz/fuzz_places.h"
#include "jet/base/error.h"
#include "jet/pager/journal_format.h"
#include "jet/pager/page.h"
#include "jet/table/database.h"
#include "tests/hardness/damage_script.h"
#include "tests/hardness/read_and_check.h"

namespace {

namespace fs = std::filesystem;

// A fixture's copy in a file of this process, mapped so that an input changes
// a few bytes in place, and its journal.
class ScratchCopy {
public:
    ScratchCopy(std::size_t seed, const std::vector<std::uint8_t>& original)
        : path_(fuzzing::ProcessFolder() / ("fixture_" + std::to_string(seed) + ".mdb")),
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
        journal_ = hardness::InterruptedJournal(original, hardness::Change::Unchanged);
        journalPath_ = path_.string() + "-journal";
        damagedJournal_ = journal_;
        WriteJournal();
        footprint_ = hardness::MeasureFootprint(path_);
    }
    ~ScratchCopy() {
        ::munmap(bytes_, size_);  // the originals may be gone already: statics end in any order
        std::error_code ignored;
        fs::remove(path_, ignored);
        fs::remove(journalPath_, ignored);
    }
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;

    const fs::path& path() const { return path_; }
    const hardness::Footprint& footprint() const { return footprint_; }

    // The original and, where the script asks for one, its journal beside it,
    // with these edits (the previous input's put back first); returns the
    // pages that may now read otherwise.
    std::set<std::uint32_t> damage(const hardness::DamageScript& script) {
        for (std::size_t at : changed_) bytes_[at] = original_[at];
        changed_.clear();
        const bool journalWas = journalBeside_, journalWasDamaged = journalDamaged();
        journalBeside_ = script.journal;
        damagedJournal_ = journal_;
        const std::size_t reach = original_.size() + (journalBeside_ ? journal_.size() : 0);
        for (const auto& [offset, value] : script.edits) {
            const std::size_t at = offset % reach;
            if (at >= original_.size()) {
                damagedJournal_[at - original_.size()] = value;
                continue;
            }
            bytes_[at] = value;
            changed_.push_back(at);
        }
        std::set<std::uint32_t> pages;
        for (std::size_t at : changed_)
            if (bytes_[at] != original_[at]) pages.insert(static_cast<std::uint32_t>(at / jet::kPageSize));
        if (journalWas != journalBeside_ || journalWasDamaged || journalDamaged()) {
            if (journalBeside_)
                WriteJournal();
            else
                fs::remove(journalPath_);
            // Read from the journal or from the file, as the journal now has it.
            pages.insert(std::begin(hardness::kJournaledPages), std::end(hardness::kJournaledPages));
        }
        return pages;
    }

    bool journalDamaged() const { return journalBeside_ && damagedJournal_ != journal_; }

    // A writer's open, which rolls the journal back or refuses it: every byte
    // it leaves is the input's or the original's (the journal's next write
    // is due anyway, since it was damaged).
    bool writerKeepsToOriginals() {
        std::vector<std::uint8_t> damaged;
        for (std::size_t at : changed_) damaged.push_back(bytes_[at]);
        const bool honest = journalHonest();
        try {
            jet::Database::open(path_, {jet::OpenMode::Write, 16});
        } catch (const jet::Error&) {
            // refused, or the file is damaged past opening
        }
        if (!honest) {
            // Applied as it should be, and proves nothing: the file is made
            // again as the input has it (first its length, for the mapping).
            fs::resize_file(path_, size_);
            std::memcpy(bytes_, original_.data(), size_);
            for (std::size_t k = 0; k < changed_.size(); ++k) bytes_[changed_[k]] = damaged[k];
            return true;
        }
        if (fs::file_size(path_) != size_)
            return false;
        bool kept = true;
        for (std::size_t k = 0; k < changed_.size(); ++k) {
            const std::uint8_t now = bytes_[changed_[k]];
            kept = kept && (now == damaged[k] || now == original_[changed_[k]]);
        }
        return kept && unwritten();
    }

    // Readers never write: the file holds what the input made of it.
    bool unwritten() {
        std::vector<std::uint8_t> edited;
        for (std::size_t at : changed_) {
            edited.push_back(bytes_[at]);
            bytes_[at] = original_[at];
        }
        const bool same = std::memcmp(original_.data(), bytes_, size_) == 0;
        for (std::size_t i = changed_.size(); i-- > 0;) bytes_[changed_[i]] = edited[i];
        return same;
    }

private:
    // Whether a rollback of the damaged journal could put back nothing but
    // the file's own pages: a header that passes its check is the one
    // written, and each original that passes its checks holds its page's
    // bytes.
    bool journalHonest() const {
        constexpr std::size_t kHeaderUsed = 52;  // the checked bytes and their check (journal_format.h)
        const auto header = jet::journal::decodeHeader(
            std::span(damagedJournal_).first(std::min(damagedJournal_.size(), jet::journal::kHeaderSize)));
        if (header.state != jet::journal::HeaderState::Valid)
            return true;  // refused, or cleared: never applied
        if (std::memcmp(damagedJournal_.data(), journal_.data(), kHeaderUsed) != 0)
            return false;
        const jet::journal::ReadAt read = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
            if (offset + out.size() > damagedJournal_.size())
                return false;
            std::memcpy(out.data(), damagedJournal_.data() + offset, out.size());
            return true;
        };
        for (const auto& [pageNo, original] : jet::journal::readRecords(read, header.header.nonce).originals) {
            const std::uint64_t at = std::uint64_t{pageNo} * jet::kPageSize;
            if (at + jet::kPageSize > size_ ||
                std::memcmp(damagedJournal_.data() + original.offset, original_.data() + at, jet::kPageSize) != 0)
                return false;
        }
        return true;
    }

    fs::path path_;
    const std::vector<std::uint8_t>& original_;
    std::size_t size_;
    std::uint8_t* bytes_ = nullptr;
    void WriteJournal() const {
        const int fd = ::open(journalPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool whole = fd >= 0 && ::write(fd, damagedJournal_.data(), damagedJournal_.size()) ==
                                          static_cast<ssize_t>(damagedJournal_.size());
        if (fd >= 0) ::close(fd);
        if (!whole) throw std::runtime_error("cannot write " + journalPath_);
    }

    std::vector<std::size_t> changed_;
    std::vector<std::uint8_t> journal_, damagedJournal_;
    bool journalBeside_ = true;
    std::string journalPath_;
    hardness::Footprint footprint_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path fixtures = fuzzing::Fixtures();
    static std::map<std::size_t, std::unique_ptr<ScratchCopy>> copies;
    const hardness::DamageScript script = hardness::ParseDamageScript({data, size});
    std::unique_ptr<ScratchCopy>& copy = copies[script.seed];
    if (!copy) copy = std::make_unique<ScratchCopy>(script.seed, hardness::SeedBytes(fixtures, script.seed));
    const std::set<std::uint32_t> changed = copy->damage(script);
    hardness::ReadAndCheck(copy->path(), hardness::StepsReaching(copy->footprint(), changed));
    if (!copy->unwritten()) std::abort();  // a reader wrote the file
    if (copy->journalDamaged() && !copy->writerKeepsToOriginals()) std::abort();  // a journal was applied blindly
    return 0;
}
