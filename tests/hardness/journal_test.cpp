// The journal an interrupted install leaves beside the standard Parcelon
// file: the next writer rolls it back, readers read the file as it was before
// the install, and a journal that does not belong to the file as it is now
// (another database's, an unknown version, a failing check, a page changed
// since) is never applied: writers refuse the file, readers read it as it
// stands, and `jet4 check` reports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <vector>

#include "install/UPS.h"
#include "jet/base/error.h"
#include "jet/os/fault.h"
#include "jet/os/system_file.h"
#include "jet/pager/journal_format.h"
#include "jet/table/database.h"
#include "tests/hardness/cli_run.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet_builder.h"
#include "util/recording_windowing.h"

namespace {

namespace fs = std::filesystem;
using jet::os::WriteFate;

fs::path Standard() { return testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb"; }
// The suffix goes after the whole name, extension included: cut.mdb has its journal at
// cut.mdb-journal.
fs::path JournalOf(const fs::path& file) { return file.string() + "-journal"; }

// Runs the install in this process, with `plan` deciding the fate of its write events. The toolkit
// and the fault plan stay in force only until the return, so what a test opens afterwards is not
// subject to the plan.
bool Install(const fs::path& file, jet::os::WritePlan plan, std::vector<std::string>* status = nullptr) {
    util::RecordingWindowing toolkit({util::BoxAnswer::Ok});
    util::ScopedToolkit installed(toolkit);
    jet::os::FaultScope faults(std::move(plan));
    const bool result = install::InstallService(install::BuiltInService(), file.string());
    if (status) *status = toolkit.StatusLines();
    return result;
}

// Counts the write events of an install that runs to its end on a scratch copy, so that a fault
// can be placed by proportion and not by a fixed number that would go stale when the install
// writes more or less.
std::uint64_t EventsOfAnInstall(const testsupport::TempDir& dir) {
    jet::os::FaultScope count([](std::uint64_t, std::uint64_t) { return WriteFate::Write; });
    util::RecordingWindowing toolkit({util::BoxAnswer::Ok});
    util::ScopedToolkit installed(toolkit);
    EXPECT_TRUE(install::InstallService(install::BuiltInService(), dir.copy(Standard(), "count.mdb").string()));
    return count.writesSeen();
}

// Overwrites bytes in place. Opening for input as well as output matters: output alone would
// truncate the file.
void Patch(const fs::path& file, std::uint64_t offset, const std::string& bytes) {
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(offset));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The last line without its newlines: in "a\nOK 3\n" `end` is 5 and `start` is 1, so four
// characters from 2 give "OK 3". With no earlier newline the line starts at 0, and empty text
// gives an empty string.
std::string LastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::string PanelExport(const fs::path& file) {
    int status = 0;
    // Standard error is dropped, so notices written there cannot make two exports of equal rows
    // differ.
    const std::string out = testsupport::run(testsupport::shellQuote(JET4_TOOL) + " export " +
                                                 testsupport::shellQuote(file.string()) + " Panel 2>/dev/null",
                                             &status);
    EXPECT_EQ(status, 0);
    return out;
}

class HotJournal : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SHARED();
        before_ = hardness::Bytes(Standard());
        // A device that goes away half way: the undoing cannot write either.
        file_ = dir_.copy(Standard(), "cut.mdb");
        // If a whole install has 40 events, the plan starts failing at 20.
        ASSERT_FALSE(Install(file_, jet::os::failFrom(EventsOfAnInstall(dir_) / 2)));
        ASSERT_TRUE(fs::exists(JournalOf(file_)));
        // Without a real difference here, the tests that expect `before_` again would pass even if
        // nothing was rolled back.
        ASSERT_NE(hardness::Bytes(file_), before_) << "the install wrote nothing before it was cut";
        cut_ = hardness::Bytes(file_);
        panelsBefore_ = PanelExport(Standard());
    }

    // The journal put beside another database (another page 0, another length).
    fs::path ForeignCopy() {
        const fs::path other = dir_.copy(testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon-2003.mdb", "other.mdb");
        fs::copy_file(JournalOf(file_), JournalOf(other));
        return other;
    }

    void ExpectRefused(const fs::path& file, const std::string& why) {
        const std::string bytes = hardness::Bytes(file);
        try {
            jet::Database::open(file, {jet::OpenMode::Write});
            ADD_FAILURE() << "a writer opened the file";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.kind(), jet::ErrorKind::Damaged);
            EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
        }
        auto reader = jet::Database::open(file);
        EXPECT_TRUE(reader->journalRefused());
        EXPECT_NE(reader->openNotice().find("read as it stands"), std::string::npos) << reader->openNotice();
        const std::string check = testsupport::jet4Check(file);
        EXPECT_NE(check.find(why), std::string::npos) << check;
        EXPECT_EQ(LastLine(check).rfind("FAIL", 0), 0u) << check;
        EXPECT_EQ(hardness::Count(check, "was not applied"), 1u) << check;
        const hardness::CliResult install = hardness::RunCli("--yes " + testsupport::shellQuote(file.string()));
        EXPECT_EQ(install.status, 1) << install.out << install.err;
        EXPECT_EQ(hardness::Count(hardness::Said(install), "was not applied"), 1u) << install.out << install.err;
        EXPECT_TRUE(hardness::Bytes(file) == bytes) << "a refused journal was applied";
        EXPECT_TRUE(fs::exists(JournalOf(file)));
    }

    testsupport::TempDir dir_;
    fs::path file_;
    // `before_` is what a rollback must restore, `cut_` what readers must leave on disk, and
    // `panelsBefore_` what they must show.
    std::string before_, cut_, panelsBefore_;
};

TEST_F(HotJournal, ReadersSeeTheFileAsBeforeAndWriteNothing) {
    EXPECT_EQ(PanelExport(file_), panelsBefore_);
    const std::string check = testsupport::jet4Check(file_);
    EXPECT_EQ(LastLine(check).rfind("OK ", 0), 0u) << check;
    EXPECT_NE(check.find("note: '" + file_.string() + "' is read as it was before an interrupted change"),
              std::string::npos)
        << check;
    const hardness::CliResult cli = hardness::RunCli("--check " + testsupport::shellQuote(file_.string()));
    EXPECT_EQ(cli.out.rfind(file_.string() + ": Master: absent, Panel: absent;", 0), 0u) << cli.out;
    EXPECT_EQ(hardness::Count(hardness::Said(cli), "is read as it was before an interrupted change"), 1u) << cli.err;
    EXPECT_EQ(hardness::Count(check, "is read as it was before an interrupted change"), 1u) << check;
    EXPECT_TRUE(hardness::Bytes(file_) == cut_);
    EXPECT_TRUE(fs::exists(JournalOf(file_)));
}

TEST_F(HotJournal, TheNextInstallUndoesItSaysSoAndInstalls) {
    const hardness::CliResult cli = hardness::RunCli("--yes " + testsupport::shellQuote(file_.string()));
    EXPECT_EQ(cli.status, 0) << cli.err;
    EXPECT_NE(cli.err.find("\nAn interrupted change to '" + file_.string() + "' was undone"),
              std::string::npos)
        << cli.err;
    EXPECT_EQ(hardness::Count(hardness::Said(cli), "was undone"), 1u) << cli.out << cli.err;
    EXPECT_FALSE(fs::exists(JournalOf(file_)));
    const fs::path clean = dir_.copy(Standard(), "clean.mdb");
    ASSERT_TRUE(Install(clean, [](std::uint64_t, std::uint64_t) { return WriteFate::Write; }));
    EXPECT_TRUE(hardness::Bytes(file_) == hardness::Bytes(clean));
}

TEST_F(HotJournal, AWriterRollsItBackToTheBytesOfBefore) {
    std::string notice;
    {
        // The inner block closes the database before the file's bytes are compared.
        auto db = jet::Database::open(file_, {jet::OpenMode::Write});
        notice = db->openNotice();
    }
    EXPECT_NE(notice.find("was undone"), std::string::npos) << notice;
    EXPECT_TRUE(hardness::Bytes(file_) == before_);
    EXPECT_FALSE(fs::exists(JournalOf(file_)));
}

// What ties the journal to its file is what the file holds: a copy of the pair
// (another inode, as after a copy to another machine) is rolled back too.
TEST_F(HotJournal, ACopyOfTheFileWithItsJournalIsRolledBack) {
    const fs::path copy = dir_.copy(file_, "copy.mdb");
    fs::copy_file(JournalOf(file_), JournalOf(copy));
    jet::Database::open(copy, {jet::OpenMode::Write});
    EXPECT_TRUE(hardness::Bytes(copy) == before_);
    EXPECT_FALSE(fs::exists(JournalOf(copy)));
}

TEST_F(HotJournal, ATornTailIsNormalTheValidRecordsAreApplied) {
    // The appended bytes start like a record, with kind 1 and page number 7, and break off after
    // 13 more. The length 21 is given because the literal contains zero bytes, at the first of
    // which a plain conversion would stop.
    std::ofstream(JournalOf(file_), std::ios::app | std::ios::binary) << std::string("\1\0\0\0\7\0\0\0half a record", 21);
    jet::Database::open(file_, {jet::OpenMode::Write});
    EXPECT_TRUE(hardness::Bytes(file_) == before_);
}

TEST_F(HotJournal, JournalsThatMustNotBeAppliedAreNot) {
    ExpectRefused(ForeignCopy(), "it belongs to another database");

    const std::string version = hardness::Bytes(JournalOf(file_)).substr(8, 4);
    // 0x63 is 99, stored lowest byte first.
    Patch(JournalOf(file_), 8, std::string("\x63\0\0\0", 4));
    ExpectRefused(file_, "its format version 99 is not one this program knows");
    // Restored so that the next case has a single defect, and its message can only come from that.
    Patch(JournalOf(file_), 8, version);

    Patch(JournalOf(file_), 33, "x");
    ExpectRefused(file_, "its header fails its check");
}

// The journal says how far the change may have grown the file: pages past
// that were appended by another program after the crash, and are not cut.
TEST_F(HotJournal, AFileGrownPastWhatTheChangeCouldReachIsNotCut) {
    std::ofstream(file_, std::ios::binary | std::ios::app) << std::string(4 << 20, 'a');
    ExpectRefused(file_, "the database was grown by another program since");
}

TEST_F(HotJournal, APageChangedSinceIsNotRolledBackBlindly) {
    // Another program changes a page the install journaled, after the crash.
    const std::string journal = hardness::Bytes(JournalOf(file_));
    std::uint32_t firstJournaled = 0;  // the first record's page number, after the header and the kind
    // Builds the number from three bytes, lowest first in the file: 2C 01 00 gives 0, then 1, then
    // 1 * 256 + 44 = 300. The cast keeps bytes from 0x80 up from being sign-extended.
    for (int i = 2; i >= 0; --i)
        firstJournaled = firstJournaled << 8 | static_cast<std::uint8_t>(journal[jet::journal::kHeaderSize + 4 + static_cast<unsigned>(i)]);
    // Page 300 is patched at 300 * 4096 + 4000 = 1232800. The 26 characters end at 4026 within the
    // page, so no neighbour is touched.
    Patch(file_, std::uint64_t{firstJournaled} * 4096 + 4000, "changed by another program");
    ExpectRefused(file_, "page " + std::to_string(firstJournaled) + " was changed by another program since");
}

// A journal of the format before (version 3), as an interrupted change left
// it at the upgrade: one original, whole-page checks, tied to the file by its
// volume and index too. It is rolled back as the program before did; a page
// torn between the original and what was written is not known to it.
std::string Version3Journal(const fs::path& file, std::uint32_t pageNo, const std::string& original,
                            const std::string& written) {
    const auto identity = jet::os::SystemFile::lookUp(file);
    jet::journal::Header header;
    header.version = jet::journal::kLegacyVersion;
    header.volume = identity->first.volume;
    header.index = identity->first.index;
    header.originalLength = original.size();
    auto page = [](const std::string& bytes, std::uint32_t n) {
        return std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + std::size_t{n} * jet::kPageSize,
                         jet::kPageSize);
    };
    header.firstPageCheck = jet::journal::check(page(original, 0));
    header.nonce = 0x3e3e;
    const auto head = jet::journal::encodeHeader(header);
    std::vector<std::uint8_t> journal(head.begin(), head.end());
    jet::journal::appendPage(journal, jet::journal::RecordKind::Original, pageNo, page(original, pageNo), header.nonce);
    // kind Written, one page: its number and the check of the whole page written.
    const std::size_t at = journal.size();
    journal.resize(at + 20);
    auto put32 = [&](std::size_t offset, std::uint32_t v) {
        for (std::size_t i = 0; i < 4; ++i) journal[at + offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, static_cast<std::uint32_t>(jet::journal::RecordKind::Written));
    put32(4, 1);
    put32(8, pageNo);
    put32(12, jet::journal::check(page(written, pageNo)));
    put32(16, jet::journal::check(std::span(journal).subspan(at, 16), header.nonce));
    return std::string(journal.begin(), journal.end());
}

TEST(Version3Journal, IsRolledBackAsTheProgramBeforeDid) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path file = dir.copy(Standard(), "v3.mdb");
    const std::string before = hardness::Bytes(file);
    constexpr std::uint32_t kPage = 5;
    std::string written = before;
    std::fill_n(written.begin() + kPage * jet::kPageSize + 100, 3000, 'w');
    struct Case {
        const char* what;
        std::size_t writtenUpTo;  // bytes of the page as written; the rest its original
        bool rolledBack;
    } cases[] = {{"the page as it was", 0, true}, {"the page as written", 4096, true}, {"a torn page", 1024, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string now = before;
        std::copy_n(written.begin() + kPage * jet::kPageSize, c.writtenUpTo, now.begin() + kPage * jet::kPageSize);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << now;
        std::ofstream(JournalOf(file), std::ios::binary | std::ios::trunc) << Version3Journal(file, kPage, before, written);
        try {
            jet::Database::open(file, {jet::OpenMode::Write});
            EXPECT_TRUE(c.rolledBack) << "applied";
            EXPECT_TRUE(hardness::Bytes(file) == before);
            EXPECT_FALSE(fs::exists(JournalOf(file)));
        } catch (const jet::Error& e) {
            EXPECT_FALSE(c.rolledBack) << e.what();
            EXPECT_NE(std::string(e.what()).find("page 5 was changed by another program since"), std::string::npos)
                << e.what();
            fs::remove(JournalOf(file));
        }
    }
}

TEST(EmptyJournal, MeansNothingWasWrittenAndAWriterRemovesIt) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    // Both a journal of no length and one of 300 zero bytes count as empty.
    for (const std::string& content : {std::string(), std::string(300, '\0')}) {
        const fs::path file = dir.copy(Standard(), "empty.mdb");
        std::ofstream(JournalOf(file), std::ios::binary) << content;
        const std::string before = hardness::Bytes(file);
        EXPECT_EQ(jet::Database::open(file)->openNotice(), "");
        EXPECT_TRUE(fs::exists(JournalOf(file)));  // a reader leaves it
        // The returned database is dropped at the end of the statement, so the file is closed
        // before the checks.
        jet::Database::open(file, {jet::OpenMode::Write});
        EXPECT_FALSE(fs::exists(JournalOf(file)));
        EXPECT_TRUE(hardness::Bytes(file) == before);
        fs::remove(file);
    }
}

// The install's outcomes where a journal cannot be made: nothing changes.
TEST(NoJournal, AFolderThatCannotTakeOneFailsTheInstallBeforeAnyWrite) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path file = dir.copy(Standard(), "p.mdb");
    // Its name leads into a folder that is not there (as one that cannot be
    // written to would refuse it, for a user other than root).
    fs::create_symlink(dir.path() / "missing" / "journal", JournalOf(file));
    const std::string before = hardness::Bytes(file);
    const hardness::CliResult cli = hardness::RunCli("--yes " + testsupport::shellQuote(file.string()));
    EXPECT_EQ(cli.status, 1);
    EXPECT_TRUE(hardness::IsFailureLine(cli.out, file)) << cli.out;
    EXPECT_NE(cli.err.find("the journal '"), std::string::npos) << cli.err;
    EXPECT_NE(cli.err.find("': cannot create: "), std::string::npos) << cli.err;
    EXPECT_TRUE(hardness::Bytes(file) == before);
}

}  // namespace
