// add-dhl-docs-cli run from a shell, as an administrator would.
#include <gtest/gtest.h>

#include "platform/file_session.h"
#include "tests/install/table_export.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

const std::string kSuccess = "'DHL International Documents' service was added successfully !\n";
const std::string kFailure = "Failed to add 'DHL International Documents' service...\n";
const std::string kConfirmation =
    "New DHL Service is Available!\nWould you like to add DHL International Documents 'DHL-INT-DOC' service to "
    "your Parcelon ?\n";

struct CliRun {
    int status = -1;
    std::string out, err;
};

// stdin is /dev/null: no terminal, so only --yes confirms.
CliRun Cli(const std::string& arguments) {
    testsupport::TempDir dir;
    const fs::path errFile = dir.path() / "stderr";
    CliRun r;
    r.out = testsupport::run(shellQuote(CLI_TOOL) + " " + arguments + " </dev/null 2>" + shellQuote(errFile.string()),
                             &r.status);
    r.err = unitsupport::FileBytes(errFile);
    return r;
}

fs::path Fixture(const std::string& name) { return testsupport::sharedDir() / "fixtures" / "parcelon" / name; }

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(Cli, BadUsageExitsWithTwo) {
    for (const char* args : {"", "--bogus x.mdb", "a.mdb b.mdb", "-y x.mdb"}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("usage: add-dhl-docs-cli [--yes] [--check] PATH"), std::string::npos) << args;
        EXPECT_EQ(r.out, "") << args;
    }
    const CliRun help = Cli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--check"), std::string::npos);
}

TEST(Cli, DoubleDashEndsTheOptions) {
    const CliRun r = Cli("--check -- --yes");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Master: failed\nPanel: failed\n");
    EXPECT_NE(r.err.find("'--yes'"), std::string::npos) << "the path is the file named --yes: " << r.err;
}

// The confirmation typed on a terminal (a pseudo-terminal made by script(1)).
TEST(Cli, AsksOnTheTerminal) {
    REQUIRE_SHARED();
    int haveScript = 1;
    testsupport::run("command -v script >/dev/null", &haveScript);
    if (haveScript != 0)
        GTEST_SKIP() << "script(1) is not installed";
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture("Parcelon-masteronly.mdb"));
    const std::string bytes = unitsupport::FileBytes(copy);
    auto typed = [&](const std::string& answer, int* status) {
        const std::string command = shellQuote(CLI_TOOL) + " " + shellQuote(copy.string());
        return testsupport::run("printf '" + answer + "\\n' | script -qec " + shellQuote(command) + " /dev/null",
                                status);
    };
    int status = -1;
    std::string screen = typed("n", &status);
    EXPECT_EQ(status, 1) << screen;
    EXPECT_NE(screen.find("OK? [y/N] "), std::string::npos) << screen;
    EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes);
    screen = typed("y", &status);
    EXPECT_EQ(status, 0) << screen;
    EXPECT_NE(screen.find("added successfully"), std::string::npos) << screen;
}

TEST(Cli, WithoutTerminalOrYesTheConfirmationIsDeclined) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture("Parcelon.mdb"));
    const std::string bytes = unitsupport::FileBytes(copy);
    const CliRun r = Cli(shellQuote(copy.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kFailure);
    EXPECT_EQ(r.err, kConfirmation + "No terminal to answer on: taken as Cancel (--yes answers OK).\n");
    EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes);
}

TEST(Cli, InstallsOnceThenFindsEverythingInPlace) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture("Parcelon.mdb"), "my Parcelon.mdb");

    const CliRun check = Cli("--check " + shellQuote(copy.string()));
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "Master: absent\nPanel: absent\n");

    const CliRun first = Cli("--yes " + shellQuote(copy.string()));
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, kSuccess);
    EXPECT_EQ(first.err.rfind(kConfirmation + "Answered OK by --yes.\nStatus: Adding service settings 0 of 66\n", 0),
              0u)
        << first.err;
    EXPECT_NE(first.err.find("Status: Adding service settings 65 of 66\nStatus: Finished adding service successfully!\n"),
              std::string::npos);
    EXPECT_EQ(unitsupport::ExportTable(copy, "Master").where("Service", "DHL-INT-DOC").size(), 1u);
    EXPECT_EQ(unitsupport::ExportTable(copy, "Panel").where("SV3", "DHL-INT-DOC").size(), 2u) << "panels 2 and 7";

    const std::string bytes = unitsupport::FileBytes(copy);
    // Options may follow the path.
    const CliRun second = Cli(shellQuote(copy.string()) + " --yes");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, kSuccess);
    EXPECT_EQ(Count(second.err, "Status: "), 0u);
    EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes);

    const CliRun after = Cli("--check " + shellQuote(copy.string()));
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.out, "Master: present\nPanel: present\n");
    EXPECT_EQ(after.err, "");
}

struct FixtureCase {
    const char* file;
    int status;
    const char* stdoutText;
    std::size_t errorBoxes;
    const char* check;
};

class CliOnFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(CliOnFixture, GivesTheOutcomeOfTheInstallation) {
    REQUIRE_SHARED();
    const FixtureCase& c = GetParam();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture(c.file));
    const std::string bytes = unitsupport::FileBytes(copy);
    const CliRun check = Cli("--check " + shellQuote(copy.string()));
    EXPECT_EQ(check.out, c.check);
    EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes) << "--check writes nothing";
    const CliRun r = Cli("--yes " + shellQuote(copy.string()));
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.stdoutText);
    EXPECT_EQ(Count(r.err, "The following error has occurred:\n"), c.errorBoxes) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CliOnFixture,
    ::testing::Values(FixtureCase{"Parcelon-installed.mdb", 0, kSuccess.c_str(), 0, "Master: present\nPanel: present\n"},
                      FixtureCase{"Parcelon-notemplate.mdb", 1, kFailure.c_str(), 1, "Master: absent\nPanel: absent\n"},
                      FixtureCase{"Parcelon-nopanel.mdb", 1, kFailure.c_str(), 0, "Master: absent\nPanel: absent\n"},
                      FixtureCase{"Parcelon-masteronly.mdb", 0, kSuccess.c_str(), 0,
                                  "Master: present\nPanel: absent\n"}),
    [](const auto& tc) {
        std::string name = tc.param.file;
        name = name.substr(9, name.size() - 13);
        return name;
    });

TEST(Cli, UnopenableFileShowsTwoDefaultBoxesAndFails) {
    testsupport::TempDir dir;
    const std::string missing = (dir.path() / "gone.mdb").string();
    const CliRun r = Cli("--yes " + shellQuote(missing));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, kFailure);
    EXPECT_EQ(Count(r.err, "Process has failed !\nProcess has failed !\n\nThe following error has occurred:\n"), 2u)
        << r.err;
    EXPECT_FALSE(fs::exists(missing));

    const CliRun check = Cli("--check " + shellQuote(missing));
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "Master: failed\nPanel: failed\n");
}

TEST(Cli, ASecondInstallerFindsTheFileInUse) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture("Parcelon.mdb"));
    const std::string bytes = unitsupport::FileBytes(copy);
    {
        // This process plays the first installer, holding the file for its whole run.
        platform::FileSession first(copy.string());
        const CliRun second = Cli("--yes " + shellQuote(copy.string()));
        EXPECT_EQ(second.status, 1);
        EXPECT_EQ(second.out, kFailure);
        EXPECT_EQ(Count(second.err, "The following error has occurred:\n"), 2u) << second.err;
        EXPECT_NE(second.err.find("in use"), std::string::npos) << second.err;
    }
    EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes);
}

}  // namespace
