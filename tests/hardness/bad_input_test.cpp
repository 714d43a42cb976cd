// Bad input through the console front end: a damaged file for each item of
// the reader's checklist, files of other formats, a folder, and files the
// user may not read or write or that another program holds. Each gives a
// clear error and the failure exit, never a crash or a hang. Damage met
// anywhere undoes the whole install: every byte of the file as it was. A
// table the engine cannot read (not damage: a type it does not know) fails
// its step only, and its pages stay as they were.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <set>
#include <unistd.h>

#include "jet/layout/table_definition.h"
#include "jet/table/database.h"
#include "tests/hardness/cli_run.h"
#include "tests/support/file_surgeon.h"
#include "tests/support/fixtures.h"
#include "tests/support/other_formats.h"

namespace {

namespace fs = std::filesystem;
namespace td = jet::layout::tdef;
namespace col = jet::layout::column;
using testsupport::FileSurgeon;
using testsupport::shellQuote;

fs::path Fixture(const std::string& name) { return testsupport::sharedDir() / "fixtures" / name; }

const jet::TableDef& Def(FileSurgeon& s, const char* table) { return s.table(table).def(); }

jet::RowId TemplateRow(FileSurgeon& s) { return s.rowWhere("Master", "Service", u"DHL-INT"); }

constexpr std::uint32_t kFarPage = 0x00FFFFF0;

struct Damage {
    const char* name;
    const char* fixture;
    const char* table;  // the damaged table; "" for the file as a whole
    void (*apply)(FileSurgeon& s);
    bool damage = true;  // else unsupported: the other step's changes stand
};

// One damage for each item of the reader's checklist.
const Damage kDamages[] = {
    {"FileLengthNotWholePages", "parcelon/Parcelon.mdb", "", [](FileSurgeon& s) { s.bytes().resize(s.bytes().size() + 100); }},
    {"Jet3Version", "parcelon/Parcelon.mdb", "", [](FileSurgeon& s) { s.at(0, 0x14) = 0; }},
    {"WrongEncodingKey", "parcelon/Parcelon.mdb", "", [](FileSurgeon& s) { s.at(0, 0x3E) ^= 0x5A; }},
    {"PagePointerOutsideFile", "parcelon/Parcelon.mdb", "Panel",
     [](FileSurgeon& s) { s.tdefPut32(Def(s, "Panel"), td::kOwnedPages, kFarPage << 8); }},
    {"PageTypeAtHop", "parcelon/Parcelon.mdb", "Panel", [](FileSurgeon& s) { s.at(s.rows("Panel").front().page, 0) = 0x04; }},
    {"TdefLengthHuge", "parcelon/Parcelon.mdb", "Panel", [](FileSurgeon& s) { s.tdefPut32(Def(s, "Panel"), td::kLength, 0x7FFFFFFF); }},
    {"UnknownColumnType", "parcelon/Parcelon.mdb", "Panel",
     [](FileSurgeon& s) { s.tdefPut8(Def(s, "Panel"), s.columnBlock(Def(s, "Panel"), "SV1") + col::kType, 14); }, false},
    {"UsageMapUnknownType", "parcelon/Parcelon.mdb", "Panel",
     [](FileSurgeon& s) {
         const jet::RowId map = Def(s, "Panel").ownedPages;
         s.at(map.page, s.slot(map.page, map.row).start) = 2;
     }},
    {"DataPageOffsetTableOverrun", "parcelon/Parcelon.mdb", "Panel",
     [](FileSurgeon& s) { s.put16(s.rows("Panel").front().page, 12, 2000); }},
    {"RowClaimsTooManyColumns", "parcelon/Parcelon.mdb", "Panel",
     [](FileSurgeon& s) {
         const jet::RowId id = s.rows("Panel").front();
         s.put16(id.page, s.slot(id.page, id.row).start, 500);
     }},
    {"TextBreaksOffInsideCharacter", "parcelon/Parcelon.mdb", "Master",
     [](FileSurgeon& s) {
         const auto f = s.field("Master", TemplateRow(s), "DESCRIPTION").value();
         s.at(f.page, f.offset) = 'D', s.at(f.page, f.offset + 1) = 'H';  // no compression marker, odd length
     }},
    {"LongValuePointerOutsideFile", "parcelon/Parcelon.mdb", "Master",
     [](FileSurgeon& s) {
         const auto f = s.field("Master", TemplateRow(s), "LabelLayout").value();
         s.put32(f.page, f.offset + 4, kFarPage << 8);
     }},
    {"OverflowPointerOutsideFile", "parcelon/Parcelon-installed.mdb", "Panel",
     [](FileSurgeon& s) {
         for (jet::RowId id : s.rows("Panel")) {
             const auto slot = s.slot(id.page, id.row);
             if (slot.flags == 0x4000) {
                 s.put32(id.page, slot.start, kFarPage << 8);
                 return;
             }
         }
         throw std::logic_error("no moved row");
     }},
    {"CatalogIdNotATdef", "parcelon/Parcelon.mdb", "Panel",
     [](FileSurgeon& s) {
         const jet::RowId id = s.rowWhere("MSysObjects", "Name", u"Panel");
         const auto spot = s.field("MSysObjects", id, "Id").value();
         s.put32(spot.page, spot.offset, 1);
     }},
};

// The pages of a table in the undamaged file: its definition and its data pages.
std::set<std::uint32_t> PagesOf(FileSurgeon& s, const std::string& table) {
    const auto& d = s.table(table).def();
    std::set<std::uint32_t> pages(d.tdefPages.begin(), d.tdefPages.end());
    for (jet::RowId id : s.rows(table)) pages.insert(id.page);
    return pages;
}

// One line that says why (the boxes of the steps, where they ran, on
// standard error); 75 and "in use" for a file that another program holds.
void ExpectClearFailure(const hardness::CliResult& r, const std::string& what, int status = 1) {
    EXPECT_FALSE(r.crashed) << what << ": crashed (status " << r.status << ")\n" << r.err;
    EXPECT_NE(r.status, 124) << what << ": did not end";
    EXPECT_EQ(r.status, status) << what << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << what << ": not one line\n" << r.out;
    EXPECT_NE(r.out.find(status == 1 ? ": failed: " : ": in use by another program, nothing changed"), std::string::npos)
        << what << "\n" << r.out;
}

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, FailsClearlyAndChangesNothingItMustNot) {
    REQUIRE_SHARED();
    const Damage& d = GetParam();
    testsupport::TempDir dir;
    FileSurgeon surgeon(Fixture(d.fixture));
    std::set<std::uint32_t> guarded;
    if (*d.table) guarded = PagesOf(surgeon, d.table);
    d.apply(surgeon);
    const fs::path file = dir.path() / "Parcelon.mdb";
    surgeon.save(file);
    const std::string before = hardness::Bytes(file);

    const hardness::CliResult r = hardness::RunCli("--yes " + shellQuote(file.string()));
    ExpectClearFailure(r, d.name);
    EXPECT_NE(hardness::Said(r).find(file.string()), std::string::npos) << d.name << ": the error does not name the file\n" << r.err;
    EXPECT_FALSE(fs::exists(file.string() + "-journal")) << d.name;
    const std::string after = hardness::Bytes(file);
    if (guarded.empty() || d.damage) {
        EXPECT_TRUE(after == before) << d.name << ": the file changed";
        return;
    }
    ASSERT_GE(after.size(), before.size());
    for (std::uint32_t page : guarded)
        EXPECT_EQ(after.substr(page * 4096ul, 4096), before.substr(page * 4096ul, 4096))
            << d.name << ": page " << page << " of " << d.table << " changed";
}

INSTANTIATE_TEST_SUITE_P(Checklist, DamagedFile, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

// Not a Jet 4 database at all, or not a file.
TEST(BadInput, OtherFormatsAndAFolder) {
    testsupport::TempDir dir;
    // Each file of another format, with the words that say what it is.
    std::vector<std::pair<fs::path, std::string>> cases;
    for (const testsupport::OtherFormat& format : testsupport::otherFormats()) {
        const fs::path file = testsupport::writeOtherFormat(format, dir.path());
        cases.emplace_back(file, testsupport::formatRefusal(file, format.finding));
    }
    if (testsupport::haveShared()) {
        const fs::path jet3 = dir.copy(Fixture("access/testV1997.mdb"), "jet3.mdb");
        cases.emplace_back(jet3, testsupport::formatRefusal(jet3, "it is an Access 97 (Jet 3) database"));
    }
    cases.emplace_back(dir.path() / "missing.mdb", "");
    fs::create_directory(dir.path() / "folder.mdb");
    cases.emplace_back(dir.path() / "folder.mdb", "");
    for (const auto& [p, refusal] : cases) {
        const std::string before = fs::is_regular_file(p) ? hardness::Bytes(p) : "";
        const hardness::CliResult r = hardness::RunCli("--yes " + shellQuote(p.string()));
        ExpectClearFailure(r, p.filename().string());
        EXPECT_NE(hardness::Said(r).find(p.filename().string()), std::string::npos) << p << ": not named\n" << r.err;
        EXPECT_NE(r.out.find(refusal.empty() ? "" : refusal.substr(1, refusal.size() - 2) + ", nothing changed\n"),
                  std::string::npos)
            << p << ": does not say what it is\n" << r.out;
        if (fs::is_regular_file(p)) {
            EXPECT_TRUE(hardness::Bytes(p) == before) << p << " changed";
        }
        EXPECT_FALSE(fs::is_regular_file(dir.path() / "missing.mdb")) << "a missing file was created";
    }
}

// The file is held by another program: a record lock over the whole file, as
// the shipping product takes it under Wine or through a share.
TEST(BadInput, FileLockedByAnotherProgram) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path file = dir.copy(Fixture("parcelon/Parcelon.mdb"));
    const std::string before = hardness::Bytes(file);
    const int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    // A child process holds the lock, so that it is another program's.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool locked = ::fcntl(fd, F_SETLK, &lock) == 0;
        (void)!::write(ready[1], locked ? "1" : "0", 1);
        ::pause();
        ::_exit(0);
    }
    char answer = 0;
    ASSERT_EQ(::read(ready[0], &answer, 1), 1);
    ASSERT_EQ(answer, '1') << "the holder could not lock the file";
    const hardness::CliResult r = hardness::RunCli("--yes " + shellQuote(file.string()));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(fd);
    ::close(ready[0]);
    ::close(ready[1]);
    ExpectClearFailure(r, "locked file", 75);
    EXPECT_TRUE(hardness::Bytes(file) == before) << "the locked file changed";
}

// Another program holds a BSD lock (flock), which record locks do not see:
// an exclusive one keeps every program of ours out, a shared one the writers.
TEST(BadInput, FileHeldByABsdLock) {
    REQUIRE_SHARED();
    int found = 1;
    testsupport::run("command -v flock >/dev/null", &found);
    if (found != 0) GTEST_SKIP() << "no flock command (util-linux)";
    struct Run {
        const char* name;
        std::string command;  // the file's path is appended
        bool writes;
        int refused;  // the exit status of a refusal
    };
    const std::vector<Run> runs = {
        {"install", testsupport::shellQuote(CLI_TOOL) + " --yes ", true, 75},
        {"install check", testsupport::shellQuote(CLI_TOOL) + " --check ", false, 4},
        {"jet4 check", testsupport::shellQuote(JET4_TOOL) + " check ", false, 1},
    };
    for (const char* mode : {"-x", "-s"}) {
        testsupport::TempDir dir;
        const fs::path file = dir.copy(Fixture("parcelon/Parcelon.mdb"));
        const fs::path held = dir.path() / "held";
        const std::string before = hardness::Bytes(file);
        // One process holds the lock on its descriptor 9 (flock locks it and
        // leaves), says so, and waits to be stopped.
        const std::string holder = "sh -c 'exec 9<\"$0\" && flock " + std::string(mode) +
                                   " 9 && touch \"$1\" && exec sleep 60' " + shellQuote(file.string()) + " " +
                                   shellQuote(held.string()) + " >/dev/null 2>&1 & echo $!";
        const pid_t pid = std::stoi(testsupport::run(holder));
        for (int i = 0; i < 500 && !fs::exists(held); ++i) ::usleep(10000);
        ASSERT_TRUE(fs::exists(held)) << "the holder did not take its lock";
        for (const Run& run : runs) {
            int status = 0;
            const std::string out =
                testsupport::run("timeout -s KILL 60 " + run.command + shellQuote(file.string()) + " </dev/null 2>&1", &status);
            const bool refused = std::string(mode) == "-x" || run.writes;
            if (refused) {
                EXPECT_EQ(status, run.refused) << mode << " " << run.name << "\n" << out;
                EXPECT_NE(out.find("in use"), std::string::npos) << mode << " " << run.name << "\n" << out;
            } else {
                EXPECT_EQ(out.find("in use"), std::string::npos) << mode << " " << run.name << "\n" << out;
            }
        }
        ::kill(pid, SIGKILL);
        EXPECT_TRUE(hardness::Bytes(file) == before) << mode << ": the held file changed";
    }
}

// Where BSD locks are record locks in disguise (NFS, SMB; here a preload
// library makes them so on any file system), our own two locks must not
// refuse each other, and another program's BSD lock still keeps us out.
TEST(BadInput, BsdLocksThatAreRecordLocks) {
    REQUIRE_SHARED();
    const std::string preload = "env LD_PRELOAD=" + shellQuote(FLOCK_AS_RECORD_LOCK) +
                                " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0";
    testsupport::TempDir dir;
    const fs::path file = dir.copy(Fixture("parcelon/Parcelon.mdb"));
    const hardness::CliResult installed = hardness::RunCli("--yes " + shellQuote(file.string()), preload);
    EXPECT_EQ(installed.status, 0) << installed.out << installed.err;

    const fs::path other = dir.copy(Fixture("parcelon/Parcelon.mdb"), "other.mdb");
    const fs::path held = dir.path() / "held";
    const std::string before = hardness::Bytes(other);
    // The holder's lock is exclusive: its descriptor is open for writing too.
    const std::string holder = preload + " sh -c 'exec 9<>\"$0\" && flock -x 9 && touch \"$1\" && exec sleep 60' " +
                               shellQuote(other.string()) + " " + shellQuote(held.string()) + " >/dev/null 2>&1 & echo $!";
    const pid_t pid = std::stoi(testsupport::run(holder));
    for (int i = 0; i < 500 && !fs::exists(held); ++i) ::usleep(10000);
    ASSERT_TRUE(fs::exists(held)) << "the holder did not take its lock";
    const hardness::CliResult refused = hardness::RunCli("--yes " + shellQuote(other.string()), preload);
    ::kill(pid, SIGKILL);
    ExpectClearFailure(refused, "held by a disguised BSD lock", 75);
    EXPECT_TRUE(hardness::Bytes(other) == before) << "the held file changed";
}

// As a user without rights to the file: root reads and writes anything, so
// when run as root the front end runs as 'nobody'.
TEST(BadInput, UnreadableAndReadOnlyFiles) {
    REQUIRE_SHARED();
    std::string prefix;
    if (::geteuid() == 0) {
        int status = 1;
        testsupport::run("command -v setpriv >/dev/null && id nobody >/dev/null 2>&1", &status);
        if (status != 0) GTEST_SKIP() << "running as root without setpriv or a 'nobody' user: cannot drop rights";
        prefix = "setpriv --reuid=nobody --regid=nogroup --clear-groups";
    }
    testsupport::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);  // the unprivileged user may enter and make files
    struct Case {
        const char* name;
        fs::perms perms;
    };
    for (const Case& c : {Case{"unreadable", fs::perms::none}, Case{"read-only", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}}) {
        const fs::path file = dir.copy(Fixture("parcelon/Parcelon.mdb"), std::string(c.name) + ".mdb");
        fs::permissions(file, c.perms);
        const std::string before = [&] {
            fs::permissions(file, fs::perms::owner_read, fs::perm_options::add);
            std::string b = hardness::Bytes(file);
            fs::permissions(file, c.perms);
            return b;
        }();
        const hardness::CliResult r = hardness::RunCli("--yes " + shellQuote(file.string()), prefix);
        ExpectClearFailure(r, c.name);
        EXPECT_NE(hardness::Said(r).find(file.filename().string()), std::string::npos) << c.name << ": not named\n" << r.err;
        fs::permissions(file, fs::perms::owner_all);
        EXPECT_TRUE(hardness::Bytes(file) == before) << c.name << ": the file changed";
    }
}

}  // namespace
