// libFuzzer target: the journal's reader, its survey (`jet4 journal`), the
// writer's rollback and the two ways out of a refused journal, on journals of
// any bytes beside an undamaged fixture. Byte 0 of an input picks the fixture
// (its low seven bits, as a damage script's) and, by its high bit, the way
// out that a refused journal whose page 0 and length are the file's is given
// (set aside, or applied); the rest is the journal.
//
// Readers never write the file; a journal the survey refuses, or one the
// survey cannot read, leaves the file as it was under a writer too; whatever
// a rollback or --apply writes is the journal's: every page of the file that
// differs from before is a page the journal holds, byte for byte, and the
// file is cut to no length but the one the journal says it had.
//
// With FUZZ_JOURNAL_SEEDS set, the target first writes there, for each
// fixture, inputs with the journals of two interrupted changes to it
// (tests/hardness/interrupted_journal.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_places.h"
#include "jet/base/error.h"
#include "jet/pager/page.h"
#include "jet/table/database.h"
#include "jet/table/journal_repair.h"
#include "tests/hardness/damage_script.h"
#include "tests/hardness/interrupted_journal.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void Finding(const std::string& what) {
    std::fprintf(stderr, "fuzz_journal: %s\n", what.c_str());
    std::abort();
}

// Whether `now` is what a rollback of `journal` may make of `before`: each
// page that differs, or lies past its end, one the journal holds; shorter
// only as long as the journal says the file was.
bool FromJournal(const Bytes& before, const Bytes& now, std::span<const std::uint8_t> journal,
                 std::uint64_t originalLength) {
    if (now.size() < before.size() && now.size() != originalLength)
        return false;
    for (std::size_t at = 0; at < now.size(); at += jet::kPageSize) {
        const auto page = std::span(now).subspan(at, std::min(jet::kPageSize, now.size() - at));
        if (at + page.size() <= before.size() &&
            std::equal(page.begin(), page.end(), std::span(before).subspan(at).begin()))
            continue;
        if (std::search(journal.begin(), journal.end(), page.begin(), page.end()) == journal.end())
            return false;
    }
    return true;
}

void WriteSeeds(const fs::path& fixtures, const fs::path& to) {
    fs::create_directories(to);
    for (std::size_t seed = 0; seed < hardness::DamageSeeds().size(); ++seed) {
        const Bytes& file = hardness::SeedBytes(fixtures, seed);
        for (const auto change : {hardness::Change::Unchanged, hardness::Change::WroteAndGrew}) {
            Bytes input{static_cast<std::uint8_t>(seed)};
            const Bytes journal = hardness::InterruptedJournal(file, change);
            input.insert(input.end(), journal.begin(), journal.end());
            const char* kind = change == hardness::Change::Unchanged ? "-unchanged" : "-wrote";
            hardness::WriteBytes(to / ("journal-" + std::to_string(seed) + kind), input);
        }
    }
}

// The fixture's copy, made again only when a writer changed it.
struct Copy {
    fs::path path;
    Bytes original;
    bool dirty = true;
    fs::path journal() const { return hardness::JournalBeside(path); }
};

// Sets the journal aside or applies it, as `jet4 journal` does.
void WayOut(Copy& copy, std::span<const std::uint8_t> journal, const jet::JournalSurvey& survey, bool apply) {
    copy.dirty = true;
    if (!apply) {
        const fs::path aside = jet::setJournalAside(copy.path);
        if (hardness::ReadBytes(copy.path) != copy.original) Finding("--set-aside wrote the database");
        if (hardness::ReadBytes(aside) != Bytes(journal.begin(), journal.end()))
            Finding("--set-aside changed the journal");
        if (fs::exists(copy.journal())) Finding("--set-aside left the journal where it was");
        fs::remove(aside);
        return;
    }
    const fs::path saved = jet::applyJournal(copy.path);
    if (hardness::ReadBytes(saved) != copy.original) Finding("--apply's copy is not the database as it was");
    fs::remove(saved);
    if (!FromJournal(copy.original, hardness::ReadBytes(copy.path), journal, survey.originalLength))
        Finding("--apply wrote what the journal does not hold");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* seeds = std::getenv("FUZZ_JOURNAL_SEEDS")) WriteSeeds(fuzzing::Fixtures(), seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const fs::path fixtures = fuzzing::Fixtures();
    static std::vector<Copy> copies(hardness::DamageSeeds().size());
    const hardness::DamageScript pick = hardness::ParseDamageScript({data, 1});
    Copy& copy = copies[pick.seed];
    if (copy.path.empty()) {
        copy.path = fuzzing::ProcessFolder() / ("fixture_" + std::to_string(pick.seed) + ".mdb");
        copy.original = hardness::SeedBytes(fixtures, pick.seed);
    }
    if (copy.dirty) hardness::WriteBytes(copy.path, copy.original);
    copy.dirty = false;
    const std::span<const std::uint8_t> journal(data + 1, size - 1);
    hardness::WriteBytes(copy.journal(), journal);

    jet::JournalSurvey survey;
    bool surveyed = false;
    try {
        survey = jet::surveyJournal(copy.path);
        surveyed = true;
    } catch (const jet::Error&) {
        // this journal cannot be read: no open may write the file
    }
    try {
        jet::Database::open(copy.path);
    } catch (const jet::Error&) {
    }
    if (hardness::ReadBytes(copy.path) != copy.original) Finding("a reader wrote the database");
    if (hardness::ReadBytes(copy.journal()) != Bytes(journal.begin(), journal.end()))
        Finding("a reader changed the journal");

    if (surveyed && survey.finding == jet::JournalFinding::Refused && survey.matches) {
        WayOut(copy, journal, survey, pick.journal);
        return 0;
    }
    try {
        jet::Database::open(copy.path, {jet::OpenMode::Write, 16});
    } catch (const jet::Error&) {
    }
    const Bytes now = hardness::ReadBytes(copy.path);
    copy.dirty = now != copy.original;
    if (!copy.dirty) return 0;
    if (!surveyed || survey.finding != jet::JournalFinding::Hot)
        Finding("a writer wrote beside a journal it could not roll back");
    if (!FromJournal(copy.original, now, journal, survey.originalLength))
        Finding("a rollback wrote what the journal does not hold");
    return 0;
}
