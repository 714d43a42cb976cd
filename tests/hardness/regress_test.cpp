// Every input a fuzzer found a fault with, kept as its damage script in
// regress/: through the reader and the checker in this process (under the
// sanitizers in CI), through the console front end, which must fail or
// succeed cleanly, never crash or hang, and through the install in this
// process, which must keep its promise on damaged files.
#include <gtest/gtest.h>

#include "tests/hardness/cli_run.h"
#include "tests/hardness/damage_script.h"
#include "tests/hardness/install_on_damage.h"
#include "tests/hardness/read_and_check.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

fs::path RegressDir() { return fs::path(__FILE__).parent_path() / "regress"; }

TEST(Regress, FuzzerFindingsStayFixed) {
    REQUIRE_SHARED();
    ASSERT_TRUE(fs::is_directory(RegressDir())) << RegressDir();
    testsupport::TempDir dir;
    std::size_t inputs = 0;
    for (const auto& entry : fs::directory_iterator(RegressDir())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".script") continue;
        ++inputs;
        const std::vector<std::uint8_t> script = hardness::ReadBytes(entry.path());
        const auto files = hardness::ApplyDamageScript(testsupport::sharedDir() / "fixtures", script);
        const fs::path file = dir.path() / (entry.path().stem().string() + ".mdb");
        hardness::LayDamagedFiles(file, files);
        EXPECT_NO_THROW(hardness::ReadAndCheck(file)) << entry.path().filename();
        const hardness::CliResult r = hardness::RunCli("--yes " + testsupport::shellQuote(file.string()));
        EXPECT_FALSE(r.crashed) << entry.path().filename() << "\n" << r.err;
        EXPECT_TRUE(r.status == 0 || r.status == 1) << entry.path().filename() << ": status " << r.status << "\n" << r.err;
        EXPECT_EQ(hardness::InstallBreaks(dir.path() / "installed.mdb", files), "") << entry.path().filename();
    }
    RecordProperty("inputs", static_cast<int>(inputs));
}

}  // namespace
