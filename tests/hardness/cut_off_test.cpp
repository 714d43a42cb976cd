// An install cut off at its k-th write or flush (of the database, of the
// journal or of its folder): a child process ends abruptly there (_exit), or
// loses power there (fault.h: of each file's writes since its last flush,
// each kept, dropped or torn sector by sector, as a seed decides; names made
// or removed in the folder since its flush kept or lost), or loses power
// with the extreme fates of the journal's writes all lost and the database's
// all kept, and the reverse. A fresh process then finds the file as it was
// before the install, or, cut after the commit point, as the install left
// it: `jet4 check` passes while the journal is still beside it, the next
// writer rolls it back (never refuses it), and a full install afterwards
// leaves the uninterrupted install's bytes. Every k on the standard file and
// on one whose Panel has indexed slots (SV1-SV7, BD1-BD7), with many seeds; a
// spread of them on a generated one whose install writes many batches; and
// real kill -9s at spread-out moments of an install there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "install/UPS.h"
#include "jet/os/fault.h"
#include "jet/format/text.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/hardness/cli_run.h"
#include "tests/hardness/cut_install.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet_builder.h"
#include "util/recording_windowing.h"

namespace {

namespace fs = std::filesystem;
using jet::os::WriteFate;

// Under the sanitizers every run is several times slower: fewer cuts and
// seeds there.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kCutsPerMode = 3;
constexpr int kKills = 3;
constexpr std::uint64_t kSeeds = 1;
constexpr std::uint64_t kEveryNth = 4;  // of the events of the sweeps below that take every one in release
#else
constexpr std::uint64_t kCutsPerMode = 8;
constexpr int kKills = 6;
constexpr std::uint64_t kSeeds = 4;
constexpr std::uint64_t kEveryNth = 1;
#endif

enum class Cut { Exit, PowerLoss, JournalLost, DatabaseLost };
constexpr int kCutStatus = 3;

const char* CutName(Cut cut) {
    switch (cut) {
    case Cut::Exit: return "exit";
    case Cut::PowerLoss: return "power loss";
    case Cut::JournalLost: return "power loss, the journal's unflushed writes lost, the database's kept";
    case Cut::DatabaseLost: return "power loss, the database's unflushed writes lost, the journal's kept";
    }
    return "";
}

bool IsJournal(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.size() > 8 && name.compare(name.size() - 8, 8, "-journal") == 0;
}

// What is cut off: a change to the file, true when it succeeded.
using Work = std::function<bool(const fs::path&)>;

bool Install(const fs::path& file) {
    util::RecordingWindowing toolkit({util::BoxAnswer::Ok});
    util::ScopedToolkit installed(toolkit);
    return install::InstallService(install::BuiltInService(), file.string());
}

// The work in this process; its result, the events it met in *events, and
// in *atStart those at offset 0: every flush (and the journal's header).
bool RunWork(const Work& work, const fs::path& file, std::uint64_t* events = nullptr,
             std::set<std::uint64_t>* atStart = nullptr) {
    jet::os::FaultScope count([atStart](std::uint64_t n, std::uint64_t offset) {
        if (atStart && offset == 0) atStart->insert(n);
        return WriteFate::Write;
    });
    const bool result = work(file);
    if (events) *events = count.writesSeen();
    return result;
}

// The work in a child process cut off before its k-th event: its exit status.
int RunCutAt(const Work& work, const fs::path& file, std::uint64_t k, Cut cut, std::uint64_t seed) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (cut != Cut::Exit) jet::os::keepUnflushed();
        jet::os::FaultScope faults([k, cut, seed](std::uint64_t n, std::uint64_t) {
            if (n == k) {
                using jet::os::Survival;
                if (cut == Cut::PowerLoss) jet::os::losePowerAndExit(kCutStatus, seed);
                if (cut == Cut::JournalLost || cut == Cut::DatabaseLost)
                    jet::os::losePowerAndExit(kCutStatus, seed, [cut](const fs::path& path) {
                        return IsJournal(path) == (cut == Cut::JournalLost) ? Survival::Lost : Survival::Kept;
                    });
                std::_Exit(kCutStatus);
            }
            return WriteFate::Write;
        });
        std::_Exit(work(file) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    const std::size_t start = text.rfind('\n', end);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return text.substr(from, end - from + 1);
}

fs::path JournalOf(const fs::path& file) { return file.string() + "-journal"; }

class CutOff : public ::testing::Test {
protected:
    // `original` before and after the uninterrupted work.
    void Prepare(const fs::path& original, Work work = Install) {
        original_ = original;
        work_ = std::move(work);
        before_ = hardness::Bytes(original);
        const fs::path clean = dir_.copy(original, "clean.mdb");
        ASSERT_TRUE(RunWork(work_, clean, &events_, &flushes_));
        installed_ = hardness::Bytes(clean);
        ASSERT_GT(events_, 10u);
    }

    // What a fresh process finds after a cut: a file that checks, then rolls
    // back to before (or stands complete), then installs as it should.
    enum class Outcome { RolledBack, Complete, Refused };
    Outcome ExpectRecovered(const fs::path& copy, bool mayStand) {
        const std::string check = testsupport::jet4Check(copy);
        EXPECT_EQ(LastLine(check).rfind("OK ", 0), 0u) << check;
        try {
            jet::Database::open(copy, {jet::OpenMode::Write});
        } catch (const jet::Error& e) {
            ADD_FAILURE() << "refused: " << e.what();
            return Outcome::Refused;
        }
        EXPECT_FALSE(fs::exists(JournalOf(copy)));
        const std::string after = hardness::Bytes(copy);
        if (after == installed_) {
            EXPECT_TRUE(mayStand) << "the install stands though it was cut before its commit point";
            return Outcome::Complete;
        }
        EXPECT_TRUE(after == before_) << "neither as before nor complete";
        EXPECT_TRUE(RunWork(work_, copy));
        EXPECT_TRUE(hardness::Bytes(copy) == installed_) << "the work done afterwards differs";
        return Outcome::RolledBack;
    }

    // Cuts at every `step`-th event, at every flush and the event before it,
    // at the last ones, and past the end, each with `seeds` seeds where the
    // cut draws its fates.
    void Sweep(Cut cut, std::uint64_t step, std::uint64_t seeds = 1) {
        std::set<std::uint64_t> cuts = {events_ - 1, events_, events_ + 1};
        for (std::uint64_t k : flushes_) cuts.insert({std::max<std::uint64_t>(k - 1, 1), k});
        for (std::uint64_t k = 1; k < events_; k += step) cuts.insert(k);
        std::size_t outcomes[3] = {};
        std::uint64_t mostChanged = 0;
        for (std::uint64_t k : cuts) {
            for (std::uint64_t seed = 1; seed <= (cut == Cut::PowerLoss ? seeds : 1); ++seed) {
                SCOPED_TRACE(CutName(cut) + std::string(" at event ") + std::to_string(k) + " of " +
                             std::to_string(events_) + ", seed " + std::to_string(seed));
                const fs::path copy = dir_.copy(original_, "k" + std::to_string(k) + ".mdb");
                const int status = RunCutAt(work_, copy, k, cut, k * 1000 + seed);
                EXPECT_EQ(status, k <= events_ ? kCutStatus : 0);
                mostChanged = std::max(mostChanged, BytesChanged(hardness::Bytes(copy)));
                // Only the last event, the commit point's flush, comes after
                // the journal's header is cleared; a power loss may keep that
                // write or not.
                ++outcomes[static_cast<int>(ExpectRecovered(copy, k >= events_))];
                fs::remove(copy);
            }
        }
        // For the record: what the cuts left, and what came of them.
        std::printf("[ sweep    ] %s | %s | %zu cuts of %llu events | %llu seeds | %zu rolled back, %zu complete, "
                    "%zu refused | at most %llu bytes changed by a cut\n",
                    CutName(cut), original_.filename().string().c_str(), cuts.size(),
                    static_cast<unsigned long long>(events_),
                    static_cast<unsigned long long>(cut == Cut::PowerLoss ? seeds : 1), outcomes[0], outcomes[1],
                    outcomes[2], static_cast<unsigned long long>(mostChanged));
    }

    // Bytes in which a file cut off differs from the file before.
    std::uint64_t BytesChanged(const std::string& cut) const {
        std::uint64_t changed = cut.size() > before_.size() ? cut.size() - before_.size() : before_.size() - cut.size();
        for (std::size_t i = 0; i < std::min(cut.size(), before_.size()); ++i) changed += cut[i] != before_[i] ? 1u : 0u;
        return changed;
    }

    testsupport::TempDir dir_;
    Work work_;
    fs::path original_;
    std::string before_, installed_;
    std::uint64_t events_ = 0;
    std::set<std::uint64_t> flushes_;
};

TEST_F(CutOff, StandardFileAtEveryEvent) {
    REQUIRE_SHARED();
    Prepare(testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb");
    for (Cut cut : {Cut::Exit, Cut::PowerLoss, Cut::JournalLost, Cut::DatabaseLost}) Sweep(cut, 1, kSeeds);
}

// A Panel like the standard one's with every slot indexed, and enough panels
// for the install to write several batches: the journal's checks of index
// pages it wrote before (no new original) wait for a flush.
fs::path IndexedSlots(const testsupport::TempDir& dir) {
    demo::parcelon::Shape shape;
    shape.indexedSlots = true;
    jet::create::TableSpec panel = demo::parcelon::panelSpec(shape);
    for (int n = 1; n <= 7; ++n) {
        const std::string slot = "BD" + std::to_string(n);
        panel.indexes.push_back(testsupport::indexOn(slot, {slot}));
    }
    std::vector<jet::Row> panels;
    for (int copy = 0; copy < 20; ++copy)
        for (auto& row : demo::parcelon::panelRows(shape)) {
            // The keys' sort order knows no dash: the descriptions get a hyphen.
            for (auto& value : row)
                if (auto* text = std::get_if<std::u16string>(&value))
                    std::replace(text->begin(), text->end(), u'\u2013', u'-');
            panels.push_back(std::move(row));
        }
    return testsupport::DatabaseBuilder()
        .table(demo::parcelon::masterSpec(shape))
        .table(panel)
        .rows("Master", demo::parcelon::masterRows(shape))
        .rows("Panel", panels)
        .build(dir.path() / "indexed-slots.mdb");
}

// Rows added one by one, each written at once, in one change: the batches
// after the first write the same data and index pages again, bringing checks
// but no original; their pages wait for a flush of the journal.
bool AddPanels(const fs::path& file) {
    auto db = jet::Database::open(file, {jet::OpenMode::Write});
    const auto panel = db->table("Panel");
    for (int n = 1; n <= 12; ++n) {
        jet::Row row(panel->def().columns.size());
        for (std::size_t i = 0; i < row.size(); ++i) {
            const std::string& name = panel->def().columns[i].name;
            if (jet::sameName(name, "PanelName"))
                row[i] = u"Added " + std::u16string(1, static_cast<char16_t>(u'A' + n));
            else if (jet::sameName(name, "Visible"))
                row[i] = true;
        }
        panel->insert(row);
    }
    db->commit();
    return true;
}

TEST_F(CutOff, RowsAddedOneByOneAtEveryEvent) {
    REQUIRE_SHARED();
    Prepare(testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb", AddPanels);
    for (Cut cut : {Cut::PowerLoss, Cut::JournalLost, Cut::DatabaseLost}) Sweep(cut, kEveryNth, kSeeds);
}

TEST_F(CutOff, IndexedSlotsAtEveryEvent) {
    Prepare(IndexedSlots(dir_));
    for (Cut cut : {Cut::PowerLoss, Cut::JournalLost, Cut::DatabaseLost}) Sweep(cut, kEveryNth, kSeeds);
}

TEST_F(CutOff, GeneratedFileOfManyBatchesAtASpreadOfEvents) {
    Prepare(hardness::GeneratedParcelon(dir_, 8000));
    ASSERT_GT(events_, 40u) << "the install writes too few batches";
    RecordProperty("events", std::to_string(events_));
    for (Cut cut : {Cut::Exit, Cut::PowerLoss, Cut::JournalLost, Cut::DatabaseLost})
        Sweep(cut, events_ / kCutsPerMode, kSeeds);
}

// Real kills of the console program, at moments spread over its run.
TEST_F(CutOff, KillNineAtSpreadOutMoments) {
    Prepare(hardness::GeneratedParcelon(dir_, 8000));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(hardness::RunCli("--yes " + testsupport::shellQuote(dir_.copy(original_, "timed.mdb").string())).status, 0);
    const auto run = std::chrono::steady_clock::now() - started;
    int cut = 0;
    for (int i = 1; i <= kKills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i) + " of " + std::to_string(kKills));
        const fs::path copy = dir_.copy(original_, "kill" + std::to_string(i) + ".mdb");
        const pid_t child = hardness::StartInstall(copy);
        std::this_thread::sleep_for(run * i / (kKills + 1));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        cut += WIFSIGNALED(status) ? 1 : 0;
        ExpectRecovered(copy, true);
        fs::remove(copy);
    }
    EXPECT_GT(cut, 0) << "every run ended before its kill";
}

}  // namespace
