// jet4 schema and export as a user sees them: the exact lines.
#include <gtest/gtest.h>

#include <filesystem>

#include "jet/layout/table_definition.h"
#include "tests/support/file_surgeon.h"
#include "tests/support/fixtures.h"
#include "tests/support/generated_files.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"
#include "tests/support/terminal_run.h"

using testsupport::run;
using testsupport::shellQuote;

namespace {

// Pastes args into the shell command as they stand, so a path in them must already be quoted;
// parcelon() below hands out its path that way.
std::string jet4(const std::string& args, int* status) {
    return run(std::string(JET4_TOOL) + " " + args, status);
}

std::string parcelon() { return shellQuote(testsupport::parcelonFixture("Parcelon.mdb").string()); }

TEST(Jet4Tool, SchemaListsColumnsAndIndexes) {
    REQUIRE_SHARED();
    // Starts at -1 so that a run which never sets the status cannot pass for a success.
    int status = -1;
    // The name is given as "panel" while the output below says "Panel": the lookup ignores letter
    // case and the tool prints the stored name.
    std::string out = jet4("schema " + parcelon() + " panel", &status);
    EXPECT_EQ(status, 0);
    // Fields are separated by tabs. A text column shows its length in characters and then in
    // bytes, two bytes to a character: Text(50) takes 100.
    std::string expected = "table\tPanel\n"
                           "column\tPanelID\tLong\t4\tfixed,auto-number\n"
                           "column\tPanelName\tText(50)\t100\tvariable,compressed\n"
                           "column\tPosition\tInteger\t2\tfixed\n";
    // All seven SV columns come before the first BD column, the same order as in the export header
    // tested below.
    for (int i = 1; i <= 7; ++i)
        expected += "column\tSV" + std::to_string(i) + "\tText(20)\t40\tvariable,compressed\n";
    for (int i = 1; i <= 7; ++i)
        expected += "column\tBD" + std::to_string(i) + "\tText(30)\t60\tvariable,compressed\n";
    expected += "column\tVisible\tBool\t1\tfixed\n"
                "column\tUpdated\tDateTime\t8\tfixed\n"
                "index\tPrimaryKey\tPanelID\tunique=yes\tprimary-key=yes\tignore-nulls=no\n"
                "index\tPanelName\tPanelName\tunique=no\tprimary-key=no\tignore-nulls=no\n";
    // The whole output is compared, so an extra line or a changed order fails as well as a wrong
    // field.
    EXPECT_EQ(out, expected);
}

TEST(Jet4Tool, SchemaOfEveryTableWithoutATableName) {
    REQUIRE_SHARED();
    int status = -1;
    std::string out = jet4("schema " + parcelon(), &status);
    EXPECT_EQ(status, 0);
    // Three of the patterns begin with a line break, so they match only at the start of a line.
    // Master's has none, which lets it match as the very first line.
    for (const char* t : {"table\tMaster\n", "\ntable\tPanel\n", "\ntable\tSettings\n", "\ntable\tShipment\n"})
        EXPECT_NE(out.find(t), std::string::npos) << t;
    // Access names its system tables with this prefix; none may be listed when no table is asked
    // for.
    EXPECT_EQ(out.find("MSys"), std::string::npos);
}

TEST(Jet4Tool, ExportSeparatesNullFromEmptyText) {
    REQUIRE_SHARED();
    int status = -1;
    std::string out = jet4("export " + parcelon() + " Panel", &status);
    EXPECT_EQ(status, 0);
    // Compares the header alone, up to the first CRLF.
    EXPECT_EQ(out.substr(0, out.find("\r\n")),
              "PanelID,PanelName,Position,SV1,SV2,SV3,SV4,SV5,SV6,SV7,BD1,BD2,BD3,BD4,BD5,BD6,BD7,Visible,Updated");
    // Panel 8: an empty text in slot 2, slots 4 to 7 NULL.
    EXPECT_NE(out.find("\r\n8,Documents,8,DHL-INT,\"\",TNT-10,,,,,DHL Intl,\"\",TNT 10:00,,,,,1,"), std::string::npos)
        << out;
    // Panel 20 has no Updated date: the record ends with an empty field.
    EXPECT_NE(out.find("\r\n20,Spare,20,,,,,,,,,,,,,,,0,\r\n"), std::string::npos) << out;
}

TEST(Jet4Tool, ExportQuotesFieldsThatNeedIt) {
    REQUIRE_SHARED();
    int status = -1;
    std::string out = jet4("export " + parcelon() + " Master", &status);
    EXPECT_EQ(status, 0);
    // Every record ends in CRLF; a memo with line breaks is quoted.
    EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
    // The quote right after the comma shows that the field itself is quoted, not merely that the
    // memo's text is there.
    EXPECT_NE(out.find(",\"1. DHL: "), std::string::npos);
    // Currency with four decimals, a time alone on day zero, a GUID in braces.
    EXPECT_NE(out.find(",1899-12-30T17:30:00,"), std::string::npos);
    EXPECT_NE(out.find(",{6F1D2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B},"), std::string::npos);
    // The commas on both sides pin the entire field: 129.3900 or 29.39 would not match.
    EXPECT_NE(out.find(",29.3900,"), std::string::npos);
}

}  // namespace

namespace {

// Pages checked and rows exported show on the terminal, then make way for
// what the command writes; nothing of it anywhere else.
class Jet4Progress : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since the large file is costly to build. The
    // tests share file_ and must leave it unchanged; one that needs other contents saves them
    // under another name.
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        file_ = dir_->copy(testsupport::generatedOnce("jet4-progress-20000-panels", [](const std::filesystem::path& to) {
            testsupport::parcelonBuilder().rows("Panel", testsupport::emptySlotPanels({}, 20000)).build(to);
        }), "large.mdb");
        // The total the tool should print: a Jet 4 page has 4096 bytes.
        pages_ = std::filesystem::file_size(file_) / 4096;
    }
    static void TearDownTestSuite() { delete dir_; }

    // Static because gtest makes a new fixture object for each test. A pointer, so that the
    // directory is made when the suite runs and not during static initialization.
    static testsupport::TempDir* dir_;
    static std::filesystem::path file_;
    static std::uintmax_t pages_;
};

testsupport::TempDir* Jet4Progress::dir_ = nullptr;
std::filesystem::path Jet4Progress::file_;
std::uintmax_t Jet4Progress::pages_ = 0;

TEST_F(Jet4Progress, CheckShowsPagesOnTheTerminal) {
    // The first progress line expected below stands at 256 pages; a smaller file would never reach
    // it.
    ASSERT_GT(pages_, 256u);
    const testsupport::TerminalRun r = testsupport::RunOnTerminal(JET4_TOOL, {"check", file_.string()}, "");
    EXPECT_EQ(r.status, 0) << r.screen;
    const std::string first = "jet4 check: 256 of " + std::to_string(pages_) + " pages";
    // rfind with position 0 tests for a prefix: the screen must begin with the progress line.
    EXPECT_EQ(r.screen.rfind("\r" + first, 0), 0u) << r.screen;
    const std::size_t verdict = r.screen.find("OK tables=");
    ASSERT_NE(verdict, std::string::npos) << r.screen;
    // The character just before the verdict is the carriage return that ends the wipe, so the
    // search starts one further back to find the one that begins it. With these at 139 and 100 and
    // the verdict at 140, the piece is 40 characters long: 38 blanks between two returns.
    const std::size_t cleared = r.screen.rfind('\r', verdict - 2);
    EXPECT_EQ(r.screen.substr(cleared, verdict - cleared), "\r" + std::string(verdict - cleared - 2, ' ') + "\r");
}

// A narrow terminal: the line is cut to its width, less one column, and never wraps.
TEST_F(Jet4Progress, TheLineFitsTheTerminalsWidth) {
    const testsupport::TerminalRun r = testsupport::RunOnTerminal(JET4_TOOL, {"check", file_.string()}, "", {20});
    EXPECT_EQ(r.status, 0) << r.screen;
    // "jet4 check: 256 of " is 19 characters long, all that a width of 20 allows, so the total is
    // cut off and the next return follows at once.
    EXPECT_EQ(r.screen.rfind("\rjet4 check: 256 of \r", 0), 0u) << r.screen;
    const std::string line = r.screen.substr(0, r.screen.find("OK tables="));
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // Steps from one carriage return to the next and measures the text between them: returns at 0
    // and 20 give 20 - 0 - 1 = 19. For the last piece find() gives npos, which min() turns into
    // the end of the line and which then ends the loop.
    for (std::size_t at = 0; at < line.size(); at = line.find('\r', at + 1))
        EXPECT_LE(std::min(line.find('\r', at + 1), line.size()) - at - 1, 19u) << line;
}

TEST_F(Jet4Progress, ExportShowsRowsOnlyWhenItsOutputGoesElsewhere) {
    const std::string csv = (dir_->path() / "panel.csv").string();
    const std::string command = shellQuote(JET4_TOOL) + " export " + shellQuote(file_.string()) + " Panel";
    // Only standard output is redirected, which takes a shell; standard error stays on the
    // terminal, and the progress line appears there.
    const testsupport::TerminalRun toFile = testsupport::RunOnTerminal("/bin/sh", {"-c", command + " >" + shellQuote(csv)}, "");
    EXPECT_EQ(toFile.status, 0) << toFile.screen;
    // The total counts the 20000 generated panels and 25 more rows of the table.
    EXPECT_EQ(toFile.screen.rfind("\rjet4 export: 1024 of 20025 rows", 0), 0u) << toFile.screen;
    EXPECT_EQ(toFile.screen.back(), '\r');
    EXPECT_EQ(toFile.screen.find('\n'), std::string::npos) << "nothing but the progress line";

    const testsupport::TerminalRun toScreen = testsupport::RunOnTerminal(JET4_TOOL, {"export", file_.string(), "Panel"}, "");
    EXPECT_EQ(toScreen.status, 0);
    EXPECT_EQ(toScreen.screen.find("jet4 export:"), std::string::npos) << "rows on the terminal: no progress among them";
    // The same command run without a terminal gives the reference, so a stray progress line or
    // wipe among the rows would show as a difference.
    EXPECT_EQ(toScreen.screen, testsupport::run(command));
}

// A row count that has drifted below the rows (Access lets it) is no total.
TEST_F(Jet4Progress, ExportPastTheTableRowCountShowsOnlyTheRows) {
    testsupport::FileSurgeon surgeon(file_);
    // Sets the stored count to 1000 while the table keeps its 20025 rows. The first report comes
    // at 1024 rows, already past that count, where a total would read "1024 of 1000".
    surgeon.tdefPut32(surgeon.table("Panel").def(), jet::layout::tdef::kRowCount, 1000);
    const std::filesystem::path drifted = dir_->path() / "drifted.mdb";
    surgeon.save(drifted);
    const std::string command = shellQuote(JET4_TOOL) + " export " + shellQuote(drifted.string()) + " Panel >/dev/null";
    const testsupport::TerminalRun r = testsupport::RunOnTerminal("/bin/sh", {"-c", command}, "");
    EXPECT_EQ(r.status, 0) << r.screen;
    // "rows" directly after the number shows that the total was left out.
    EXPECT_EQ(r.screen.rfind("\rjet4 export: 1024 rows", 0), 0u) << r.screen;
}

TEST_F(Jet4Progress, NothingWhenStandardErrorIsNoTerminal) {
    for (const std::string& args : {"check " + shellQuote(file_.string()), "export " + shellQuote(file_.string()) + " Panel"}) {
        int status = -1;
        // The order of the redirections matters: standard error first takes over the captured
        // output, then standard output alone goes to /dev/null. The other way round both would be
        // discarded and the test could not fail on progress text.
        const std::string err = run(shellQuote(JET4_TOOL) + " " + args + " 2>&1 >/dev/null", &status);
        EXPECT_EQ(status, 0) << args;
        EXPECT_EQ(err, "") << args;
    }
}

}  // namespace

namespace {

// The conventions of a console program: short options shown in the help,
// the help also after a command, and --version in the GNU form.
TEST(Jet4Conventions, HelpShowsTheShortOptions) {
    int status = -1;
    const std::string help = run(std::string(JET4_TOOL) + " --help", &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(help.find("-h, --help"), std::string::npos) << help;
    EXPECT_NE(help.find("-V, --version"), std::string::npos) << help;
    // FILE names no database made here, so the help has to win before the command tries to open
    // its argument.
    for (const char* asked : {" -h", " export --help", " check FILE -h"}) {
        EXPECT_EQ(run(std::string(JET4_TOOL) + asked, &status), help) << asked;
        EXPECT_EQ(status, 0) << asked;
    }
}

TEST(Jet4Conventions, VersionInTheGnuForm) {
    const std::string expected = std::string("jet4 ") + PROGRAM_VERSION +
                                 "\nCopyright (C) the add-dhl-docs contributors\nLicense: MIT\n";
    for (const char* option : {" --version", " -V"}) {
        int status = -1;
        const std::string text = run(std::string(JET4_TOOL) + option, &status);
        EXPECT_EQ(status, 0);
        // Only the beginning is fixed; more text may follow the license line.
        EXPECT_EQ(text.rfind(expected, 0), 0u) << text;
    }
}

}  // namespace
