// Files that are not Jet 4 databases, or not there at all, are refused with
// a clear error; jet4 reports them on stderr with exit status 1, bad usage 2.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "jet/base/error.h"
#include "jet/table/database.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/other_formats.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;
using testsupport::run;
using testsupport::shellQuote;

namespace {

// Binary mode keeps the bytes as given, and the temporary stream closes at the end of the
// statement, so the file is complete before a test opens it.
void writeFile(const fs::path& p, const std::vector<char>& bytes) {
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A page 0 that says Jet 4, followed by `extra` bytes.
std::vector<char> jetHeaderThen(std::size_t total) {
    // `total` is the length of the whole file, header included: 4096 gives page 0 alone. It must
    // be at least 21, or the write at 0x14 falls outside the vector.
    std::vector<char> out(total, 0);
    const char name[] = "Standard Jet DB";
    // Copies the 15 characters without their terminator, to offsets 4 to 18; offset 19 keeps its
    // zero from the fill.
    std::copy(name, name + 15, out.begin() + 4);
    out[0x14] = 0x01;
    return out;
}

// One unusable path and the error it must give. The engine test and the tool test both run on it,
// so the two cannot drift apart in wording.
struct Case {
    // Becomes the end of the test's name, so it must be unique within the table and hold only
    // letters, digits and underscores.
    const char* name;
    // Makes the file in `dir` and returns its path.
    fs::path (*make)(const fs::path& dir);
    // Checked by the engine test alone; the tool is expected to exit with 1 whatever the kind.
    jet::ErrorKind kind;
    const char* message;  // with <path> standing for the file's path
};

const Case kCases[] = {
    {"Directory",
     [](const fs::path& d) {
         fs::create_directory(d / "folder.mdb");
         return d / "folder.mdb";
     },
     jet::ErrorKind::Unsupported, "The database '<path>': the path is a directory, not a database file."},
    {"Missing", [](const fs::path& d) { return d / "missing.mdb"; }, jet::ErrorKind::NotFound,
     "The database '<path>': could not find the file."},
    {"RaggedLength",
     [](const fs::path& d) {
         // 3 * 4096 + 100 = 12388 bytes, the number in the expected message: three whole pages and
         // 100 bytes over.
         writeFile(d / "ragged.mdb", jetHeaderThen(3 * 4096 + 100));
         return d / "ragged.mdb";
     },
     jet::ErrorKind::Damaged,
     "The database '<path>' is damaged: its length (12388 bytes) is not a whole number of pages."},
    {"HeaderOnly",
     [](const fs::path& d) {
         // Exactly one page, so the length is a whole number of pages and the refusal has to come
         // from the absent catalog instead.
         writeFile(d / "header.mdb", jetHeaderThen(4096));
         return d / "header.mdb";
     },
     jet::ErrorKind::Damaged, "The database '<path>' is damaged: it ends before the catalog (1 pages)."},
};

// Puts the real path into the case's message. The text must contain <path>: without it `find`
// returns npos and `replace` throws std::out_of_range.
std::string expected(const Case& c, const fs::path& p) {
    std::string m = c.message;
    m.replace(m.find("<path>"), 6, p.string());
    return m;
}

class Refusal : public ::testing::TestWithParam<Case> {};

TEST_P(Refusal, EngineNamesTheFileAndTheProblem) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    fs::path p = GetParam().make(dir.path());
    try {
        jet::Database::open(p);
        // Reached only if the open did not throw; FAIL also leaves the test body at once.
        FAIL() << "opened";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), GetParam().kind);
        EXPECT_EQ(std::string(e.what()), expected(GetParam(), p));
    }
}

TEST_P(Refusal, ToolExitsWithOneAndSaysWhy) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    fs::path p = GetParam().make(dir.path());
    // Starts at a value no case expects, so a status that was never filled in cannot pass for a
    // result.
    int status = -1;
    // Standard error goes to a file of its own, so that the test can require standard output to be
    // empty and still read the message.
    std::string out = run(std::string(JET4_TOOL) + " tables " + shellQuote(p.string()) + " 2>" +
                              shellQuote((dir.path() / "stderr.txt").string()),
                          &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    std::ifstream err(dir.path() / "stderr.txt");
    std::string line;
    std::getline(err, line);
    // The tool adds only its name in front of the engine's own message. Later lines of standard
    // error are not looked at here.
    EXPECT_EQ(line, "jet4: " + expected(GetParam(), p));
}

// Gives each case both tests, named like Files/Refusal.ToolExitsWithOneAndSaysWhy/Missing. The
// prefix keeps this suite apart from the plain TEST below that is also called Refusal.
INSTANTIATE_TEST_SUITE_P(Files, Refusal, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(Refusal, UnreadableFile) {
    REQUIRE_SHARED();
    // Permission bits do not stop root, so the open would succeed and the test would fail for no
    // fault of the engine.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    testsupport::TempDir dir;
    // Works on a copy, because the next step takes away all of the file's permissions.
    fs::path p = dir.copy(testsupport::parcelonFixture("Parcelon.mdb"));
    fs::permissions(p, fs::perms::none);
    try {
        jet::Database::open(p);
        FAIL() << "opened";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::Io);
        // Only the path is looked for, which leaves the rest of the wording open.
        EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
    }
}

// The engine refuses the file with `message`, and jet4 shows it with exit status 1.
void expectRefused(const fs::path& file, const std::string& message, const fs::path& dir) {
    try {
        jet::Database::open(file);
        // Unlike FAIL, this does not return, so the tool is still checked when the engine wrongly
        // opens the file.
        ADD_FAILURE() << file << " opened";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::Unsupported) << file;
        EXPECT_EQ(std::string(e.what()), message);
    }
    // The shell's `2>` empties this file on each run, so one directory can serve several calls in
    // a row.
    const fs::path err = dir / "stderr.txt";
    int status = -1;
    const std::string out =
        run(std::string(JET4_TOOL) + " tables " + shellQuote(file.string()) + " 2>" + shellQuote(err.string()), &status);
    EXPECT_EQ(status, 1) << file;
    EXPECT_EQ(out, "") << file;
    std::ifstream in(err);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "jet4: " + message);
}

class OtherFormat : public ::testing::TestWithParam<testsupport::OtherFormat> {};

TEST_P(OtherFormat, RefusalSaysWhatTheFileIs) {
    testsupport::TempDir dir;
    const fs::path file = testsupport::writeOtherFormat(GetParam(), dir.path());
    expectRefused(file, testsupport::formatRefusal(file, GetParam().finding), dir.path());
}

INSTANTIATE_TEST_SUITE_P(Made, OtherFormat, ::testing::ValuesIn(testsupport::otherFormats()),
                         [](const ::testing::TestParamInfo<testsupport::OtherFormat>& i) { return i.param.name; });

TEST(OtherFormat, FilesWrittenByAccess97And2007) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    // std::pair turns the literals into const char*, so both entries have one type despite their
    // different lengths, as the braced list requires.
    for (const auto& [name, finding] : {std::pair{"testV1997.mdb", "it is an Access 97 (Jet 3) database"},
                                        std::pair{"testV2007.accdb", "it is an Access 2007 or later database (.accdb)"}}) {
        const fs::path file = testsupport::accessFixture(name);
        expectRefused(file, testsupport::formatRefusal(file, finding), dir.path());
    }
}

// One command line for jet4 with the exit status and the complete standard error it must give;
// standard output must stay empty in every case.
struct ToolCase {
    const char* name;
    const char* args;  // after the tool; DB stands for a fixture
    int status;
    const char* stderrText;  // all of it
};

// Every message starts with the program's name; bad usage is one line, then
// where help is.
const ToolCase kToolCases[] = {
    {"NoCommand", "", 2, "jet4: no command given\nTry 'jet4 --help'.\n"},
    {"UnknownCommand", "frobnicate DB", 2, "jet4: unknown command 'frobnicate'\nTry 'jet4 --help'.\n"},
    {"UnknownOption", "--frobnicate", 2, "jet4: unknown option '--frobnicate'\nTry 'jet4 --help'.\n"},
    {"TablesWithoutFile", "tables", 2,
     "jet4: tables: missing arguments (usage: jet4 tables FILE [--system])\nTry 'jet4 --help'.\n"},
    {"TablesUnknownOption", "tables --bogus DB", 2,
     "jet4: tables: unknown option '--bogus' (usage: jet4 tables FILE [--system])\nTry 'jet4 --help'.\n"},
    {"ExportWithoutTable", "export DB", 2,
     "jet4: export: missing arguments (usage: jet4 export FILE TABLE)\nTry 'jet4 --help'.\n"},
    {"ExportTooMany", "export DB Master Panel", 2,
     "jet4: export: too many arguments (usage: jet4 export FILE TABLE)\nTry 'jet4 --help'.\n"},
    {"ExportMissingTable", "export DB Nope", 1, "jet4: The database 'DB': there is no table 'Nope'.\n"},
    {"SchemaMissingTable", "schema DB Nope", 1, "jet4: The database 'DB': there is no table 'Nope'.\n"},
    {"ExportMissingFile", "export /nonexistent/x.mdb Master", 1,
     "jet4: The database '/nonexistent/x.mdb': could not find the file.\n"},
};

class ToolUsage : public ::testing::TestWithParam<ToolCase> {};

TEST_P(ToolUsage, ExitStatusAndMessage) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    std::string args = GetParam().args;
    const std::string fixture = testsupport::parcelonFixture("Parcelon.mdb").string();
    // Only the first DB is replaced, quoted for the shell. A case without it, such as NoCommand,
    // runs as it stands.
    if (auto at = args.find("DB"); at != std::string::npos)
        args.replace(at, 2, shellQuote(fixture));
    std::string expected = GetParam().stderrText;
    // Looks for DB within its quotes and replaces just the two letters, so 'DB' becomes the plain
    // path between the same quotes. The shell's quoting does not belong here, since the tool
    // prints the path it received.
    if (auto at = expected.find("'DB'"); at != std::string::npos)
        expected.replace(at + 1, 2, fixture);
    fs::path err = dir.path() / "stderr.txt";
    int status = -1;
    std::string out = run(std::string(JET4_TOOL) + " " + args + " 2>" + shellQuote(err.string()), &status);
    EXPECT_EQ(status, GetParam().status);
    EXPECT_EQ(out, "");
    std::ifstream in(err);
    // The parentheses around the first iterator keep the line from being read as a function
    // declaration. The whole stream is taken, so extra lines or a missing final newline fail the
    // comparison.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, expected);
}

INSTANTIATE_TEST_SUITE_P(Args, ToolUsage, ::testing::ValuesIn(kToolCases),
                         [](const ::testing::TestParamInfo<ToolCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// A drive-letter path is resolved through the Wine prefix, and errors name
// the path as the caller wrote it.
TEST(DrivePath, OpensThroughThePrefixAndNamesThePathAsWritten) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "prefix" / "dosdevices");
    fs::create_directories(dir.path() / "drive_c" / "Parcelon");
    // The drive's folder lies beside the prefix, not inside it, so the file can be reached only by
    // following the `c:` link.
    fs::create_directory_symlink(dir.path() / "drive_c", dir.path() / "prefix" / "dosdevices" / "c:");
    fs::copy_file(testsupport::parcelonFixture("Parcelon.mdb"), dir.path() / "drive_c" / "Parcelon" / "Parcelon.mdb");
    // Set before the first open and kept in scope until the test ends, as both opens below need
    // the prefix.
    testsupport::ScopedEnv prefix("WINEPREFIX", (dir.path() / "prefix").string());
    // The capital C has to find the link named with a small c.
    auto db = jet::Database::open("C:\\Parcelon\\Parcelon.mdb");
    EXPECT_EQ(db->tableNames().size(), 4u);
    try {
        jet::Database::open("C:\\Parcelon\\Missing.mdb");
        FAIL() << "opened";
    } catch (const jet::Error& e) {
        // The message must keep the drive letter and backslashes, not show the path they were
        // resolved to.
        EXPECT_EQ(std::string(e.what()), "The database 'C:\\Parcelon\\Missing.mdb': could not find the file.");
    }
}

}  // namespace
