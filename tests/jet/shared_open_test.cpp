// Shared opens: every user of a file in this process finds the one database
// open on it, however the path is spelt, the writer before a reader; a file
// that another took the place of is a new open.
#include <gtest/gtest.h>

#include "jet/base/error.h"
#include "jet/table/database.h"
#include "tests/support/fixtures.h"
#include "tests/support/parcelon_copy_test.h"
#include "tests/support/jet4_fixtures.h"

namespace fs = std::filesystem;
using jet::Database;
using jet::OpenMode;

namespace {

using SharedOpen = testsupport::ParcelonCopyTest;

TEST_F(SharedOpen, EverySpellingOfTheFileFindsTheSameDatabase) {
    fs::create_symlink(file_, dir_.path() / "link.mdb");
    // A hard link is a second name for the same file and resolves to itself, so comparing resolved
    // paths could match the symlink but not this one; the lookup has to go by the file's own
    // identity.
    fs::create_hard_link(file_, dir_.path() / "hard.mdb");
    auto reader = Database::openShared(file_.string(), OpenMode::Read);
    for (const fs::path& spelling : {file_.parent_path() / "." / file_.filename(), dir_.path() / "link.mdb",
                                     dir_.path() / "hard.mdb"}) {
        SCOPED_TRACE(spelling.string());
        EXPECT_EQ(Database::openShared(spelling.string(), OpenMode::Read), reader);
    }
    // A shared reader alone does not count as a writer.
    EXPECT_EQ(Database::sharedWriter(file_.string()), nullptr);
}

TEST_F(SharedOpen, TheWriterIsFoundWhileItLivesThenTheReader) {
    auto reader = Database::openShared(file_.string(), OpenMode::Read);
    auto writer = Database::openShared(file_.string(), OpenMode::Write);
    // The live reader is not handed out for a write open, so two databases are now open on the one
    // file.
    ASSERT_NE(writer, reader);
    EXPECT_TRUE(writer->writable());
    const std::string other = (dir_.path() / "." / file_.filename()).string();
    EXPECT_EQ(Database::openShared(other, OpenMode::Read), writer);
    EXPECT_EQ(Database::openShared(other, OpenMode::Write), writer);
    EXPECT_EQ(Database::sharedWriter(other), writer);
    // This drops the last reference to the writer. The lookups below find it gone only if sharing
    // itself keeps no database alive.
    writer.reset();
    EXPECT_EQ(Database::sharedWriter(other), nullptr);
    EXPECT_EQ(Database::openShared(other, OpenMode::Read), reader);
    // Plain opens are their own.
    EXPECT_NE(Database::open(file_), reader);
}

TEST_F(SharedOpen, AFilePutInThePlaceOfTheOpenOneIsOpenedAnew) {
    auto reader = Database::openShared(file_.string(), OpenMode::Read);
    const fs::path replacement = dir_.copy(testsupport::parcelonFixture("Parcelon.mdb"), "replacement.mdb");
    // The path stays the same but now names a different file, while the reader still holds the old
    // one.
    fs::rename(replacement, file_);
    auto now = Database::openShared(file_.string(), OpenMode::Read);
    // The reader is still alive here, so a new database cannot reuse its address and the
    // comparison is sound.
    EXPECT_NE(now, reader);
    EXPECT_EQ(Database::openShared(file_.string(), OpenMode::Read), now);
}

TEST_F(SharedOpen, AMissingFileIsRefusedAsAPlainOpenRefusesIt) {
    const std::string missing = (dir_.path() / "missing.mdb").string();
    try {
        Database::openShared(missing, OpenMode::Read);
        // FAIL returns from the test rather than throwing, so the handler below sees only what
        // openShared threw.
        FAIL() << "opened a file that is not there";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::NotFound);
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
}

}  // namespace
