// An install cut off at its k-th write or flush (of the database, of the
// journal or of its folder): a child process ends abruptly there (_exit),
// or loses power there (fault.h: of the writes since each file's last flush,
// each kept, dropped or torn by sector, as the cut's number decides).
// A fresh process then finds the file as it was before the install, or, cut
// after the commit point, as the install left it: `jet4 check` passes while
// the journal is still beside it, the next writer rolls it back, and a full
// install afterwards leaves the uninterrupted install's bytes. Every k on the
// standard file; a spread of them on a generated one whose install writes
// many batches; and real kill -9s at spread-out moments of an install there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <thread>

#include "install/UPS.h"
#include "jet/os/fault.h"
#include "jet/table/database.h"
#include "tests/hardness/cli_run.h"
#include "tests/support/fixtures.h"
#include "tests/support/generated_files.h"
#include "tests/support/jet_builder.h"
#include "util/recording_windowing.h"

namespace {

namespace fs = std::filesystem;
using jet::os::WriteFate;

// Under the sanitizers every run is several times slower: fewer cuts there.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kCutsPerMode = 3;
constexpr int kKills = 3;
#else
constexpr std::uint64_t kCutsPerMode = 8;
constexpr int kKills = 6;
#endif

enum class Cut { Exit, PowerLoss };
constexpr int kCutStatus = 3;

// The install in this process; its result, and the events it met in *events.
bool Install(const fs::path& file, std::uint64_t* events = nullptr) {
    util::RecordingWindowing toolkit({util::BoxAnswer::Ok});
    util::ScopedToolkit installed(toolkit);
    jet::os::FaultScope count([](std::uint64_t, std::uint64_t) { return WriteFate::Write; });
    const bool result = install::InstallService(install::BuiltInService(), file.string());
    if (events) *events = count.writesSeen();
    return result;
}

// The install in a child process cut off before its k-th event: its exit status.
int InstallCutAt(const fs::path& file, std::uint64_t k, Cut cut) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (cut == Cut::PowerLoss) jet::os::keepUnflushed();
        util::RecordingWindowing toolkit({util::BoxAnswer::Ok});
        util::ScopedToolkit installed(toolkit);
        jet::os::FaultScope faults([k, cut](std::uint64_t n, std::uint64_t) {
            if (n == k) {
                if (cut == Cut::PowerLoss) jet::os::losePowerAndExit(kCutStatus, k);
                std::_Exit(kCutStatus);
            }
            return WriteFate::Write;
        });
        std::_Exit(install::InstallService(install::BuiltInService(), file.string()) ? 0 : 1);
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
    // `original` before and after an uninterrupted install.
    void Prepare(const fs::path& original) {
        original_ = original;
        before_ = hardness::Bytes(original);
        const fs::path clean = dir_.copy(original, "clean.mdb");
        ASSERT_TRUE(Install(clean, &events_));
        installed_ = hardness::Bytes(clean);
        ASSERT_GT(events_, 10u);
    }

    // What a fresh process finds after a cut: a file that checks, then rolls
    // back to before (or stands complete), then installs as it should.
    void ExpectRecovered(const fs::path& copy, bool mayStand) {
        const std::string check = testsupport::jet4Check(copy);
        EXPECT_EQ(LastLine(check).rfind("OK ", 0), 0u) << check;
        jet::Database::open(copy, {jet::OpenMode::Write});
        EXPECT_FALSE(fs::exists(JournalOf(copy)));
        const std::string after = hardness::Bytes(copy);
        if (after == installed_) {
            EXPECT_TRUE(mayStand) << "the install stands though it was cut before its commit point";
        } else {
            EXPECT_TRUE(after == before_) << "neither as before nor complete";
            EXPECT_TRUE(Install(copy));
            EXPECT_TRUE(hardness::Bytes(copy) == installed_) << "the install afterwards differs";
        }
    }

    // Cuts at every `step`-th event, at the last ones, and past the end.
    void Sweep(Cut cut, std::uint64_t step) {
        std::set<std::uint64_t> cuts = {events_ - 1, events_, events_ + 1};
        for (std::uint64_t k = 1; k < events_; k += step) cuts.insert(k);
        for (std::uint64_t k : cuts) {
            SCOPED_TRACE((cut == Cut::Exit ? "exit" : "power loss") + std::string(" at event ") +
                         std::to_string(k) + " of " + std::to_string(events_));
            const fs::path copy = dir_.copy(original_, "k" + std::to_string(k) + ".mdb");
            const int status = InstallCutAt(copy, k, cut);
            EXPECT_EQ(status, k <= events_ ? kCutStatus : 0);
            // Only the last event, the commit point's flush, comes after the
            // journal's header is cleared; a power loss may keep that write or not.
            ExpectRecovered(copy, k >= events_);
            fs::remove(copy);
        }
    }

    testsupport::TempDir dir_;
    fs::path original_;
    std::string before_, installed_;
    std::uint64_t events_ = 0;
};

TEST_F(CutOff, StandardFileAtEveryEvent) {
    REQUIRE_SHARED();
    Prepare(testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb");
    Sweep(Cut::Exit, 1);
    Sweep(Cut::PowerLoss, 1);
}

fs::path Generated(const testsupport::TempDir& dir, long panels) {
    const std::string name = "generated" + std::to_string(panels);
    const fs::path made = testsupport::generatedOnce(name, [&](const fs::path& to) {
        const std::string command = testsupport::shellQuote(MAKE_PARCELON_TOOL) + " " +
                                    testsupport::shellQuote(to.string()) + " --panels " + std::to_string(panels) +
                                    " --master 200 >/dev/null";
        int status = 0;
        testsupport::run(command, &status);
        if (status != 0)
            throw std::runtime_error(command + ": exit status " + std::to_string(status));
    }, {MAKE_PARCELON_TOOL});
    return dir.copy(made, name + ".mdb");
}

TEST_F(CutOff, GeneratedFileOfManyBatchesAtASpreadOfEvents) {
    Prepare(Generated(dir_, 8000));
    ASSERT_GT(events_, 40u) << "the install writes too few batches";
    RecordProperty("events", std::to_string(events_));
    Sweep(Cut::Exit, events_ / kCutsPerMode);
    Sweep(Cut::PowerLoss, events_ / kCutsPerMode);
}

// Real kills of the console program, at moments spread over its run.
TEST_F(CutOff, KillNineAtSpreadOutMoments) {
    Prepare(Generated(dir_, 8000));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(hardness::RunCli("--yes " + testsupport::shellQuote(dir_.copy(original_, "timed.mdb").string())).status, 0);
    const auto run = std::chrono::steady_clock::now() - started;
    int cut = 0;
    for (int i = 1; i <= kKills; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i) + " of " + std::to_string(kKills));
        const fs::path copy = dir_.copy(original_, "kill" + std::to_string(i) + ".mdb");
        const pid_t child = ::fork();
        if (child == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::execl(CLI_TOOL, CLI_TOOL, "--yes", copy.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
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
