// add-dhl-docs-cli as an administrator runs it over sites: one line per
// database that tells the outcome apart and names the file, the exit status
// of the run, a JSON report that a reader takes, and the file's bytes left
// as they were wherever the line says "nothing changed".
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include <fstream>
#include <functional>
#include <optional>

#include "install/UPS.h"
#include "jet/os/fault.h"
#include "platform/file_session.h"
#include "tests/install/table_export.h"
#include "tests/support/fixtures.h"
#include "tests/support/terminal_run.h"
#include "util/recording_windowing.h"

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

fs::path Fixture(const std::string& name) { return testsupport::sharedDir() / "fixtures" / name; }
fs::path Parcelon(const std::string& name = "Parcelon.mdb") { return Fixture("parcelon/" + name); }

struct CliRun {
    int status = -1;
    std::string out, err;
};

CliRun Cli(const std::string& arguments, const std::string& prefix = {}) {
    testsupport::TempDir dir;
    const fs::path err = dir.path() / "stderr";
    CliRun r;
    r.out = testsupport::run(prefix + " " + shellQuote(CLI_TOOL) + " " + arguments + " </dev/null 2>" +
                                 shellQuote(err.string()),
                             &r.status);
    r.err = unitsupport::FileBytes(err);
    return r;
}

// The report's objects, each line read by Python's JSON reader and given back
// as "outcome exit_code master panels_filled panels_lacking journal_rolled_back".
std::vector<std::string> ReportSummary(const fs::path& report) {
    int status = -1;
    const std::string out = testsupport::run(
        "python3 -c 'import json,sys\n"
        "for line in open(sys.argv[1], encoding=\"utf-8\"):\n"
        "    o = json.loads(line)\n"
        "    assert isinstance(o[\"path\"], str) and isinstance(o[\"messages\"], list) and o[\"duration_ms\"] >= 0\n"
        "    print(o[\"outcome\"], o[\"exit_code\"], o[\"master\"], o[\"panels_filled\"], o[\"panels_lacking\"],\n"
        "          o[\"journal_rolled_back\"])' " +
            shellQuote(report.string()),
        &status);
    EXPECT_EQ(status, 0) << "the report does not parse: " << unitsupport::FileBytes(report);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        lines.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// As the tests of the journal make one: an install cut off half way (the
// device gone), so that the journal stays beside the file.
void CutAnInstall(const fs::path& file) {
    util::RecordingWindowing toolkit({util::BoxAnswer::Ok});
    util::ScopedToolkit installed(toolkit);
    std::uint64_t writes = 0;
    {
        testsupport::TempDir dir;
        const fs::path probe = dir.copy(file, "count.mdb");
        jet::os::FaultScope count([](std::uint64_t, std::uint64_t) { return jet::os::WriteFate::Write; });
        install::InstallService(install::BuiltInService(), probe.string());
        writes = count.writesSeen();
    }
    jet::os::FaultScope faults(jet::os::failFrom(writes / 2));
    install::InstallService(install::BuiltInService(), file.string());
}

// A journal that no program of ours applies: a version this one does not know.
void RefusedJournalBeside(const fs::path& file) {
    CutAnInstall(file);
    std::fstream journal(file.string() + "-journal", std::ios::in | std::ios::out | std::ios::binary);
    journal.seekp(8);
    journal.write("\x63\0\0\0", 4);
}

// Runs as 'nobody' where the tests run as root, who may write anything.
std::optional<std::string> Unprivileged() {
    if (::geteuid() != 0)
        return "";
    int status = 1;
    testsupport::run("command -v setpriv >/dev/null && id nobody >/dev/null 2>&1", &status);
    if (status != 0)
        return std::nullopt;
    return "setpriv --reuid=nobody --regid=nogroup --clear-groups";
}

struct OutcomeCase {
    const char* name;
    const char* fixture;  // under fixtures/, copied as site.mdb; "" for none
    std::function<void(const fs::path& file)> prepare;
    const char* options;
    int status;
    std::string line;  // after "PATH: "
    std::string report;
    bool changes;      // whether the file's bytes change
    bool unprivileged = false;
};

const std::string kFolderReadOnly =
    "failed: permission denied: this user may not make files in the folder '%D', where the journal "
    "'%F-journal' of a change goes: make the folder writable for this user, nothing changed";

void Install(const fs::path& file) {
    ASSERT_EQ(Cli("--yes " + shellQuote(file.string())).status, 0);
}

const OutcomeCase kCases[] = {
    {"fresh", "parcelon/Parcelon.mdb", nullptr, "", 0, "added (Master: added, panels filled: 7)",
     "added 0 added 7 0 False", true},
    {"complete", "parcelon/Parcelon.mdb", Install, "", 0, "already present, nothing changed",
     "already present 0 present 0 0 False", false},
    {"partly_done", "parcelon/Parcelon-installed.mdb", nullptr, "", 1,
     "partly done (1 panel still lacks the service), nothing changed: run again with --complete",
     "partly done 1 present 0 1 False", false},
    {"partly_done_complete", "parcelon/Parcelon-installed.mdb", nullptr, "--complete", 0,
     "added (Master: present, panels filled: 1)", "added 0 present 1 0 False", true},
    {"missing", "", nullptr, "", 1, "failed: there is no file '%F': check the path, nothing changed",
     "failed 1 unknown 0 None False", false},
    {"jet3", "access/testV1997.mdb", nullptr, "", 1,
     "failed: unrecognized database format '%F': it is an Access 97 (Jet 3) database. This utility reads databases "
     "in the Access 2000–2003 format (.mdb), nothing changed",
     "failed 1 unknown 0 None False", false},
    {"damaged", "parcelon/Parcelon.mdb",
     [](const fs::path& file) { fs::resize_file(file, fs::file_size(file) / 2); }, "", 1,
     "failed: The database '%F' is damaged: its length", "failed 1 unknown 0 None False", false},
    {"no_template", "parcelon/Parcelon-notemplate.mdb", nullptr, "", 1,
     "failed: no service DHL-INT in Master to copy; kept: 7 panels filled; not changed: Master",
     "failed 1 absent 7 0 False", true},
    {"no_panel", "parcelon/Parcelon-nopanel.mdb", nullptr, "", 1,
     "failed: no panel in Panel offers DHL-INT, so none was given the service; kept: Master row added; not changed: "
     "Panel",
     "failed 1 added 0 0 False", true},
    {"refused_journal", "parcelon/Parcelon.mdb", RefusedJournalBeside, "", 1, "failed: The journal '%F-journal'",
     "failed 1 unknown 0 None False", false},
    {"read_only_folder", "parcelon/Parcelon.mdb",
     [](const fs::path& file) {
         fs::permissions(file, fs::perms::all);
         fs::permissions(file.parent_path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
     },
     "", 1, kFolderReadOnly, "failed 1 unknown 0 None False", false, true},
    {"unreadable_file", "parcelon/Parcelon.mdb", [](const fs::path& file) { fs::permissions(file, fs::perms::owner_write); },
     "", 1, "failed: permission denied: this user may not read '%F': make the file readable for this user, nothing changed",
     "failed 1 unknown 0 None False", false, true},
};

std::string Filled(std::string text, const fs::path& file) {
    for (const auto& [mark, value] : {std::pair{"%F", file.string()}, std::pair{"%D", file.parent_path().string()}})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, 2, value);
    return text;
}

class CliOutcome : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(CliOutcome, OneLineTheExitStatusTheReportAndTheBytes) {
    REQUIRE_SHARED();
    const OutcomeCase& c = GetParam();
    std::string prefix;
    if (c.unprivileged) {
        const std::optional<std::string> as = Unprivileged();
        if (!as)
            GTEST_SKIP() << "running as root without setpriv or a 'nobody' user: cannot drop rights";
        prefix = *as;
    }
    testsupport::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path site = dir.path() / "site" / "site.mdb";
    fs::create_directory(site.parent_path());
    if (*c.fixture)
        fs::copy_file(Fixture(c.fixture), site);
    if (c.prepare)
        c.prepare(site);
    const std::string before = fs::exists(site) ? unitsupport::FileBytes(site) : "";
    const fs::path report = dir.path() / "report.jsonl";

    const CliRun r = Cli(std::string(c.options) + " --yes --report " + shellQuote(report.string()) + " " +
                          shellQuote(site.string()),
                      prefix);
    fs::permissions(site.parent_path(), fs::perms::all);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const std::string expected = site.string() + ": " + Filled(c.line, site);
    EXPECT_EQ(r.out.rfind(expected, 0), 0u) << r.out << r.err;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line: " << r.out;
    EXPECT_EQ(ReportSummary(report), std::vector<std::string>{c.report});
    if (fs::exists(site)) {
        EXPECT_EQ(unitsupport::FileBytes(site) != before, c.changes) << "the bytes of the file";
    }
    if (!c.changes) {
        EXPECT_NE(r.out.find("nothing changed"), std::string::npos) << r.out;
    }
    EXPECT_EQ(r.err.find("Process has failed !\nProcess has failed !"), std::string::npos) << "title said twice";
}

INSTANTIATE_TEST_SUITE_P(Cases, CliOutcome, ::testing::ValuesIn(kCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(CliOutcomes, MissingFolderIsNamed) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "gone" / "site.mdb";
    const CliRun r = Cli("--yes " + shellQuote(file.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, file.string() + ": failed: there is no folder '" + file.parent_path().string() +
                         "' on the way to '" + file.string() + "': check the path, nothing changed\n");
}

// Declined and in use need a terminal and another holder.
TEST(CliOutcomes, DeclinedAndInUse) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path file = dir.copy(Parcelon(), "site.mdb");
    const std::string before = unitsupport::FileBytes(file);
    const testsupport::TerminalRun declined = testsupport::RunOnTerminal(CLI_TOOL, {file.string()}, "n\n");
    EXPECT_EQ(declined.status, 3) << declined.screen;
    const std::string cancelled = file.string() + ": cancelled, nothing changed\n";
    EXPECT_EQ(declined.screen.substr(declined.screen.size() - std::min(declined.screen.size(), cancelled.size())),
              cancelled);
    {
        platform::FileSession holder(file.string());  // this process plays the other program
        const fs::path report = dir.path() / "r.jsonl";
        const CliRun r = Cli("--yes --report " + shellQuote(report.string()) + " " + shellQuote(file.string()));
        EXPECT_EQ(r.status, 75);
        EXPECT_EQ(r.out, file.string() + ": in use by another program, nothing changed: try again when it is closed\n");
        EXPECT_EQ(r.err, "") << "refused before the question";
        EXPECT_EQ(ReportSummary(report), std::vector<std::string>{"in use 75 unknown 0 None False"});
    }
    EXPECT_TRUE(unitsupport::FileBytes(file) == before);
}

// Five sites in one command, as an administrator rolls the service out.
TEST(CliOutcomes, ManyDatabasesInOneRun) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path fresh = dir.copy(Parcelon(), "fresh.mdb");
    const fs::path done = dir.copy(Parcelon(), "done.mdb");
    Install(done);
    const fs::path partly = dir.copy(Parcelon("Parcelon-installed.mdb"), "partly.mdb");
    const fs::path missing = dir.path() / "missing.mdb";
    const fs::path notemplate = dir.copy(Parcelon("Parcelon-notemplate.mdb"), "notemplate.mdb");
    const fs::path held = dir.copy(Parcelon(), "held.mdb");
    const fs::path report = dir.path() / "report.jsonl";
    // The last two come from a list in UTF-16 with CR LF, as Windows editors save it.
    const fs::path list = dir.path() / "more.txt";
    {
        std::string utf16 = "\xFF\xFE";
        for (char c : notemplate.string() + "\r\n" + held.string() + "\r\n")
            utf16 += std::string{c, '\0'};
        std::ofstream(list, std::ios::binary) << utf16;
    }
    platform::FileSession holder(held.string());
    const CliRun r = Cli("--yes --report " + shellQuote(report.string()) + " " + shellQuote(fresh.string()) + " " +
                      shellQuote(done.string()) + " " + shellQuote(partly.string()) + " " + shellQuote(missing.string()) +
                      " --from " + shellQuote(list.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, fresh.string() + ": added (Master: added, panels filled: 7)\n" + done.string() +
                         ": already present, nothing changed\n" + partly.string() +
                         ": partly done (1 panel still lacks the service), nothing changed: run again with --complete\n" +
                         missing.string() + ": failed: there is no file '" + missing.string() +
                         "': check the path, nothing changed\n" + notemplate.string() +
                         ": failed: no service DHL-INT in Master to copy; kept: 7 panels filled; not changed: Master\n" +
                         held.string() +
                         ": in use by another program, nothing changed: try again when it is closed\n"
                         "1 added, 1 already present, 1 partly done, 2 failed, 1 in use\n");
    // The boxes on standard error are headed by the database they are about.
    EXPECT_EQ(r.err.rfind("(1 of 6) " + fresh.string() + ":\nNew DHL Service is Available!\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("(5 of 6) " + notemplate.string() + ":\nNew DHL Service"), std::string::npos) << r.err;
    EXPECT_EQ(ReportSummary(report),
              (std::vector<std::string>{"added 0 added 7 0 False", "already present 0 present 0 0 False",
                                        "partly done 1 present 0 1 False", "failed 1 unknown 0 None False",
                                        "failed 1 absent 7 0 False", "in use 75 unknown 0 None False"}));
}

TEST(CliOutcomes, RunStatusOrder) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path a = dir.copy(Parcelon(), "a.mdb");
    const fs::path held = dir.copy(Parcelon(), "held.mdb");
    platform::FileSession holder(held.string());
    // Installed and in use: 75; from standard input.
    int status = -1;
    const std::string out = testsupport::run("printf '%s\\n%s\\n' " + shellQuote(a.string()) + " " +
                                                 shellQuote(held.string()) + " | " + shellQuote(CLI_TOOL) +
                                                 " --yes --from - 2>/dev/null",
                                             &status);
    EXPECT_EQ(status, 75) << out;
    EXPECT_NE(out.find("1 added, 0 already present, 0 partly done, 0 failed, 1 in use\n"), std::string::npos) << out;
}

// --from in the encodings and line ends that editors save: the same two
// paths each time (the second with an accent), in order; a list that is not
// well-formed is refused before any database is looked at.
TEST(CliOutcomes, FromListsInTheirEncodings) {
    testsupport::TempDir dir;
    const std::string a = (dir.path() / "a.mdb").string(), b = (dir.path() / "Données.mdb").string();
    const auto utf16 = [](const std::string& ascii, bool big) {
        std::string out = big ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : ascii)
            out += big ? std::string{'\0', c} : std::string{c, '\0'};
        return out;
    };
    // "é" (U+00E9) in UTF-16 is one unit: build the lists by hand.
    const std::string dirText = dir.path().string() + "/";
    std::string le = utf16(a + "\r\n" + dirText + "Donn", false) + std::string("\xE9\0", 2) +
                     utf16("es.mdb\r\n", false).substr(2);
    std::string be = utf16(a + "\n" + dirText + "Donn", true) + std::string("\0\xE9", 2) + utf16("es.mdb", true).substr(2);
    struct List {
        const char* name;
        std::string bytes;
    };
    for (const List& list : {List{"utf8", a + "\n" + b + "\n"}, List{"utf8_bom_crlf", "\xEF\xBB\xBF" + a + "\r\n\r\n" + b},
                             List{"utf16le_crlf", le}, List{"utf16be", be}}) {
        const fs::path file = dir.path() / (std::string(list.name) + ".txt");
        std::ofstream(file, std::ios::binary) << list.bytes;
        const CliRun r = Cli("--yes --from " + shellQuote(file.string()));
        EXPECT_EQ(r.status, 1) << list.name;
        EXPECT_EQ(r.out, a + ": failed: there is no file '" + a + "': check the path, nothing changed\n" + b +
                             ": failed: there is no file '" + b + "': check the path, nothing changed\n" +
                             "0 added, 0 already present, 0 partly done, 2 failed\n")
            << list.name;
    }
    const fs::path odd = dir.path() / "odd.txt";
    std::ofstream(odd, std::ios::binary) << std::string("\xFF\xFE" "a\0b", 5);
    const CliRun r = Cli("--yes --from " + shellQuote(odd.string()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "add-dhl-docs-cli: the list of paths '" + odd.string() +
                         "' is not well-formed UTF-16: save it as UTF-8 or UTF-16\n");
}

// Damage that stops the open (a zeroed page of Master's rows): the line names
// the table and the page and says what to do, for the install and --check.
TEST(CliOutcomes, DamageIsNamedWithWhatToDo) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path file = dir.copy(Parcelon(), "damaged.mdb");
    std::string bytes = unitsupport::FileBytes(file);
    const std::size_t page = bytes.find("DHL International Parcels") / 4096;  // the template's row, compressed
    ASSERT_GT(page, 0u);
    bytes.replace(page * 4096, 4096, std::string(4096, '\0'));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    const std::string found = "The database '" + file.string() + "' is damaged: table 'Master': a row of the table: page " +
                              std::to_string(page) + " is not a data page (type 0): restore it from a backup (jet4 check "
                              "lists every problem)";
    const CliRun install = Cli("--yes " + shellQuote(file.string()));
    EXPECT_EQ(install.status, 1) << install.err;
    EXPECT_EQ(install.out, file.string() + ": failed: " + found + ", nothing changed\n");
    EXPECT_TRUE(unitsupport::FileBytes(file) == bytes);
    const CliRun check = Cli("--check " + shellQuote(file.string()));
    EXPECT_EQ(check.status, 4) << check.err;
    EXPECT_EQ(check.out, file.string() + ": could not be checked: " + found + "\n");
}

// --check looks at each file before it opens it, and says what it found as
// the install does: what is there, and what to do.
TEST(CliOutcomes, CheckSaysWhatItFoundAndWhatToDo) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path missing = dir.path() / "missing.mdb";
    const fs::path jet3 = dir.copy(Fixture("access/testV1997.mdb"), "old.mdb");
    const CliRun r = Cli("--check " + shellQuote(missing.string()) + " " + shellQuote(dir.path().string()) + " " +
                         shellQuote(jet3.string()));
    EXPECT_EQ(r.status, 4) << r.out << r.err;
    EXPECT_EQ(r.out, missing.string() + ": could not be checked: there is no file '" + missing.string() +
                         "': check the path\n" + dir.path().string() + ": could not be checked: '" +
                         dir.path().string() + "' is a folder, not a database file: give the path of the .mdb file\n" +
                         jet3.string() + ": could not be checked: unrecognized database format '" + jet3.string() +
                         "': it is an Access 97 (Jet 3) database. This utility reads databases in the Access "
                         "2000–2003 format (.mdb)\n");
}

// --check over several databases: a line each, the highest status; a
// journal that is not applied means the file's state is not known (4), told once, in its line.
TEST(CliOutcomes, CheckOverSeveralDatabases) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path done = dir.copy(Parcelon(), "done.mdb");
    Install(done);
    const fs::path refused = dir.copy(Parcelon(), "refused.mdb");
    RefusedJournalBeside(refused);
    const std::string before = unitsupport::FileBytes(refused);
    const CliRun both = Cli("--check " + shellQuote(done.string()) + " " + shellQuote(refused.string()));
    EXPECT_EQ(both.status, 4) << both.out << both.err;
    EXPECT_EQ(both.out.rfind(done.string() + ": Master: present, Panel: present;", 0), 0u) << both.out;
    const std::string second = both.out.substr(both.out.find('\n') + 1);
    EXPECT_EQ(second.rfind(refused.string() + ": could not be checked: The journal '" + refused.string() + "-journal'", 0),
              0u)
        << second;
    EXPECT_EQ(second.find('\n'), second.size() - 1);
    std::size_t told = 0;
    const std::string said = both.out + both.err;
    for (std::size_t at = said.find("The journal '"); at != std::string::npos; at = said.find("The journal '", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << said;
    EXPECT_TRUE(unitsupport::FileBytes(refused) == before);
    const fs::path fresh = dir.copy(Parcelon(), "fresh.mdb");
    EXPECT_EQ(Cli("--check " + shellQuote(done.string()) + " " + shellQuote(fresh.string())).status, 1);
    EXPECT_EQ(Cli("--check " + shellQuote(done.string()) + " " + shellQuote(done.string())).status, 0);
}

// A run cut off while it asks about its third database: the report holds the
// two that ended, whole, and the third is untouched.
TEST(CliOutcomes, ACutOffRunLeavesTheReportOfTheEndedOnes) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path first = dir.copy(Parcelon(), "first.mdb");
    const fs::path missing = dir.path() / "missing.mdb";
    const fs::path third = dir.copy(Parcelon(), "third.mdb");
    const std::string before = unitsupport::FileBytes(third);
    const fs::path report = dir.path() / "report.jsonl";
    const testsupport::TerminalRun r = testsupport::RunOnTerminal(
        CLI_TOOL, {"--report", report.string(), first.string(), missing.string(), third.string()}, "y\n", {},
        "OK to change " + third.string() + "?");
    EXPECT_EQ(r.status, 128 + SIGKILL) << r.screen;
    EXPECT_EQ(ReportSummary(report),
              (std::vector<std::string>{"added 0 added 7 0 False", "failed 1 unknown 0 None False"}));
    EXPECT_TRUE(unitsupport::FileBytes(third) == before);
}

// A name that is not UTF-8 is still reported: replaced in "path", kept in "path_bytes".
TEST(CliOutcomes, APathThatIsNotUtf8IsReported) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "caf\xE9.mdb";  // Latin-1
    const fs::path report = dir.path() / "r.jsonl";
    const CliRun r = Cli("--yes --report " + shellQuote(report.string()) + " " + shellQuote(file.string()));
    EXPECT_EQ(r.status, 1);
    int status = -1;
    const std::string out = testsupport::run(
        "python3 -c 'import json,sys\no = json.loads(open(sys.argv[1], \"rb\").read())\n"
        "print(o[\"path\"].endswith(\"caf\\ufffd.mdb\"), bytes.fromhex(o[\"path_bytes\"]).endswith(b\"caf\\xe9.mdb\"))' " +
            shellQuote(report.string()),
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "True True\n");
}

// At 40 columns the status line never wraps, and the outcome tells the panels filled.
TEST(CliOutcomes, TheProgressLineFitsANarrowTerminal) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path file = dir.copy(Parcelon(), "site.mdb");
    const testsupport::TerminalRun r = testsupport::RunOnTerminal(CLI_TOOL, {"--yes", file.string()}, "", {40});
    EXPECT_EQ(r.status, 0) << r.screen;
    // Between two carriage returns or line feeds, at most 39 columns (the texts here are ASCII).
    std::size_t longest = 0, run = 0;
    const std::string status = r.screen.substr(0, r.screen.rfind(file.string() + ": added"));
    const std::string boxes = "Answered OK by --yes.\n";  // the boxes before it wrap as any text does
    for (std::size_t i = status.find(boxes) + boxes.size(); i < status.size(); ++i) {
        run = status[i] == '\r' || status[i] == '\n' ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 39u) << r.screen;
    const std::string outcome = "\r" + file.string() + ": added (Master: added, panels filled: 7)\n";
    EXPECT_EQ(r.screen.substr(r.screen.size() - std::min(r.screen.size(), outcome.size())), outcome);
}

}  // namespace
