// A full installation on the standard Parcelon file with its k-th write or
// flush (of the database, of the journal, or of the journal's folder) failing,
// for every k: once as a device that goes away (every later one fails too)
// and once as a single refused one (the later ones succeed). The install is
// one change: after each, it said it failed, and the file is byte for byte as
// before, at once or, where the undoing could not write, once the next writer
// opened it; a full install afterwards gives the uninterrupted install's bytes.
#include <gtest/gtest.h>

#include "install/UPS.h"
#include "jet/os/fault.h"
#include "jet/table/database.h"
#include "tests/hardness/cli_run.h"
#include "tests/hardness/install_state.h"
#include "tests/support/fixtures.h"
#include "util/recording_windowing.h"

namespace {

namespace fs = std::filesystem;
using jet::os::WriteFate;

fs::path Standard() { return testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb"; }

struct InstallRun {
    bool result = false;
    std::uint64_t events = 0;
    std::size_t errorBoxes = 0;
};

InstallRun InstallWith(const fs::path& file, jet::os::WritePlan plan) {
    util::RecordingWindowing toolkit({util::BoxAnswer::Ok});
    util::ScopedToolkit installed(toolkit);
    jet::os::FaultScope faults(std::move(plan));
    InstallRun run;
    run.result = install::InstallService(install::BuiltInService(), file.string());
    run.events = faults.writesSeen();
    for (const auto& box : toolkit.Boxes())
        run.errorBoxes += box.style == util::BoxStyle::OkWarning ? 1 : 0;
    return run;
}

jet::os::WritePlan FailOnly(std::uint64_t k) {
    return [k](std::uint64_t n, std::uint64_t) { return n == k ? WriteFate::Fail : WriteFate::Write; };
}

jet::os::WritePlan NoFault() {
    return [](std::uint64_t, std::uint64_t) { return WriteFate::Write; };
}

fs::path JournalOf(const fs::path& file) { return file.string() + "-journal"; }

class FaultSweep : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SHARED();
        before_ = hardness::Bytes(Standard());
        const fs::path clean = dir_.copy(Standard(), "clean.mdb");
        const InstallRun run = InstallWith(clean, NoFault());
        ASSERT_TRUE(run.result);
        installed_ = hardness::Bytes(clean);
        events_ = run.events;
        ASSERT_GT(events_, 10u);
    }

    void Sweep(const char* what, jet::os::WritePlan (*plan)(std::uint64_t)) {
        std::size_t leftToNextOpen = 0;
        for (std::uint64_t k = 1; k <= events_; ++k) {
            SCOPED_TRACE(std::string(what) + " at event " + std::to_string(k) + " of " + std::to_string(events_));
            const fs::path copy = dir_.copy(Standard(), "k" + std::to_string(k) + ".mdb");
            const InstallRun run = InstallWith(copy, plan(k));
            EXPECT_FALSE(run.result) << "reported success";
            EXPECT_GE(run.errorBoxes, 1u) << "no error box";
            if (fs::exists(JournalOf(copy))) {
                ++leftToNextOpen;
                jet::Database::open(copy, {jet::OpenMode::Write});  // undoes it
                EXPECT_FALSE(fs::exists(JournalOf(copy)));
            }
            // The last event is the flush of the commit point: a device gone
            // then keeps what it held, the journal's header already cleared
            // among it, so the change stands though it was not known to.
            const std::string after = hardness::Bytes(copy);
            const bool standing = k == events_ && plan == jet::os::failFrom && after == installed_;
            EXPECT_TRUE(after == before_ || standing) << "the file changed";
            EXPECT_TRUE(InstallWith(copy, NoFault()).result);
            EXPECT_TRUE(hardness::Bytes(copy) == installed_) << "the install afterwards differs";
            fs::remove(copy);
        }
        // A device that goes away cannot be written to undo anything.
        if (plan == jet::os::failFrom) {
            EXPECT_GT(leftToNextOpen, 0u);
        }
    }

    testsupport::TempDir dir_;
    std::string before_, installed_;
    std::uint64_t events_ = 0;
};

TEST_F(FaultSweep, DeviceGoneAtEveryWriteAndFlush) { Sweep("device gone", jet::os::failFrom); }

TEST_F(FaultSweep, OneRefusedWriteOrFlushAtEveryOne) { Sweep("one refused", FailOnly); }

}  // namespace
