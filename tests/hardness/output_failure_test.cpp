// Output that does not arrive is never taken for success: each console
// program, its standard output going where writes fail (/dev/full, a full
// file system, a file-size limit), ends with status 1 and a message that
// names standard output and the reason; a pipe closed early ends it quietly
// by the usual signal.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/generated_files.h"
#include "tests/support/jet_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::run;
using testsupport::shellQuote;

struct Program {
    const char* name;  // as the message names it
    const char* path;
    const char* arguments;  // DB stands for a copy of the demo database
    bool writesDatabase = false;
};

const Program kPrograms[] = {
    {"jet4", JET4_TOOL, "tables DB"},
    {"jet4", JET4_TOOL, "schema DB"},
    {"jet4", JET4_TOOL, "export DB Panel"},
    {"jet4", JET4_TOOL, "check DB"},
    {"jet4", JET4_TOOL, "create-demo DB.new", true},
    {"jet4", JET4_TOOL, "--help"},
    {"jet4", JET4_TOOL, "--version"},
    {"add-dhl-docs-cli", CLI_TOOL, "--check DB"},
    {"add-dhl-docs-cli", CLI_TOOL, "--yes DB", true},
    {"add-dhl-docs-cli", CLI_TOOL, "--help"},
    {"add-dhl-docs-cli", CLI_TOOL, "--version"},
};

// Where standard output goes, as a shell command around the program's: the
// full file system and the limit take nothing at all.
struct Destination {
    const char* name;
    const char* reason;  // the system's words, in the message
    std::string (*around)(const std::string& command, const fs::path& dir);
    bool limitsEveryFile = false;  // the database's writes fail too: not a case of output
};

std::string toDevFull(const std::string& command, const fs::path&) { return command + " >/dev/full"; }

// A file system of 64 KB of its own, filled before the program runs: in a
// mount namespace of the test's own, so nothing needs undoing afterwards.
std::string toFullFileSystem(const std::string& command, const fs::path& dir) {
    const std::string mount = shellQuote((dir / "small").string());
    return "mkdir -p " + mount + " && unshare -rm sh -c " +
           shellQuote("mount -t tmpfs -o size=64k none " + mount + " || exit 99; cat /dev/zero >" + mount +
                      "/fill 2>/dev/null; " + command + " >" + mount + "/out");
}

// A limit on the size of files the program writes (SIGXFSZ ignored, so that
// the write fails with its reason instead of killing the program).
std::string underFileSizeLimit(const std::string& command, const fs::path& dir) {
    return "(trap '' XFSZ; ulimit -f 0; " + command + " >" + shellQuote((dir / "limited").string()) + ")";
}

const Destination kDestinations[] = {
    {"DevFull", "No space left on device", toDevFull},
    {"FullFileSystem", "No space left on device", toFullFileSystem},
    {"FileSizeLimit", "File too large", underFileSizeLimit, true},
};

std::string commandOf(const Program& p, const fs::path& database) {
    std::string arguments = p.arguments;
    if (const auto at = arguments.find("DB"); at != std::string::npos)
        arguments.replace(at, 2, shellQuote(database.string()));
    return shellQuote(p.path) + " " + arguments;
}

class WithDemoDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        run(shellQuote(JET4_TOOL) + " create-demo " + shellQuote(database_.string()) + " >/dev/null");
        ASSERT_TRUE(fs::exists(database_));
    }
    testsupport::TempDir dir_;
    fs::path database_ = dir_.path() / "Parcelon.mdb";
};

class OutputFailure : public WithDemoDatabase, public ::testing::WithParamInterface<Destination> {};
using ReportOutput = WithDemoDatabase;

TEST_P(OutputFailure, EveryProgramSaysSoAndFails) {
    const Destination& destination = GetParam();
    for (const Program& p : kPrograms) {
        if (p.writesDatabase && destination.limitsEveryFile)
            continue;
        const std::string command = commandOf(p, database_);
        SCOPED_TRACE(command);
        int status = -1;
        const std::string err = run("(" + destination.around(command, dir_.path()) + ") 2>&1", &status);
        if (status == 99)
            GTEST_SKIP() << "no file system of the test's own can be mounted here (unshare -rm, then mount, "
                            "needs root or user namespaces): "
                         << err;
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find(std::string(p.name) + ": cannot write standard output: " + destination.reason + "\n"),
                  std::string::npos)
            << err;
    }
}

// An export larger than the room left: what arrived is the start of the
// export, cut where the file system filled; the export stops there with the
// message instead of reading on to the end.
TEST(OutputFailureMidway, AnExportLargerThanTheRoomLeftSaysSoAndKeepsItsStart) {
    testsupport::TempDir dir;
    const fs::path database = dir.copy(testsupport::generatedOnce("output-failure-20000-panels", [](const fs::path& to) {
        testsupport::parcelonBuilder().rows("Panel", testsupport::emptySlotPanels({}, 20000)).build(to);
    }), "large.mdb");
    const std::string export_ = shellQuote(JET4_TOOL) + " export " + shellQuote(database.string()) + " Panel";
    const std::string whole = run(export_);
    constexpr std::size_t kRoom = 256 * 1024;  // the file system's size
    ASSERT_GT(whole.size(), 2 * kRoom) << "the table must not fit in the file system";

    const fs::path small = dir.path() / "small";
    fs::create_directory(small);
    const std::string out = (small / "panel.csv").string();
    int status = -1;
    const std::string err = run("unshare -rm sh -c " +
                                    shellQuote("mount -t tmpfs -o size=" + std::to_string(kRoom) + " none " + shellQuote(small.string()) +
                                               " || exit 99; " + export_ + " >" + shellQuote(out) +
                                               "; status=$?; cp " + shellQuote(out) + " " +
                                               shellQuote((dir.path() / "arrived.csv").string()) + "; exit $status") +
                                    " 2>&1",
                                &status);
    if (status == 99)
        GTEST_SKIP() << "no file system of the test's own can be mounted here (unshare -rm, then mount, needs root "
                        "or user namespaces): "
                     << err;
    EXPECT_EQ(status, 1) << err;
    EXPECT_EQ(err, "jet4: cannot write standard output: No space left on device\n");
    const std::string arrived = testsupport::run("cat " + shellQuote((dir.path() / "arrived.csv").string()));
    EXPECT_GT(arrived.size(), 0u);
    EXPECT_LE(arrived.size(), kRoom);
    EXPECT_EQ(whole.compare(0, arrived.size(), arrived), 0) << "what arrived is not the start of the export";
}

INSTANTIATE_TEST_SUITE_P(Destinations, OutputFailure, ::testing::ValuesIn(kDestinations),
                         [](const auto& tc) { return std::string(tc.param.name); });

// A report that cannot be written fails the run and names the report:
// /dev/full, a full file system, and a folder that is not there.
TEST_F(ReportOutput, AReportThatCannotBeWrittenFailsTheRun) {
    const std::string mount = shellQuote((dir_.path() / "small").string());
    const std::string install = shellQuote(CLI_TOOL) + " --yes " + shellQuote(database_.string()) + " --report ";
    const std::string missing = (dir_.path() / "no-such-folder" / "report.jsonl").string();
    struct Case {
        std::string report, command, reason;
    };
    const Case cases[] = {
        {"/dev/full", install + "/dev/full", "No space left on device"},
        {(dir_.path() / "small" / "report.jsonl").string(),
         "mkdir -p " + mount + " && unshare -rm sh -c " +
             shellQuote("mount -t tmpfs -o size=64k none " + mount + " || exit 99; cat /dev/zero >" + mount +
                        "/fill 2>/dev/null; " + install + mount + "/report.jsonl"),
         "No space left on device"},
        {missing, install + shellQuote(missing), "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        int status = -1;
        const std::string err = run("(" + c.command + ") 2>&1 >/dev/null", &status);
        if (status == 99) {
            std::cout << "skipped: no file system of the test's own can be mounted here\n";
            continue;
        }
        EXPECT_EQ(status, 1) << err;
        EXPECT_NE(err.find("add-dhl-docs-cli: cannot write the report '" + c.report + "': " + c.reason + "\n"),
                  std::string::npos)
            << err;
    }
}

// An install on a disk with no room for its journal: the line says so and
// what to do, and the file is as it was.
TEST(FullDisk, AnInstallSaysSoAndWhatToDoAndLeavesTheFile) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path small = dir.path() / "small";
    const fs::path site = small / "Parcelon.mdb";
    const fs::path fixture = testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb";
    const std::string room = std::to_string(fs::file_size(fixture) / 1024 + 12) + "k";  // the file and 3 pages
    int status = -1;
    const std::string said = run(
        "mkdir -p " + shellQuote(small.string()) + " && unshare -rm sh -c " +
            shellQuote("mount -t tmpfs -o size=" + room + " none " + shellQuote(small.string()) + " || exit 99; cp " +
                       shellQuote(fixture.string()) + " " + shellQuote(site.string()) + " && chmod u+w " +
                       shellQuote(site.string()) + " && md5sum <" + shellQuote(site.string()) + " >&2 && " +
                       shellQuote(CLI_TOOL) + " --yes " + shellQuote(site.string()) + "; echo $? >&2; md5sum <" +
                       shellQuote(site.string()) + " >&2") +
            " 2>&1",
        &status);
    if (status == 99)
        GTEST_SKIP() << "no file system of the test's own can be mounted here: " << said;
    const std::size_t at = said.find(site.string() + ": failed: The database '" + site.string() + "'");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string line = said.substr(at, said.find('\n', at) - at);
    EXPECT_TRUE(line.ends_with("No space left on device: make room on that disk, then run again, nothing changed")) << line;
    const std::string digest = said.substr(0, said.find('\n'));
    EXPECT_NE(said.find("\n1\n" + digest + "\n"), std::string::npos) << "the exit status, then the file's digest as before\n"
                                                                     << said;
}

// A pipe whose reader has gone: the program runs with its standard output
// on the write end of a pipe closed for reading before it starts.
struct PipeEnd {
    bool signalled = false;
    int signal = 0;
    int status = -1;
};

PipeEnd runIntoClosedPipe(const std::vector<std::string>& arguments, bool ignoreSigpipe) {
    int ends[2];
    if (::pipe(ends) != 0)
        throw std::runtime_error("pipe failed");
    ::close(ends[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        std::signal(SIGPIPE, ignoreSigpipe ? SIG_IGN : SIG_DFL);
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    PipeEnd end;
    end.signalled = WIFSIGNALED(raw);
    end.signal = end.signalled ? WTERMSIG(raw) : 0;
    end.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return end;
}

TEST(OutputToAClosedPipe, EndsByTheUsualSignalOrFailsWhereItIsIgnored) {
    testsupport::TempDir dir;
    const fs::path database = dir.path() / "Parcelon.mdb";
    run(shellQuote(JET4_TOOL) + " create-demo " + shellQuote(database.string()) + " >/dev/null");
    const std::vector<std::string> exportPanel = {JET4_TOOL, "export", database.string(), "Panel"};

    const PipeEnd quiet = runIntoClosedPipe(exportPanel, false);
    EXPECT_TRUE(quiet.signalled);
    EXPECT_EQ(quiet.signal, SIGPIPE);

    const PipeEnd refused = runIntoClosedPipe(exportPanel, true);
    EXPECT_FALSE(refused.signalled);
    EXPECT_EQ(refused.status, 1) << "a write refused with EPIPE is a failure like any other";
}

}  // namespace
