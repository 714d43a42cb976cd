// Two installations started at once on one file, many times over: one
// installs; the other fails with "in use" or, having come second, finds the
// service present. Never a second new row, a panel filled twice, or damage.
#include <gtest/gtest.h>

#include "jet/check/checker.h"
#include "jet/table/database.h"
#include "tests/hardness/cli_run.h"
#include "tests/hardness/install_state.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

constexpr int kRounds = 12;

struct Pair {
    int status[2] = {-1, -1};
    std::string err[2];
};

// Both started by one shell, in the background, and waited for.
Pair RunTwo(const fs::path& file, const fs::path& dir) {
    const std::string cli = shellQuote(CLI_TOOL) + " --yes " + shellQuote(file.string()) + " </dev/null >/dev/null";
    std::string script;
    for (int i = 0; i < 2; ++i)
        script += "timeout -s KILL 60 " + cli + " 2>" + shellQuote((dir / ("err" + std::to_string(i))).string()) +
                  " & p" + std::to_string(i) + "=$!; ";
    for (int i = 0; i < 2; ++i)
        script += "wait $p" + std::to_string(i) + "; echo $? >" + shellQuote((dir / ("status" + std::to_string(i))).string()) + "; ";
    testsupport::run("sh -c " + shellQuote(script));
    Pair p;
    for (int i = 0; i < 2; ++i) {
        p.status[i] = std::stoi("0" + hardness::Bytes(dir / ("status" + std::to_string(i))));
        p.err[i] = hardness::Bytes(dir / ("err" + std::to_string(i)));
    }
    return p;
}

TEST(TwoWriters, OneInstallsTheOtherStandsAside) {
    REQUIRE_SHARED();
    const fs::path standard = testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb";
    const hardness::Original original(standard);
    int refusedInUse = 0;
    for (int round = 0; round < kRounds; ++round) {
        testsupport::TempDir dir;
        const fs::path file = dir.copy(standard);
        const Pair p = RunTwo(file, dir.path());
        for (int i = 0; i < 2; ++i) {
            // 75: the other held the file ("in use", a temporary failure); 0:
            // installed, or found it installed.
            ASSERT_TRUE(p.status[i] == 0 || p.status[i] == 75) << "round " << round << ": status " << p.status[i] << "\n" << p.err[i];
            if (p.status[i] == 75)
                ++refusedInUse;
        }
        // Each one's look at the tables before its question holds a reader's
        // lock for a moment: when those moments cross the other's write, both
        // may stand aside ("in use"), and then nothing is written.
        if (p.status[0] != 0 && p.status[1] != 0) {
            EXPECT_EQ(hardness::RowProblems(original, file), std::vector<std::string>{}) << "round " << round;
            EXPECT_EQ(hardness::ReadRows(file, "Master").size(), original.tables.at("Master").size()) << "round " << round;
            continue;
        }
        // Exactly the whole installation, once, and a clean file.
        EXPECT_EQ(hardness::RowProblems(original, file), std::vector<std::string>{}) << "round " << round;
        EXPECT_EQ(hardness::ReadRows(file, "Master").size(), original.tables.at("Master").size() + 1) << "round " << round;
        EXPECT_NE(hardness::ReadRows(file, "Panel"), original.tables.at("Panel")) << "round " << round << ": no panel filled";
        auto db = jet::Database::open(file);
        EXPECT_EQ(jet::check::checkDatabase(db->pager(), db->catalog(), db->where()).problems, std::vector<std::string>{})
            << "round " << round;
    }
    // Not a requirement (timing decides), but says whether the race was run.
    RecordProperty("refusedInUse", refusedInUse);
}

}  // namespace
