// A full installation on the standard Parcelon file with its k-th page write
// failing, for every k: once as a device that goes away (every later write
// fails too) and once as a single refused write (the later ones succeed).
// After each, the file opens, the checker finds at most what the write order
// admits, every row is as it was or completely written, and the installation
// said it failed.
#include <gtest/gtest.h>

#include "install/UPS.h"
#include "jet/os/fault.h"
#include "tests/hardness/install_state.h"
#include "tests/support/fixtures.h"
#include "util/recording_windowing.h"

namespace {

namespace fs = std::filesystem;
using jet::os::WriteFate;

fs::path Standard() { return testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb"; }

struct InstallRun {
    bool result = false;
    std::uint64_t writes = 0;
    std::size_t errorBoxes = 0;
};

InstallRun InstallWith(const fs::path& file, jet::os::WritePlan plan) {
    util::RecordingWindowing toolkit({util::BoxAnswer::Ok});
    util::ScopedToolkit installed(toolkit);
    jet::os::FaultScope faults(std::move(plan));
    InstallRun run;
    run.result = InstallService(BuiltInService(), file.string());
    run.writes = faults.writesSeen();
    for (const auto& box : toolkit.Boxes())
        run.errorBoxes += box.style == util::BoxStyle::OkWarning ? 1 : 0;
    return run;
}

jet::os::WritePlan FailOnly(std::uint64_t k) {
    return [k](std::uint64_t n, std::uint64_t) { return n == k ? WriteFate::Fail : WriteFate::Write; };
}

class FaultSweep : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SHARED();
        original_ = std::make_unique<hardness::Original>(Standard());
        const fs::path clean = dir_.copy(Standard(), "clean.mdb");
        const InstallRun run = InstallWith(clean, [](std::uint64_t, std::uint64_t) { return WriteFate::Write; });
        ASSERT_TRUE(run.result);
        ASSERT_EQ(hardness::InstallDamage(*original_, clean), std::vector<std::string>{});
        writes_ = run.writes;
        ASSERT_GT(writes_, 2u);
    }

    void Sweep(const char* what, jet::os::WritePlan (*plan)(std::uint64_t)) {
        for (std::uint64_t k = 1; k <= writes_; ++k) {
            const fs::path copy = dir_.copy(Standard(), "k" + std::to_string(k) + ".mdb");
            const InstallRun run = InstallWith(copy, plan(k));
            EXPECT_FALSE(run.result) << what << " at write " << k << " of " << writes_ << ": reported success";
            EXPECT_GE(run.errorBoxes, 1u) << what << " at write " << k << ": no error box";
            EXPECT_EQ(hardness::InstallDamage(*original_, copy), std::vector<std::string>{})
                << what << " at write " << k << " of " << writes_;
            fs::remove(copy);
        }
    }

    testsupport::TempDir dir_;
    std::unique_ptr<hardness::Original> original_;
    std::uint64_t writes_ = 0;
};

TEST_F(FaultSweep, DeviceGoneAtEveryWrite) { Sweep("device gone", jet::os::failFrom); }

TEST_F(FaultSweep, OneRefusedWriteAtEveryWrite) { Sweep("one refused write", FailOnly); }

}  // namespace
