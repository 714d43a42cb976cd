// Where the journal of a database is, who may read it, and the way out of a
// refused one: the journal lies beside the file that the path finally names,
// so that a change cut off through one name is found through any other; a
// file with a second hard link is not written; the journal takes the
// database's permission bits and group; a journal this user cannot read
// stops every open; a refused journal stops the install and the check of
// the console, names the way out, and `jet4 journal` tells what it holds and
// sets it aside or applies it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "jet/base/error.h"
#include "jet/pager/journal_format.h"
#include "jet/table/database.h"
#include "jet/table/journal_repair.h"
#include "tests/hardness/cli_run.h"
#include "tests/hardness/cut_install.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet_builder.h"

namespace {

namespace fs = std::filesystem;
using hardness::Bytes;
using hardness::Count;
using hardness::JournalOf;
using testsupport::shellQuote;


// The status starts at -1, so a run that sets none cannot pass for a success.
struct Jet4Run {
    int status = -1;
    std::string out, err;
};

// jet4 with `arguments`, as `prefix` says (e.g. as another user).
Jet4Run Jet4(const std::string& arguments, const std::string& prefix = {}) {
    // Stdout comes back from the run itself, while stderr goes through a file in a folder of its
    // own, so the two can be checked apart. The shell opens that file before the prefix changes
    // the user, so the other user needs no right to write there.
    testsupport::TempDir dir;
    const fs::path err = dir.path() / "err";
    Jet4Run r;
    r.out = testsupport::run(prefix + " " + shellQuote(JET4_TOOL) + " " + arguments + " 2>" + shellQuote(err.string()),
                             &r.status);
    r.err = Bytes(err);
    return r;
}

// A prefix that runs a command as a user who is not the owner of the
// files the tests make (root reads anything); empty when the tests do not run as root.
std::optional<std::string> AnotherUser() {
    // There are three answers: an empty prefix when the tests already run as a plain user, nothing
    // when root lacks the tool or the account, and otherwise the command that drops root's rights.
    // A caller that needs two different users must turn away the empty prefix as well as the
    // missing one.
    if (::geteuid() != 0) return std::string();
    int status = 1;
    testsupport::run("command -v setpriv >/dev/null && id nobody >/dev/null 2>&1", &status);
    if (status != 0) return std::nullopt;
    return std::string("setpriv --reuid=nobody --regid=nogroup --clear-groups");
}

// The journal of a cut-off install in the scheme of its name's own folder:
// whichever name was used, a writer through the other rolls it back.
struct Names {
    // The name is printed by PrintTo and added to the failure messages, so a failing case can be
    // told from the others.
    const char* name;
    // Makes the file in `dir`; returns the name the install is cut through
    // and the name the next open uses. `realFile` is the file itself.
    std::function<std::pair<fs::path, fs::path>(const fs::path& dir, const fs::path& realFile)> spell;
    bool needsContentIdentity;  // the pair moved to another file: identity by what the file holds
};

// GoogleTest finds this overload by the argument's type and shows the case's name where it would
// otherwise print the bytes of the struct.
void PrintTo(const Names& c, std::ostream* out) { *out << c.name; }

class AnotherName : public ::testing::TestWithParam<Names> {};

// Cuts an install through one spelling of the path and opens the file through the other, first as
// a reader and then as a writer. The order matters: the reader must leave the journal in place for
// the writer to roll back, and the writer removes it.
TEST_P(AnotherName, TheJournalIsFoundBesideTheFileAndRolledBack) {
    REQUIRE_SHARED();
    const Names& c = GetParam();
    if (c.needsContentIdentity && jet::journal::kVersion < 4)
        GTEST_SKIP() << "needs a journal tied to its database by content (format version 4), not by device and inode";
    testsupport::TempDir dir;
    // The folder has to be there before the copy, whose name leads into it.
    fs::create_directories(dir.path() / "real");
    const fs::path realFile = dir.copy(hardness::StandardParcelon(), "real/Parcelon.mdb");
    const std::string before = Bytes(realFile);
    // The spelling is made after the real file, so that its links have something to point to.
    const auto [cutThrough, openedBy] = c.spell(dir.path(), realFile);
    ASSERT_TRUE(hardness::CutInstallHalfWay(cutThrough, realFile)) << c.name;
    // Never beside the other name's folder or under the other name.
    for (const fs::path& other : {cutThrough, openedBy}) {
        // A spelling may lead to the real folder and end in the real name, and then JournalOf
        // gives the true journal, which must exist. For example, sub/../real/./Parcelon.mdb has a
        // parent equivalent to real and the same file name, so it is passed over; links/link.mdb
        // has another parent, so a journal beside it is a failure.
        const bool besideTheFile =
            fs::equivalent(other.parent_path(), realFile.parent_path()) && other.filename() == realFile.filename();
        if (!besideTheFile) {
            EXPECT_FALSE(fs::exists(JournalOf(other))) << c.name << ": a journal beside " << other;
        }
    }
    // The notice names the journal by the resolved path, so the expected text is built from the
    // canonical form and not from the spelling that was opened.
    const fs::path moved = fs::exists(openedBy) ? fs::canonical(openedBy) : openedBy;
    // A reader through the other name reads the file as it was.
    {
        // The reader lives in a block of its own so that it is closed before a writer opens the
        // same file.
        auto reader = jet::Database::open(openedBy);
        EXPECT_NE(reader->openNotice().find("is read as it was before an interrupted change"), std::string::npos)
            << c.name << ": " << reader->openNotice();
        EXPECT_NE(reader->openNotice().find("'" + JournalOf(moved).string() + "'"), std::string::npos)
            << c.name << ": the notice does not name the journal where it is: " << reader->openNotice();
    }
    std::string notice;
    {
        // The notice is copied out and the database closed at the end of the block, so the bytes
        // compared below are those the writer left behind.
        auto writer = jet::Database::open(openedBy, {jet::OpenMode::Write});
        notice = writer->openNotice();
    }
    EXPECT_NE(notice.find("was undone"), std::string::npos) << c.name << ": " << notice;
    // The comparison covers the length as well as the contents, so a file left longer by the cut
    // install would fail here too.
    EXPECT_TRUE(Bytes(moved) == before) << c.name << ": not rolled back to the bytes of before";
    EXPECT_FALSE(fs::exists(JournalOf(moved))) << c.name;
    EXPECT_JET4_CHECK_OK(moved);
}

// Each function returns the name to cut through first and the name to open second. The first two
// cases use the same link in both directions, since resolving the path has to work for the process
// that makes the journal and for the one that looks for it.
INSTANTIATE_TEST_SUITE_P(
    Names, AnotherName,
    ::testing::Values(
        Names{"a symbolic link in another folder, then the real path",
              [](const fs::path& dir, const fs::path& real) {
                  fs::create_directories(dir / "links");
                  // The link differs from the file in both folder and name, so a journal named
                  // after the link would lie at links/link.mdb-journal and be caught.
                  fs::create_symlink(real, dir / "links" / "link.mdb");
                  return std::pair{dir / "links" / "link.mdb", real};
              },
              false},
        Names{"the real path, then a symbolic link in another folder",
              [](const fs::path& dir, const fs::path& real) {
                  fs::create_directories(dir / "links");
                  fs::create_symlink(real, dir / "links" / "link.mdb");
                  return std::pair{real, dir / "links" / "link.mdb"};
              },
              false},
        Names{"a '..' spelling, then the plain one",
              [](const fs::path& dir, const fs::path& real) {
                  // The folder sub must exist although the path leaves it at once: the system
                  // walks through each part of a path, and a missing one before the '..' makes the
                  // open fail.
                  fs::create_directories(dir / "sub");
                  return std::pair{dir / "sub" / ".." / "real" / "." / "Parcelon.mdb", real};
              },
              false},
        Names{"a symbolic link to the folder, then a '..' spelling",
              [](const fs::path& dir, const fs::path&) {
                  // Here the folder is the link and the file name is unchanged, so both spellings
                  // reach the same directory entry.
                  fs::create_directory_symlink(dir / "real", dir / "folder-link");
                  fs::create_directories(dir / "sub");
                  return std::pair{dir / "folder-link" / "Parcelon.mdb", dir / "sub" / ".." / "real" / "Parcelon.mdb"};
              },
              false}));

// The pair moved or copied after the cut: the journal travels with its file.
struct Moves {
    const char* name;
    // The placeholders are replaced as text before the shell sees the command, so they are not
    // shell variables. In $A-journal the quoted path and the plain suffix stand side by side, and
    // the shell joins them into one word.
    const char* command;  // with $A the file, $B its new name
    // True where the command gives the file a new inode, so that a journal tied to device and
    // inode would no longer match.
    bool needsContentIdentity;
};

void PrintTo(const Moves& c, std::ostream* out) { *out << c.name; }

class MovedPair : public ::testing::TestWithParam<Moves> {};

// The undoing and the new install happen in one run of the console program, so the result is
// compared with a clean install of the same fixture and not with the bytes of before.
TEST_P(MovedPair, IsRolledBackUnderItsNewName) {
    REQUIRE_SHARED();
    const Moves& c = GetParam();
    if (c.needsContentIdentity && jet::journal::kVersion < 4)
        GTEST_SKIP() << "needs a journal tied to its database by content (format version 4), not by device and inode";
    testsupport::TempDir dir;
    const fs::path file = dir.copy(hardness::StandardParcelon(), "Parcelon.mdb");
    const std::string before = Bytes(file);
    ASSERT_TRUE(hardness::CutInstallHalfWay(file, file));
    fs::create_directories(dir.path() / "elsewhere");
    const fs::path moved = dir.path() / "elsewhere" / "Moved.mdb";
    int status = -1;
    std::string command = c.command;
    // The quoted path takes the place of the two characters of the placeholder, and the search is
    // repeated until none is left, since both names occur twice in a command.
    for (const auto& [from, to] : {std::pair{std::string("$A"), file.string()}, {std::string("$B"), moved.string()}})
        for (std::size_t at; (at = command.find(from)) != std::string::npos;) command.replace(at, 2, shellQuote(to));
    testsupport::run(command, &status);
    ASSERT_EQ(status, 0) << command;
    const hardness::CliResult cli = hardness::RunCli("--yes " + shellQuote(moved.string()));
    EXPECT_EQ(cli.status, 0) << c.name << "\n" << cli.err;
    EXPECT_NE(cli.err.find("was undone"), std::string::npos) << c.name << "\n" << cli.err;
    EXPECT_FALSE(fs::exists(JournalOf(moved)));
    // The clean copy gets the same install without an interruption. Equal bytes then show that the
    // rollback left no trace for the second install to build on.
    const fs::path clean = dir.copy(hardness::StandardParcelon(), "clean.mdb");
    ASSERT_EQ(hardness::RunCli("--yes " + shellQuote(clean.string())).status, 0);
    EXPECT_TRUE(Bytes(moved) == Bytes(clean)) << c.name << ": not the bytes of an uninterrupted install";
    (void)before;
}

// A rename within one temporary folder keeps the inode, so that case holds for either way of tying
// the journal to its file. A copy has an inode of its own and needs the tie by content.
INSTANTIATE_TEST_SUITE_P(Moves, MovedPair,
                         ::testing::Values(Moves{"renamed together", "mv $A $B && mv $A-journal $B-journal", false},
                                           Moves{"copied together with cp -a", "cp -a $A $B && cp -a $A-journal $B-journal",
                                                 true}));

// A symbolic link can be resolved to the one name it points to, but two hard links are equal
// names, possibly in different folders. A journal beside one of them would not be found through
// the other, so the file is refused for writing before anything changes, while reading goes on as
// usual.
TEST(HardLinks, AFileWithTwoNamesIsReadButNotWritten) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path file = dir.copy(hardness::StandardParcelon(), "Parcelon.mdb");
    fs::create_directories(dir.path() / "other");
    fs::create_hard_link(file, dir.path() / "other" / "Second.mdb");
    const std::string before = Bytes(file);
    try {
        jet::Database::open(file, {jet::OpenMode::Write});
        ADD_FAILURE() << "a file with two names was opened for writing";
    } catch (const jet::Error& e) {
        // Unsupported and not Damaged: the contents are sound, and it is the second name that
        // stands in the way.
        EXPECT_EQ(e.kind(), jet::ErrorKind::Unsupported);
        EXPECT_NE(std::string(e.what()).find("2 names (hard links)"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("its journal"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(jet::Database::open(file)->tableNames().empty());
    const hardness::CliResult install = hardness::RunCli("--yes " + shellQuote(file.string()));
    EXPECT_EQ(install.status, 1) << install.err;
    EXPECT_NE(hardness::Said(install).find("hard links"), std::string::npos) << install.err;
    const hardness::CliResult check = hardness::RunCli("--check " + shellQuote(file.string()));
    EXPECT_EQ(check.status, 1) << check.err;  // read as usual: the service is absent
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // output begins with the text.
    EXPECT_EQ(check.out.rfind(file.string() + ": Master: absent, Panel: absent;", 0), 0u) << check.out;
    EXPECT_TRUE(Bytes(file) == before);
    EXPECT_JET4_CHECK_OK(file);
    // With one name again it is written as usual.
    fs::remove(dir.path() / "other" / "Second.mdb");
    // Success here shows that the refusal followed the number of names at the time of the open and
    // left no mark on the file.
    EXPECT_EQ(hardness::RunCli("--yes " + shellQuote(file.string())).status, 0);
}

TEST(JournalAccess, TheJournalTakesTheDatabasesPermissionBitsAndGroup) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path file = dir.copy(hardness::StandardParcelon(), "Parcelon.mdb");
    // An unprivileged owner may give a file just to a group of his own, so a plain user keeps the
    // current group. Root can choose one that differs from its own, and there the check of the
    // group tells a copied group from the one a new file gets by default.
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();  // nogroup, where root may give it
    // An owner of -1 tells chown to leave the owner as it is and change the group.
    ASSERT_EQ(::chown(file.c_str(), static_cast<uid_t>(-1), group), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
    // Under this umask a file created with mode 0664 ends up as 0600, so the bits expected below
    // can come about only if the journal's mode is set apart from its creation. The mask belongs
    // to the whole process and is put back before the assertion, which may leave the function at
    // once.
    const mode_t umask = ::umask(077);  // what made the journal unreadable to others
    const bool cut = hardness::CutInstallHalfWay(file, file);
    ::umask(umask);
    ASSERT_TRUE(cut);
    struct stat st {};
    ASSERT_EQ(::stat(JournalOf(file).c_str(), &st), 0);
    // The mask strips the file type that st_mode also carries and leaves the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(st.st_gid, group);
}

TEST(JournalAccess, AnotherUserWhoMayWriteTheDatabaseRollsTheJournalBack) {
    REQUIRE_SHARED();
    // An empty prefix is good enough here: without root the same user does the second run, and the
    // rollback is still checked. The test is skipped only when root has no way to become someone
    // else.
    const std::optional<std::string> other = AnotherUser();
    if (!other) GTEST_SKIP() << "running as root without setpriv or a 'nobody' user";
    testsupport::TempDir dir;
    // Removing the journal is a change to the folder and not to the journal, so it takes write
    // permission here. Plain 0777 has no sticky bit, which would keep the other user from deleting
    // a file he does not own.
    fs::permissions(dir.path(), fs::perms::all);  // the other user may make and remove names here
    const fs::path file = dir.copy(hardness::StandardParcelon(), "Parcelon.mdb");
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    // Had the journal followed this umask and not the database's 0666, the other user could not
    // read it and the install below would stop.
    const mode_t umask = ::umask(077);
    const bool cut = hardness::CutInstallHalfWay(file, file);
    ::umask(umask);
    ASSERT_TRUE(cut);
    const hardness::CliResult cli = hardness::RunCli("--yes " + shellQuote(file.string()), *other);
    EXPECT_EQ(cli.status, 0) << cli.err;
    EXPECT_NE(cli.err.find("was undone"), std::string::npos) << cli.err;
    EXPECT_FALSE(fs::exists(JournalOf(file)));
    EXPECT_JET4_CHECK_OK(file);
}

TEST(JournalAccess, AJournalThisUserCannotReadStopsReadersAndWriters) {
    REQUIRE_SHARED();
    const std::optional<std::string> other = AnotherUser();
    // The empty prefix is turned away too, since the same user owns the journal and could read it
    // in spite of its mode being 0600.
    if (!other || other->empty()) GTEST_SKIP() << "needs root to make a journal that another user cannot read";
    testsupport::TempDir dir;
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path file = dir.copy(hardness::StandardParcelon(), "Parcelon.mdb");
    ASSERT_TRUE(hardness::CutInstallHalfWay(file, file));
    // The database is opened to everyone and the journal closed, in that order after the cut, so
    // that the journal's mode is the one obstacle left. The journal has no mode to change before
    // the cut has made it.
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(JournalOf(file).c_str(), 0600), 0);  // as a journal made under umask 077 once was
    const std::string bytes = Bytes(file);
    const std::string journalNamed = "the journal '" + JournalOf(file).string() + "'";
    const hardness::CliResult install = hardness::RunCli("--yes " + shellQuote(file.string()), *other);
    EXPECT_EQ(install.status, 1) << install.err;
    EXPECT_NE(hardness::Said(install).find(journalNamed), std::string::npos) << install.err;
    // Both output streams are counted together, so a message repeated by a second layer of the
    // program would show up as 2.
    EXPECT_EQ(Count(hardness::Said(install), "cannot be read"), 1u) << install.out << install.err;
    const hardness::CliResult check = hardness::RunCli("--check " + shellQuote(file.string()), *other);
    // Status 4 stands apart from the 1 that the check gives for an absent service: without the
    // journal the program cannot tell which state the file is in.
    EXPECT_EQ(check.status, 4) << check.out << check.err;
    EXPECT_EQ(Count(hardness::Said(check), "cannot be read"), 1u) << check.out << check.err;
    // Even a reader has to fail here. The file is half changed, and the pages that would complete
    // the picture are in the journal it cannot open, so rows from it would be wrong without any
    // sign of it.
    const Jet4Run reader = Jet4("export " + shellQuote(file.string()) + " Panel", *other);
    EXPECT_EQ(reader.status, 1) << reader.err;
    EXPECT_EQ(Count(reader.out + reader.err, "cannot be read"), 1u) << reader.err;
    const Jet4Run checked = Jet4("check " + shellQuote(file.string()), *other);
    EXPECT_EQ(Count(checked.out + checked.err, "cannot be read"), 1u) << checked.out << checked.err;
    EXPECT_NE(reader.err.find(journalNamed), std::string::npos) << reader.err;
    EXPECT_EQ(reader.out, "") << "the half state was read";
    EXPECT_TRUE(Bytes(file) == bytes);
    EXPECT_TRUE(fs::exists(JournalOf(file)));
}

// A journal that must not be applied: a page the install journaled was
// changed by another program after the cut.
class RefusedJournal : public ::testing::Test {
protected:
    // Brings the file from whole to cut to refused, and asserts the state after each step. A fatal
    // failure here keeps the test bodies from running on a journal that is not refused.
    void SetUp() override {
        REQUIRE_SHARED();
        file_ = dir_.copy(hardness::StandardParcelon(), "Parcelon.mdb");
        before_ = Bytes(file_);
        ASSERT_TRUE(hardness::CutInstallHalfWay(file_, file_));
        const jet::JournalSurvey survey = jet::surveyJournal(file_);
        ASSERT_EQ(survey.finding, jet::JournalFinding::Hot);
        ASSERT_FALSE(survey.pages.empty());
        // The page is taken from the survey because it must be one the journal holds an original
        // of; the check for an empty list comes first, since back needs an element.
        changed_ = survey.pages.back().first;
        ChangeThePage(file_);
        refused_ = Bytes(file_);
        ASSERT_EQ(jet::surveyJournal(file_).finding, jet::JournalFinding::Refused);
    }

    // What another program did to the file after the cut.
    void ChangeThePage(const fs::path& file) const {
        // Opening for both reading and writing keeps the contents; a file stream opened for output
        // alone would cut the file to nothing.
        std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
        // The offset is widened to 64 bits before it is multiplied. For page 5 it is 5 * 4096 +
        // 4000 = 24480, and the 26 characters end at byte 4026 of the page, so the next page is
        // untouched.
        out.seekp(static_cast<std::streamoff>(std::uint64_t{changed_} * 4096 + 4000));
        out << "changed by another program";
    }
    std::string Quoted() const { return shellQuote(file_.string()); }
    std::string Why() const { return "page " + std::to_string(changed_) + " was changed by another program since"; }
    // The opening quote after each command keeps the plain form apart from the other two: a text
    // that offers just --set-aside and --apply would not match "jet4 journal '".
    void ExpectTheWayOut(const std::string& text) const {
        EXPECT_NE(text.find("journal '" + JournalOf(file_).string() + "' was not applied"), std::string::npos) << text;
        EXPECT_NE(text.find(Why()), std::string::npos) << text;
        for (const std::string command : {"jet4 journal '", "jet4 journal --set-aside '", "jet4 journal --apply '"})
            EXPECT_NE(text.find(command + file_.string() + "'"), std::string::npos) << command << "\n" << text;
    }
    // Matches by the start of the name, because the tool adds an ending of its own choice after
    // it.
    std::vector<fs::path> SetAside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            if (entry.path().filename().string().rfind("Parcelon.mdb-journal-set-aside-", 0) == 0)
                found.push_back(entry.path());
        return found;
    }

    testsupport::TempDir dir_;
    fs::path file_;
    // The bytes before the install, and those after both the cut and the other program's change; a
    // command that acts must reach the first, and one that refuses must keep the second.
    std::string before_, refused_;
    std::uint32_t changed_ = 0;
};

TEST_F(RefusedJournal, TheInstallFailsTheCheckCannotCheckJet4ReadersWarnOnce) {
    // The commands run one after another on the same pair without a reset, which works because
    // none of them may change it; the last comparison of the test confirms that for the whole
    // series.
    const hardness::CliResult install = hardness::RunCli("--yes " + Quoted());
    EXPECT_EQ(install.status, 1) << install.out << install.err;
    EXPECT_TRUE(hardness::IsFailureLine(install.out, file_)) << install.out;
    ExpectTheWayOut(hardness::Said(install));
    EXPECT_EQ(Count(hardness::Said(install), "was not applied"), 1u) << install.out << install.err;
    const hardness::CliResult check = hardness::RunCli("--check " + Quoted());
    EXPECT_EQ(check.status, 4) << check.out << check.err;
    ExpectTheWayOut(hardness::Said(check));
    EXPECT_EQ(Count(hardness::Said(check), "was not applied"), 1u) << check.out << check.err;
    const Jet4Run checked = Jet4("check " + Quoted());
    EXPECT_EQ(Count(checked.out + checked.err, "was not applied"), 1u) << checked.out << checked.err;
    const Jet4Run exported = Jet4("export " + Quoted() + " Panel");
    // The export succeeds where the install and the check do not: it gives out the rows as they
    // stand and leaves the warning on stderr, apart from the data.
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(Count(exported.err, "was not applied"), 1u) << exported.err;
    EXPECT_NE(exported.err.find("read as it stands"), std::string::npos) << exported.err;
    ExpectTheWayOut(exported.err);
    const Jet4Run schema = Jet4("schema " + Quoted());
    EXPECT_EQ(Count(schema.err, "was not applied"), 1u) << schema.err;
    EXPECT_TRUE(Bytes(file_) == refused_);
}

TEST_F(RefusedJournal, AnInstallWithNothingToDoFailsBesideIt) {
    // A complete install under it, as the shipping product or a second copy
    // may leave, then the same page changed by another program.
    const fs::path complete = dir_.copy(hardness::StandardParcelon(), "complete.mdb");
    // This install has to come before the journal is copied in, because beside a refused journal
    // it would fail.
    ASSERT_EQ(hardness::RunCli("--yes " + shellQuote(complete.string())).status, 0);
    fs::copy_file(JournalOf(file_), JournalOf(complete));
    ChangeThePage(complete);
    ASSERT_EQ(jet::surveyJournal(complete).finding, jet::JournalFinding::Refused);
    const hardness::CliResult install = hardness::RunCli("--yes " + shellQuote(complete.string()));
    // The rows are already complete, so a program that looked at them alone would report success
    // and hide the journal from the user.
    EXPECT_EQ(install.status, 1) << install.out << install.err;
    EXPECT_NE(hardness::Said(install).find("jet4 journal --set-aside"), std::string::npos) << install.err;
    EXPECT_EQ(hardness::RunCli("--check " + shellQuote(complete.string())).status, 4);
}

TEST_F(RefusedJournal, Jet4JournalTellsWhatItHolds) {
    const Jet4Run report = Jet4("journal " + Quoted());
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("journal: '" + JournalOf(file_).string() + "'\n"), std::string::npos) << report.out;
    EXPECT_NE(report.out.find("length: " + std::to_string(fs::file_size(JournalOf(file_))) + " bytes\n"),
              std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find("database length: " + std::to_string(before_.size()) + " bytes before the change"),
              std::string::npos)
        << report.out;
    // One page and its number: the change made in SetUp touched a single page, and the others the
    // journal covers hold either their original or what the install wrote.
    EXPECT_NE(report.out.find("holding something else: 1 (" + std::to_string(changed_) + ")"), std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find("It is refused: " + Why()), std::string::npos) << report.out;
    EXPECT_NE(report.out.find("jet4 journal --set-aside"), std::string::npos) << report.out;
    EXPECT_TRUE(Bytes(file_) == refused_);
}

TEST_F(RefusedJournal, SetAsideRenamesItAndTheDatabaseIsUsedAsItStands) {
    const Jet4Run done = Jet4("journal --set-aside " + Quoted());
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_FALSE(fs::exists(JournalOf(file_)));
    const std::vector<fs::path> aside = SetAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(done.out.find(aside[0].string()), std::string::npos) << done.out;
    EXPECT_TRUE(Bytes(file_) == refused_) << "setting aside changed the database";
    // With the journal under another name a writer finds nothing to roll back, so it opens and has
    // no notice to give, although the file still holds the half-finished install.
    auto writer = jet::Database::open(file_, {jet::OpenMode::Write});
    EXPECT_EQ(writer->openNotice(), "");
}

TEST_F(RefusedJournal, ApplyCopiesTheDatabaseThenRestoresEveryOriginal) {
    const Jet4Run done = Jet4("journal --apply " + Quoted());
    EXPECT_EQ(done.status, 0) << done.err;
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(dir_.path()))
        if (entry.path().filename().string().rfind("Parcelon-before-journal-", 0) == 0) copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u) << done.out;
    // The ending stays last in the copy's name, after the added part, so the copy can be opened
    // like any other database.
    EXPECT_EQ(copies[0].extension(), ".mdb");
    EXPECT_NE(done.out.find(copies[0].string()), std::string::npos) << done.out;
    EXPECT_TRUE(Bytes(copies[0]) == refused_) << "the copy is not the database as it stood";
    // The original of the changed page replaces the other program's text as well, so the file
    // matches the bytes of before even there. That text survives in the copy checked above.
    EXPECT_TRUE(Bytes(file_) == before_) << "not every original was restored";
    EXPECT_FALSE(fs::exists(JournalOf(file_)));
    EXPECT_JET4_CHECK_OK(file_);
    // An independent reader sees the file as it was before the install.
    int status = -1;
    // The rows are read by mdb-export, which shares no code with the engine under test, and the
    // line count is compared with that of the untouched fixture.
    const std::string rows = testsupport::run("mdb-export " + Quoted() + " Master | wc -l", &status);
    const std::string rowsBefore = testsupport::run("mdb-export " + shellQuote(hardness::StandardParcelon().string()) +
                                                    " Master | wc -l");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rows, rowsBefore);
}

// What neither command acts on: each leaves every byte and the journal as they were.
TEST_F(RefusedJournal, NeitherActsOnAnotherDatabasesHotOrNoJournal) {
    // The file is made by a function called inside the loop, so a case's files appear when its
    // turn comes; the text is what both commands must say when they decline.
    struct Case {
        const char* name;
        std::function<fs::path()> make;
        const char* said;
    };
    const Case cases[] = {
        {"another database's journal",
         [&] {
             const fs::path other = dir_.copy(testsupport::sharedDir() / "fixtures" / "access" / "emptyJet4.mdb", "other.mdb");
             // The journal is sound in itself and is beside the wrong database, so the reason for
             // declining is the mismatch and not damage.
             fs::copy_file(JournalOf(file_), JournalOf(other));
             return other;
         },
         "is another database's"},
        {"a hot journal",
         [&] {
             const fs::path hot = dir_.copy(hardness::StandardParcelon(), "hot.mdb");
             EXPECT_TRUE(hardness::CutInstallHalfWay(hot, hot));
             return hot;
         },
         "rolls it back"},
        {"no journal", [&] { return dir_.copy(hardness::StandardParcelon(), "none.mdb"); }, "there is no journal"},
        {"a journal without a header",
         [&] {
             const fs::path empty = dir_.copy(hardness::StandardParcelon(), "empty.mdb");
             // The file exists and is not empty, but its 300 zero bytes are no header, so it
             // counts as holding no change.
             std::ofstream(JournalOf(empty), std::ios::binary) << std::string(300, '\0');
             return empty;
         },
         "holds no change"},
    };
    for (const Case& c : cases) {
        const fs::path file = c.make();
        const std::string bytes = Bytes(file);
        // An empty text stands for a missing journal here and in the comparison below, so a
        // journal that a command created with contents would be noticed too.
        const std::string journal = fs::exists(JournalOf(file)) ? Bytes(JournalOf(file)) : "";
        for (const char* command : {"--set-aside", "--apply"}) {
            const Jet4Run r = Jet4(std::string("journal ") + command + " " + shellQuote(file.string()));
            EXPECT_EQ(r.status, 1) << c.name << " " << command << "\n" << r.out;
            EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << " " << command << "\n" << r.err;
            EXPECT_TRUE(Bytes(file) == bytes) << c.name << " " << command;
            EXPECT_EQ(fs::exists(JournalOf(file)) ? Bytes(JournalOf(file)) : "", journal) << c.name << " " << command;
        }
        // The plain report succeeds in every one of these cases: telling what is there is no
        // refusal, even when the answer is that there is nothing.
        const Jet4Run report = Jet4("journal " + shellQuote(file.string()));
        EXPECT_EQ(report.status, 0) << c.name << "\n" << report.err;
    }
    // Nine names are expected: the fixture's file and three of the cases have a journal beside
    // them, which makes 4 * 2, and none.mdb adds 1. The stderr files of the Jet4 runs are in
    // folders of their own and do not count.
    const std::size_t files = static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_.path()), {}));
    EXPECT_EQ(files, 2u + 2u + 1u + 2u + 2u) << "a command left a copy or a set-aside journal behind";
}

TEST(Jet4Journal, TellsAHotJournalNoneAndOneWithoutAHeader) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path file = dir.copy(hardness::StandardParcelon(), "Parcelon.mdb");
    EXPECT_NE(Jet4("journal " + shellQuote(file.string())).out.find("No journal is beside"), std::string::npos);
    std::ofstream(JournalOf(file), std::ios::binary) << std::string(300, '\0');
    EXPECT_NE(Jet4("journal " + shellQuote(file.string())).out.find("It holds no change"), std::string::npos);
    // The empty journal is taken away so that the cut install starts from a file with nothing
    // beside it.
    fs::remove(JournalOf(file));
    ASSERT_TRUE(hardness::CutInstallHalfWay(file, file));
    const std::string bytes = Bytes(file);
    const Jet4Run hot = Jet4("journal " + shellQuote(file.string()));
    EXPECT_EQ(hot.status, 0) << hot.err;
    EXPECT_NE(hot.out.find("It is an interrupted change of this database"), std::string::npos) << hot.out;
    // After a plain interruption a journaled page holds its original or what the change wrote, so
    // none is left over. The line break in the expected text keeps a longer answer, such as one
    // with page numbers, from matching.
    EXPECT_NE(hot.out.find("holding something else: 0\n"), std::string::npos) << hot.out;
    EXPECT_TRUE(Bytes(file) == bytes) << "telling changed the database";
    EXPECT_TRUE(fs::exists(JournalOf(file)));
}

}  // namespace

namespace {

// A real kill of the console program part way, through a symbolic link in
// another folder: the journal is beside the real file, and the install
// through the real path undoes the change, then ends as an uninterrupted one.
TEST(KilledThroughALink, TheInstallThroughTheRealPathUndoesItAndCompletes) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path file = hardness::GeneratedParcelon(dir, 8000);
    // The copy is taken before the child starts, while the file is still untouched, and serves
    // later as the uninterrupted install.
    const fs::path clean = dir.copy(file, "clean.mdb");
    fs::create_directories(dir.path() / "links");
    const fs::path link = dir.path() / "links" / "link.mdb";
    fs::create_symlink(file, link);
    const pid_t child = hardness::StartInstall(link);
    // Killed once the journal holds records beyond its header: the change is under way.
    const auto underWay = [&] {
        // The journal does not exist at first, and the form with an error code reports that as not
        // yet under way where the other form would throw.
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(JournalOf(file), ec);
        return !ec && size > 4096;
    };
    // With WNOHANG, waitpid gives 0 while the child runs, so the loop also ends if the child
    // finishes first and cannot wait forever for a journal that is already gone.
    while (::waitpid(child, nullptr, WNOHANG) == 0 && !underWay()) {
    }
    // If the loop has already collected a finished child, there is normally no such process left
    // and kill fails. A child that ended but was not yet collected still accepts the signal, so
    // this result alone does not prove that the install was cut.
    const bool killed = ::kill(child, SIGKILL) == 0;
    int status = 0;
    ::waitpid(child, &status, 0);
    // The wait status settles it: it reports a signal only if the child died of one, and it stays
    // 0 if there was nothing left to wait for. SIGKILL cannot be caught, so the child had no
    // chance to undo its change or remove the journal.
    ASSERT_TRUE(killed && WIFSIGNALED(status)) << "the install ended before its kill";
    ASSERT_TRUE(fs::exists(JournalOf(file)));
    EXPECT_FALSE(fs::exists(JournalOf(link))) << "a journal beside the link";
    const hardness::CliResult cli = hardness::RunCli("--yes " + shellQuote(file.string()));
    EXPECT_EQ(cli.status, 0) << cli.err;
    EXPECT_NE(cli.err.find("was undone: its journal '" + JournalOf(file).string() + "'"), std::string::npos) << cli.err;
    // The reference is installed only now, by the same program and with the same option, so the
    // two files differ in nothing but the interruption.
    ASSERT_EQ(hardness::RunCli("--yes " + shellQuote(clean.string())).status, 0);
    EXPECT_TRUE(Bytes(file) == Bytes(clean)) << "not the bytes of an uninterrupted install";
    EXPECT_JET4_CHECK_OK(file);
}

}  // namespace
