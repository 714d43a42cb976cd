// The engine's own interface keeps a change all or nothing, as an install
// does: one writer of a file in this process, whose journal no second open
// can truncate; and a change that stands only by commit(), never because a
// writer went away, an exception unwinding past it or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "jet/base/error.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;
namespace fs = std::filesystem;

namespace {

// The template service's row of Master under a new code.
Row newService(Database& db, const std::u16string& code) {
    auto master = db.table("Master");
    Row row = master->read(master->seek(0, {std::u16string(u"DHL-INT")}).at(0));
    row[0] = code;
    return row;
}

void insertService(Database& db, const std::u16string& code) { db.table("Master")->insert(newService(db, code)); }

bool hasService(const fs::path& file, const std::u16string& code) {
    auto db = Database::open(file);
    return !db->table("Master")->seek(0, {code}).empty();
}

fs::path journalOf(const fs::path& file) { return fs::path(file.string() + "-journal"); }

TEST(OneChange, ASecondWriterInThisProcessIsRefusedAndTheFirstGoesOn) {
    testsupport::TempDir dir;
    const fs::path file = testsupport::parcelonBuilder().build(dir.path() / "demo.mdb");
    fs::create_directory(dir.path() / "elsewhere");
    fs::create_symlink(file, dir.path() / "elsewhere" / "link.mdb");
    const std::string original = testsupport::fileDigest(file);

    auto first = Database::open(file, {OpenMode::Write});
    insertService(*first, u"DHL-INT-DOC");
    ASSERT_TRUE(fs::exists(journalOf(file))) << "the insert left the file as it was";
    const std::string journal = testsupport::fileDigest(journalOf(file));

    const std::vector<std::function<std::shared_ptr<Database>(const std::string&)>> opens = {
        [](const std::string& path) { return Database::open(path, {OpenMode::Write}); },
        // The first is not the shared writer: a shared open is a second one.
        [](const std::string& path) { return Database::openShared(path, OpenMode::Write); },
    };
    for (const fs::path& spelling :
         {file, file.parent_path() / "." / file.filename(), dir.path() / "elsewhere" / "link.mdb"}) {
        for (const auto& open : opens) {
            SCOPED_TRACE(spelling.string());
            try {
                open(spelling.string());
                ADD_FAILURE() << "a second writer opened the file";
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), ErrorKind::Usage) << e.what();
                EXPECT_EQ(std::string(e.what()),
                          "The database '" + spelling.string() +
                              "': it is already open for writing in this program: a second writer is refused; "
                              "write through the one open.");
            }
        }
    }
    // The first one's journal is whole: its change is undone exactly.
    EXPECT_EQ(testsupport::fileDigest(journalOf(file)), journal);
    first->rollBack();
    EXPECT_EQ(testsupport::fileDigest(file), original);
    EXPECT_FALSE(fs::exists(journalOf(file)));

    // Once the first is gone, the next writer opens.
    first.reset();
    auto next = Database::open(file, {OpenMode::Write});
    insertService(*next, u"DHL-INT-DOC");
    next->commit();
    next.reset();
    EXPECT_TRUE(hasService(file, u"DHL-INT-DOC"));
    EXPECT_JET4_CHECK_OK(file);
}

// Two inserts, with something in between; a commit before it, or none.
struct Ending {
    const char* name;
    bool commitFirst;  // the first insert committed before what comes between
    bool exception;    // an exception thrown between the two, else both made
};

class ChangeStands : public ::testing::TestWithParam<Ending> {};

TEST_P(ChangeStands, OnlyByCommit) {
    const Ending& e = GetParam();
    testsupport::TempDir dir;
    const fs::path file = testsupport::parcelonBuilder().build(dir.path() / "demo.mdb");
    const std::string original = testsupport::fileDigest(file);
    try {
        auto db = Database::open(file, {OpenMode::Write});
        insertService(*db, u"FIRST");
        if (e.commitFirst)
            db->commit();
        if (e.exception)
            throw std::runtime_error("between the inserts");
        insertService(*db, u"SECOND");
        // The writer goes away here without a commit.
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(fs::exists(journalOf(file)));
    if (e.commitFirst) {
        EXPECT_TRUE(hasService(file, u"FIRST"));
        EXPECT_FALSE(hasService(file, u"SECOND"));
        EXPECT_JET4_CHECK_OK(file);
    } else {
        EXPECT_EQ(testsupport::fileDigest(file), original) << "a change stood without a commit";
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ChangeStands,
                         ::testing::Values(Ending{"AnExceptionBetweenTwoInserts", false, true},
                                           Ending{"AWriterLetGoWithoutACommit", false, false},
                                           Ending{"ACommitThenAnException", true, true},
                                           Ending{"ACommitThenAWriterLetGo", true, false}),
                         [](const ::testing::TestParamInfo<Ending>& param) { return std::string(param.param.name); });

}  // namespace
