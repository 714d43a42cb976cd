// Every input the fuzzer found a fault with, kept as its damage script in
// regress/: through the reader and the checker in this process (under the
// sanitizers in CI), and through the console front end, which must fail or
// succeed cleanly, never crash or hang.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tests/hardness/cli_run.h"
#include "tests/hardness/damage_script.h"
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
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> script{std::istreambuf_iterator<char>(in), {}};
        const auto bytes = hardness::ApplyDamageScript(testsupport::sharedDir() / "fixtures", script);
        const fs::path file = dir.path() / (entry.path().stem().string() + ".mdb");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        EXPECT_NO_THROW(hardness::ReadAndCheck(file)) << entry.path().filename();
        const hardness::CliResult r = hardness::RunCli("--yes " + testsupport::shellQuote(file.string()));
        EXPECT_FALSE(r.crashed) << entry.path().filename() << "\n" << r.err;
        EXPECT_TRUE(r.status == 0 || r.status == 1) << entry.path().filename() << ": status " << r.status << "\n" << r.err;
    }
    RecordProperty("inputs", static_cast<int>(inputs));
}

}  // namespace
