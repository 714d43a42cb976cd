// add-dhl-docs-cli run from a shell, as an administrator would, and on a
// terminal, as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "db/Connection.h"
#include "install/query_texts.h"
#include "platform/file_session.h"
#include "tests/install/built_database.h"
#include "tests/install/table_export.h"
#include "tests/support/fixtures.h"
#include "tests/support/terminal_run.h"

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

// The tests match this text in full: it must open stderr under --yes and open the screen on a
// terminal, so a change of one character in the tool's wording fails several tests at once.
const std::string kConfirmation =
    "New DHL Service is Available!\nWould you like to add DHL International Documents 'DHL-INT-DOC' service to "
    "your Parcelon ?\n";
const std::string kUsageLine =
    "usage: add-dhl-docs-cli [-y] [-v] [--check | --complete] [--from FILE] [--report FILE] PATH...";

// The default of 7 fits Parcelon.mdb: 9 panels offer DHL-INT and 2 of them have no free slot.
// Completing a half-done file passes master "present" and its own count instead.
std::string Added(const fs::path& file, const char* master = "added", int filled = 7) {
    return file.string() + ": added (Master: " + master + ", panels filled: " + std::to_string(filled) + ")\n";
}
std::string Cancelled(const fs::path& file) { return file.string() + ": cancelled, nothing changed\n"; }

// The initial -1 is a status no test expects, so a run that never set it cannot pass for a
// success.
struct CliRun {
    int status = -1;
    std::string out, err;
};

// stdin is /dev/null and stderr a file: no terminal.
CliRun Cli(const std::string& arguments) {
    testsupport::TempDir dir;
    const fs::path errFile = dir.path() / "stderr";
    CliRun r;
    // The arguments go into the shell line as they stand, so that a test can pass several options
    // in one string; a caller with a path must quote it itself.
    r.out = testsupport::run(shellQuote(CLI_TOOL) + " " + arguments + " </dev/null 2>" + shellQuote(errFile.string()),
                             &r.status);
    // Read here, while the directory that holds the file is still in scope.
    r.err = unitsupport::FileBytes(errFile);
    return r;
}

fs::path Fixture(const std::string& name) { return testsupport::sharedDir() / "fixtures" / "parcelon" / name; }

// The search resumes one character after each hit, so overlapping matches count too. Two lines
// that both end in a newline give 2 for "\n"; an empty part would count the text's size plus one.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Ends without a newline because the tool may append a hint about --complete to the same line;
// callers add the ending they expect.
std::string CheckLine(const fs::path& file, const char* master, const char* panel, const std::string& counts) {
    return file.string() + ": Master: " + master + ", Panel: " + panel + "; panels that offer DHL-INT: " + counts;
}

TEST(Cli, BadUsageSaysOneLineAndPointsToTheHelp) {
    // One case for each kind of mistake, among them no path at all, an unknown letter bundled
    // behind a valid one (-yq), two modes that exclude each other, an option lacking its value and
    // a value given to a switch that takes none.
    for (const char* args : {"", "--bogus x.mdb", "-x x.mdb", "-yq x.mdb", "--check --complete x.mdb", "--report",
                             "--yes=1 x.mdb", "--from - x.mdb"}) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.status, 2) << args;
        // rfind with position 0 can match only at the start, so this is a prefix test; the tests
        // below use the same form.
        EXPECT_EQ(r.err.rfind("add-dhl-docs-cli: ", 0), 0u) << args << ": " << r.err;
        EXPECT_EQ(Count(r.err, "\n"), 2u) << args << ": " << r.err;
        // Takes everything after the first line. If stderr held no newline, npos + 1 wraps to 0
        // and the whole text is compared, which fails the test without throwing.
        EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), "Try 'add-dhl-docs-cli --help'.\n") << args;
        EXPECT_EQ(r.out, "") << args;
    }
    for (const char* asked : {"--help", "-h"}) {
        const CliRun help = Cli(asked);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(kUsageLine + "\n", 0), 0u) << help.out;
        // The entries are matched with their spacing, so realigning the option or status columns
        // in the help text means changing them here too.
        for (const char* documented : {"-y, --yes", "-v, --verbose", "-h, --help", "-V, --version", "--complete",
                                       "--from FILE", "--report FILE", "  3   some declined", "  75  some in use",
                                       "  4  could not be checked"})
            EXPECT_NE(help.out.find(documented), std::string::npos) << documented;
    }
}

TEST(Cli, VersionInTheGnuForm) {
    for (const char* asked : {"--version", "-V"}) {
        const CliRun r = Cli(asked);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string("add-dhl-docs-cli ") + PROGRAM_VERSION +
                                  "\nCopyright (C) the add-dhl-docs contributors\nLicense: MIT\n",
                              0),
                  0u)
            << r.out;
    }
    // The jet4 tool must report the same PROGRAM_VERSION as the command line tool.
    int status = -1;
    const std::string out = testsupport::run(shellQuote(JET4_TOOL) + " --version", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.rfind(std::string("jet4 ") + PROGRAM_VERSION + "\n", 0), 0u) << out;
}

TEST(Cli, DoubleDashEndsTheOptions) {
    // Behind the double dash --yes is a path. The message that names it as a file proves it was
    // not taken as the option; this relies on the working directory holding no file of that name.
    const CliRun r = Cli("--check -- --yes");
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "--yes: could not be checked: there is no file '--yes': check the path\n");
}

// Nobody could answer the question: refused as bad usage, the file unopened.
TEST(Cli, WithoutTerminalOrYesNothingIsAsked) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture("Parcelon.mdb"));
    const std::string bytes = unitsupport::FileBytes(copy);
    // Both runs use the same copy, which works because neither may write to it; the byte
    // comparison after the loop covers the two together.
    for (const char* option : {"", "--complete "}) {
        const CliRun r = Cli(option + shellQuote(copy.string()));
        EXPECT_EQ(r.status, 2) << option;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "add-dhl-docs-cli: no terminal to answer the confirmation on: give --yes to answer OK\n");
    }
    EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes);
}

TEST(Cli, InstallsOnceThenFindsEverythingInPlace) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    // The space in the name shows that the path survives the shell and comes back unaltered in the
    // messages.
    const fs::path copy = dir.copy(Fixture("Parcelon.mdb"), "my Parcelon.mdb");

    const CliRun check = Cli("--check " + shellQuote(copy.string()));
    // With --check, status 1 means the service is not fully in place; 0 is kept for a complete
    // installation and 4 for a file that could not be examined.
    EXPECT_EQ(check.status, 1);
    // The counts add up: 0 holding the service, 2 without a free slot and 7 to fill make the 9
    // that offer DHL-INT.
    EXPECT_EQ(check.out,
              CheckLine(copy, "absent", "absent", "9, holding DHL-INT-DOC: 0, without a free slot: 2, to fill: 7") + "\n");

    // Not on a terminal: the boxes and the outcome, no status text.
    const CliRun first = Cli("-y " + shellQuote(copy.string()));
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, Added(copy));
    // Compares all of stderr, so a single status text printed without a terminal would fail here.
    EXPECT_EQ(first.err, kConfirmation + "Answered OK by --yes.\n");
    EXPECT_EQ(unitsupport::ExportTable(copy, "Master").where("Service", "DHL-INT-DOC").size(), 1u);
    EXPECT_EQ(unitsupport::ExportTable(copy, "Panel").where("SV3", "DHL-INT-DOC").size(), 2u) << "panels 2 and 7";

    // Taken after the first install, so that the later comparison shows whether the second run
    // wrote anything.
    const std::string bytes = unitsupport::FileBytes(copy);
    // Options may follow the path; nothing to do, so nothing is asked.
    const CliRun second = Cli(shellQuote(copy.string()) + " --yes --verbose");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, copy.string() + ": already present, nothing changed\n");
    EXPECT_EQ(second.err, "");
    EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes);

    const CliRun after = Cli("--check " + shellQuote(copy.string()));
    // The 2 panels without a free slot do not count against completeness: with 7 holding the
    // service and 0 to fill, the check succeeds.
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.out,
              CheckLine(copy, "present", "present", "9, holding DHL-INT-DOC: 7, without a free slot: 2, to fill: 0") + "\n");
    EXPECT_EQ(after.err, "");
}

// Of the Master step's column texts only the first and the last.
TEST(Cli, VerboseTellsTheStepsNotEveryColumn) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture("Parcelon.mdb"));
    const CliRun r = Cli("--yes -v " + shellQuote(copy.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    // Columns are counted from 0, so the last of 66 is reported as 65. An exact comparison also
    // proves that the texts in between are left out.
    EXPECT_EQ(r.err, kConfirmation +
                         "Answered OK by --yes.\nStatus: Adding service settings 0 of 66\n"
                         "Status: Adding service settings 65 of 66\nStatus: Finished adding service successfully!\n"
                         "Panels with the template: 9 of 9 visited, 7 filled\n");
}

TEST(Cli, CheckOfADamagedFileCannotBeAnswered) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture("Parcelon.mdb"));
    std::string bytes = unitsupport::FileBytes(copy);
    bytes.resize(bytes.size() / 2);  // cut short: pages of the tables are missing
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
    const CliRun check = Cli("--check " + shellQuote(copy.string()));
    EXPECT_EQ(check.status, 4) << check.out << check.err;
    // Only the start and the end of the message are compared, since the middle speaks of the
    // file's length.
    EXPECT_EQ(check.out.rfind(copy.string() + ": could not be checked: The database '" + copy.string() + "' is damaged: its length", 0),
              0u)
        << check.out;
    EXPECT_NE(check.out.find(": restore it from a backup\n"), std::string::npos) << check.out;
}

// Takes the service out of every other panel that holds it, its slot emptied
// as before the install; returns how many.
int TakeOutOfEveryOtherPanel(const fs::path& file) {
    db::RecordsetHandle panels = std::make_shared<platform::Recordset>();
    std::string description;
    std::int32_t number = 0;
    // Throws because gtest's ASSERT macros work only in functions returning void, and this one
    // returns a count.
    if (!db::OpenRecordset(file.string(), install::PanelCheckQuery("DHL-INT-DOC"), panels, description, number, false))
        throw std::runtime_error(description);
    int takenOut = 0;
    // The row number also advances for skipped rows, as continue still runs the loop's step. Of
    // seven panels, rows 0, 2, 4 and 6 are emptied, which gives 4 taken out and 3 left.
    for (int row = 0; !panels->EndOfFile(); panels->MoveNext(), ++row) {
        if (row % 2 == 1)
            continue;
        for (int n = 1; n <= 6; ++n) {
            platform::Field& service = panels->Fields().Item("SV" + std::to_string(n));
            if (service.TextEquals("DHL-INT-DOC")) {
                // The service and its text are a pair under the same number. Both go back to Null,
                // so that completing the file must restore both to match the full one.
                service.SetValue(platform::Variant::Null());
                panels->Fields().Item("BD" + std::to_string(n)).SetValue(platform::Variant::Null());
            }
        }
        // Stores the edited row before the loop moves on to the next one.
        panels->Update();
        ++takenOut;
    }
    db::CloseRecordset(panels);
    return takenOut;
}

// Every table through mdbtools, as mdb-export gives it.
std::vector<std::vector<std::vector<std::string>>> Dump(const fs::path& file) {
    std::vector<std::vector<std::vector<std::string>>> tables;
    for (const char* name : {"Master", "Panel", "Settings", "Shipment"}) {
        unitsupport::ExportedTable t = unitsupport::ExportTable(file, name);
        // The column names become the first row, so a comparison of two dumps also notices a
        // renamed, added or reordered column.
        t.rows.insert(t.rows.begin(), t.columns);
        tables.push_back(std::move(t.rows));
    }
    return tables;
}

TEST(Cli, CompleteFinishesAnInstallationLeftHalfDone) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path full = dir.copy(Fixture("Parcelon.mdb"), "full.mdb");
    ASSERT_EQ(Cli("--yes " + shellQuote(full.string())).status, 0);
    // Copied from the installed file, so the two differ only in the slots emptied next and the
    // full one serves as the expected result.
    const fs::path half = dir.copy(full, "half.mdb");
    ASSERT_EQ(TakeOutOfEveryOtherPanel(half), 4);
    // Guards the comparison after --complete: had the two files been equal from the start, their
    // equality at the end would prove nothing.
    ASSERT_NE(Dump(half), Dump(full));

    const CliRun check = Cli("--check " + shellQuote(half.string()));
    EXPECT_EQ(check.status, 1);
    // Here 3 holding, 2 without a free slot and 4 to fill make up the 9; the hint repeats the 4.
    EXPECT_EQ(check.out, CheckLine(half, "present", "partly done",
                                   "9, holding DHL-INT-DOC: 3, without a free slot: 2, to fill: 4") +
                             "; --complete fills the 4 left to fill\n");

    // The plain install sees it half done, says so and leaves it as it is.
    const std::string halfBytes = unitsupport::FileBytes(half);
    const CliRun plain = Cli("--yes " + shellQuote(half.string()));
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(plain.out, half.string() +
                             ": partly done (4 panels still lack the service), nothing changed: run again with --complete\n");
    EXPECT_EQ(plain.err, "") << "nothing is asked";
    EXPECT_TRUE(unitsupport::FileBytes(half) == halfBytes);

    const CliRun complete = Cli("--complete --yes " + shellQuote(half.string()));
    EXPECT_EQ(complete.status, 0) << complete.err;
    // The Master row was there already, so it is reported as present, and only the 4 emptied
    // panels count as filled.
    EXPECT_EQ(complete.out, Added(half, "present", 4));
    EXPECT_EQ(complete.err, kConfirmation + "Answered OK by --yes.\n");
    // Equal dumps mean that each emptied panel got the service back in the slot it had before.
    EXPECT_EQ(Dump(half), Dump(full));
    EXPECT_EQ(unitsupport::Jet4Check(half), 0);
    EXPECT_EQ(Cli("--check " + shellQuote(half.string())).status, 0);

    // Once complete, it writes nothing more.
    const std::string completeBytes = unitsupport::FileBytes(half);
    EXPECT_EQ(Cli("--complete --yes " + shellQuote(half.string())).status, 0);
    EXPECT_TRUE(unitsupport::FileBytes(half) == completeBytes);
}

TEST(Cli, CompleteOnAFreshDatabaseInstallsAsUsual) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path installed = dir.copy(Fixture("Parcelon.mdb"), "installed.mdb");
    const fs::path completed = dir.copy(Fixture("Parcelon.mdb"), "completed.mdb");
    ASSERT_EQ(Cli("--yes " + shellQuote(installed.string())).status, 0);
    const CliRun r = Cli("--yes --complete " + shellQuote(completed.string()));
    EXPECT_EQ(r.status, 0) << r.err;
    // Compares table contents and not file bytes: what matters is that both ways lead to the same
    // rows.
    EXPECT_EQ(Dump(completed), Dump(installed));
    // No panel to fill is a failure, as for the install.
    const fs::path nopanel = dir.copy(Fixture("Parcelon-nopanel.mdb"));
    const CliRun none = Cli("--yes --complete " + shellQuote(nopanel.string()));
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, nopanel.string() + ": failed: no panel in Panel offers DHL-INT, so none was given the "
                        "service; kept: Master row added; not changed: Panel\n");
}

// On a terminal: the question answered by typing.

testsupport::TerminalRun OnTerminal(const std::vector<std::string>& arguments, const std::string& typed) {
    // The arguments are passed as a list, so paths need no shell quoting here, unlike with Cli.
    return testsupport::RunOnTerminal(CLI_TOOL, arguments, typed);
}

struct AnswerCase {
    const char* name;
    // May hold \x04, the terminal's end-of-input character, which ends the input when it comes at
    // the start of a line.
    std::string typed;
    int status;
    std::size_t asked;  // times the question was put again
};

class CliPrompt : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CliPrompt, TakesTheAnswerTypedOnTheTerminal) {
    REQUIRE_SHARED();
    const AnswerCase& c = GetParam();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture("Parcelon.mdb"));
    const std::string bytes = unitsupport::FileBytes(copy);
    const testsupport::TerminalRun r = OnTerminal({copy.string()}, c.typed);
    EXPECT_EQ(r.status, c.status) << r.screen;
    EXPECT_EQ(r.screen.rfind(kConfirmation + "OK to change " + copy.string() + "? [y/N] ", 0), 0u) << r.screen;
    EXPECT_EQ(Count(r.screen, "Please answer y (or yes, ok) or n (or no): "), c.asked) << r.screen;
    const bool changed = unitsupport::FileBytes(copy) != bytes;
    // The file may differ exactly when the status is 0; a declined question must leave every byte
    // alone.
    EXPECT_EQ(changed, c.status == 0);
    const std::string outcome = c.status == 0 ? Added(copy) : Cancelled(copy);
    // Compares the end of the screen. min keeps the subtraction from wrapping when the screen is
    // shorter than the outcome: with 10 characters against 40 the start is 0, and the failure
    // shows the screen instead of an exception.
    EXPECT_EQ(r.screen.substr(r.screen.size() - std::min(r.screen.size(), outcome.size())), outcome) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CliPrompt,
    ::testing::Values(AnswerCase{"y", "y\n", 0, 0}, AnswerCase{"Yes", "Yes\n", 0, 0}, AnswerCase{"OK", "OK\n", 0, 0},
                      AnswerCase{"ok", "ok\n", 0, 0}, AnswerCase{"n", "n\n", 3, 0}, AnswerCase{"NO", "NO\n", 3, 0},
                      AnswerCase{"enter", "\n", 3, 0}, AnswerCase{"unknown_then_yes", "yess\nsure\ny\n", 0, 2},
                      AnswerCase{"unknown_then_end", "maybe\n\x04", 3, 1}, AnswerCase{"end_of_input", "\x04", 3, 0}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The status texts on one line that each rewrites, emptied before the outcome.
TEST(CliOnTerminal, StatusTextsShareOneLine) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture("Parcelon.mdb"));
    const testsupport::TerminalRun r = OnTerminal({copy.string()}, "y\n");
    ASSERT_EQ(r.status, 0) << r.screen;
    const std::string finished = "Status: Finished adding service successfully!";
    // Finds two successive status texts with only a carriage return between them, which is what
    // rewriting one line looks like in the captured output.
    const std::size_t first = r.screen.find("\rStatus: Adding service settings 0 of 66\rStatus: Adding service");
    ASSERT_NE(first, std::string::npos) << r.screen;
    // The first newline after this point must be the very last character. With 100 characters on
    // the screen and first at 40, the rest is 59 long and its newline sits at index 58, which is
    // 100 - 40 - 2.
    EXPECT_EQ(r.screen.substr(first + 1).find('\n'), r.screen.size() - first - 2) << "one line up to the outcome";
    EXPECT_NE(r.screen.find("\rStatus: Adding service settings 65 of 66\r" + finished), std::string::npos);
    const std::string panels = "Panels with the template: 9 of 9 visited, 7 filled";  // the Panel step's last count
    // The panel count is 50 characters long and covers the 45 of the finished text without
    // padding. It is then overwritten by as many spaces, and the outcome starts at the left edge.
    EXPECT_EQ(r.screen.substr(r.screen.rfind(finished)),
              finished + "\r" + panels + "\r" + std::string(panels.size(), ' ') + "\r" + Added(copy));
}

// A box's text starts on a line of its own, the status line emptied first.
TEST(CliOnTerminal, BoxesStartOnAnEmptiedLine) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Fixture("Parcelon-notemplate.mdb"));
    const testsupport::TerminalRun r = OnTerminal({"--yes", copy.string()}, "");
    EXPECT_EQ(r.status, 1) << r.screen;
    const std::string box = "\rProcess has failed !\nFailed to add DHL 'DHL-INT-DOC' service to Master table...";
    const std::size_t at = r.screen.find(box);
    ASSERT_NE(at, std::string::npos) << r.screen;
    // The search starts just before the box's own carriage return and so finds the one that began
    // the blanking; between the two there may be nothing but spaces.
    const std::size_t lineStart = r.screen.rfind('\r', at - 1);
    EXPECT_EQ(r.screen.substr(lineStart + 1, at - lineStart - 1), std::string(at - lineStart - 1, ' '))
        << "the status text was blanked out";
    // The panels are filled although the Master step failed, so the outcome lists what was kept as
    // well as what was not changed, and the status is still 1.
    const std::string failure = copy.string() + ": failed: no service DHL-INT in Master to copy; kept: 7 panels filled; "
                                "not changed: Master\n";
    EXPECT_EQ(r.screen.substr(r.screen.size() - std::min(r.screen.size(), failure.size())), failure);
}

// Enough panels for the Panel step to show how far it has come.
TEST(CliOnTerminal, ShowsThePanelsVisitedAndFilled) {
    // Builds its own database and so does not need the shared fixtures.
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "many.mdb";
    using namespace unitsupport;
    TableData master{{"Master", {Text("Service", 20), Text("DESCRIPTION")}, {PrimaryKey("Service")}},
                     {{T("DHL-INT"), T("DHL Intl")}}};
    TableData panels{PanelSpec(), {}};
    // Every panel offers DHL-INT, while every third also holds DHL-EXP, so the rows are not all
    // alike. None is passed over, which is why 1024 visited must also read 1024 filled.
    for (int i = 0; i < 3000; ++i)
        panels.rows.push_back(PanelRow("P" + std::to_string(i), {i % 3 == 0 ? "DHL-EXP" : "", "DHL-INT"}));
    BuildDatabase(file, {master, panels});
    const testsupport::TerminalRun r = OnTerminal({"--yes", file.string()}, "");
    EXPECT_EQ(r.status, 0) << r.screen;
    EXPECT_NE(r.screen.find("\rPanels with the template: 1024 of 3000 visited, 1024 filled"), std::string::npos)
        << r.screen;
    EXPECT_EQ(r.screen.substr(r.screen.size() - Added(file, "added", 3000).size()), Added(file, "added", 3000));
}

}  // namespace
