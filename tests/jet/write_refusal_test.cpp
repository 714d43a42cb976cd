// Writes the engine refuses: each refusal names what is wrong and leaves
// every byte of the file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "jet/base/error.h"
#include "jet/format/text.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;
namespace parcelon = demo::parcelon;

namespace {

// One write that must fail: attempt runs on a database open for writing and must throw an Error of
// the given kind whose text contains named. The parameterised tests pick a case by its index in
// refusals() and pass it to expectRefused, which compares the file's digest from before and after.
struct Refusal {
    const char* name;
    ErrorKind kind;
    const char* named;  // what the message must name
    std::function<void(Database&)> attempt;
};

// Reads the whole DHL-INT row so that a case need change only the column it is about. If the key
// is absent, at(0) throws std::out_of_range and the test fails with that.
Row templateRow(Database& db) {
    auto master = db.table("Master");
    return master->read(master->seek(0, {std::u16string(u"DHL-INT")}).at(0));
}

Row withService(Row row, Value service) {
    row[0] = std::move(service);
    return row;
}

// Built on the first call and shared from then on. Both test bodies, the range and the test names
// index this one list, so a case added here runs against both files.
const std::vector<Refusal>& refusals() {
    static const std::vector<Refusal> cases = {
        {"DuplicateKey", ErrorKind::Constraint, "PrimaryKey",
         [](Database& db) { db.table("Master")->insert(templateRow(db)); }},
        {"DuplicateKeyInOtherCase", ErrorKind::Constraint, "PrimaryKey",
         [](Database& db) { db.table("Master")->insert(withService(templateRow(db), std::u16string(u"dhl-int"))); }},
        {"DuplicateKeyByUpdate", ErrorKind::Constraint, "PrimaryKey",
         [](Database& db) {
             // The row found is DHL-EXP, so the new value collides with another row's key, from
             // which it differs only in case.
             auto master = db.table("Master");
             master->update(master->seek(0, {std::u16string(u"DHL-EXP")}).at(0), {{0, std::u16string(u"Dhl-Int")}});
         }},
        {"ValueTooLong", ErrorKind::Constraint, "Service",
         [](Database& db) {
             db.table("Master")->insert(withService(templateRow(db), std::u16string(u"DHL-INT-DOC-TOO-LONG-1")));
         }},
        {"NullInPrimaryKey", ErrorKind::Constraint, "PrimaryKey",
         [](Database& db) { db.table("Master")->insert(withService(templateRow(db), Null{})); }},
        {"WrongType", ErrorKind::Usage, "Service",
         [](Database& db) { db.table("Master")->insert(withService(templateRow(db), std::int32_t{7})); }},
        {"CharacterWithoutSortCode", ErrorKind::Unsupported, "Service",
         [](Database& db) {
             db.table("Master")->insert(withService(templateRow(db), std::u16string(u"\u041F\u0440\u0438")));
         }},
        {"AutoNumberGiven", ErrorKind::Constraint, "PanelID",
         [](Database& db) {
             // The copied row also repeats a primary key value, but the message must name the
             // column PanelID: the refusal is about the AutoNumber value being given at all.
             auto panel = db.table("Panel");
             Row row = panel->read(panel->seek(0, {std::int32_t{2}}).at(0));
             row[2] = std::int16_t{99};
             panel->insert(row);  // PanelID still holds 2
         }},
        {"AutoNumberChanged", ErrorKind::Constraint, "PanelID",
         [](Database& db) {
             auto panel = db.table("Panel");
             panel->update(panel->seek(0, {std::int32_t{2}}).at(0), {{0, std::int32_t{77}}});
         }},
        {"DuplicateKeyWithNewLongValues", ErrorKind::Constraint, "PrimaryKey",
         // The memo and OLE values would need new pages; the key check still comes first.
         [](Database& db) {
             Row row = templateRow(db);
             // Even at one byte a character this is nearly five pages of 4,096 bytes, so it cannot
             // lie inside the row. The key is still DHL-INT.
             row[60] = std::u16string(20000, u'x');
             db.table("Master")->insert(row);
         }},
    };
    return cases;
}

class WriteRefusal : public ::testing::TestWithParam<std::size_t> {};

// Runs one case against a file that already holds the rows it looks up. The inner scope closes the
// database before the second digest, so anything written on closing would show as well. Nothing
// here or in the cases commits.
void expectRefused(const std::filesystem::path& file, const Refusal& r) {
    std::string before = testsupport::fileDigest(file);
    {
        auto db = Database::open(file, {OpenMode::Write});
        try {
            r.attempt(*db);
            // Reached only when the attempt returns normally. ADD_FAILURE does not end the
            // function, so the digests are still compared.
            ADD_FAILURE() << r.name << " was not refused";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), r.kind) << e.what();
            EXPECT_NE(std::string(e.what()).find(r.named), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(testsupport::fileDigest(file), before) << r.name;
}

TEST_P(WriteRefusal, LeavesACreatedFileUnchanged) {
    testsupport::TempDir dir;
    auto file = testsupport::parcelonBuilder().build(dir.path() / "demo.mdb");
    expectRefused(file, refusals()[GetParam()]);
    EXPECT_JET4_CHECK_OK(file);
}

// Works on a copy, since the file is opened for writing and the shared fixture must stay as it is.
TEST_P(WriteRefusal, LeavesTheParcelonFixtureUnchanged) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = dir.copy(testsupport::parcelonFixture("Parcelon.mdb"));
    expectRefused(file, refusals()[GetParam()]);
}

// The range excludes its end: ten cases give the indexes 0 to 9.
INSTANTIATE_TEST_SUITE_P(Cases, WriteRefusal, ::testing::Range<std::size_t>(0, refusals().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs each name to be unique, which binds the name field of every
                             // case.
                             return std::string(refusals()[param.param].name);
                         });

// A row wider than a page can hold.
TEST(WriteRefusalOther, RowTooLong) {
    testsupport::TempDir dir;
    create::TableSpec wide{"Wide", {}, {}};
    // Each column can hold its value; only the sum is too large: 12 times 510 is 6,120 bytes
    // against a page of 4,096. That is why the message has to name the table and not a column.
    for (int i = 0; i < 12; ++i)
        wide.columns.push_back(testsupport::textColumn("T" + std::to_string(i), 255));
    auto file = testsupport::DatabaseBuilder().table(wide).build(dir.path() / "wide.mdb");
    std::string before = testsupport::fileDigest(file);
    {
        auto db = Database::open(file, {OpenMode::Write});
        Row row(12, std::u16string(255, u'\u0416'));  // not compressible: 510 bytes each
        try {
            db->table("Wide")->insert(row);
            ADD_FAILURE() << "a row of 6,000 bytes was written";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Constraint);
            EXPECT_NE(std::string(e.what()).find("Wide"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(testsupport::fileDigest(file), before);
}

// The stored row count can count no further: never wrapped round to 0.
TEST(WriteRefusalOther, RowCountAtItsMaximum) {
    testsupport::TempDir dir;
    auto file = testsupport::parcelonBuilder().build(dir.path() / "demo.mdb");
    std::uint32_t tdef = 0;
    Row row;
    {
        // The definition page and the row are fetched first, and the connection is closed before
        // the file's bytes are edited directly. The row gets a key other than DHL-INT, so that it
        // does not repeat the template's key, which would be a Constraint error too.
        auto db = Database::open(file);
        tdef = db->table("Master")->def().tdefPage;
        row = withService(templateRow(*db), std::u16string(u"DHL-INT-DOC"));
    }
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        // The row count is the four bytes at offset 16 of the definition page; for page 5 that
        // would be byte 20,496 of the file.
        f.seekp(static_cast<std::streamoff>(tdef) * 4096 + 16);
        // All bits set is 4,294,967,295, the largest 32-bit count; one more would wrap to 0.
        const char most[4] = {'\xFF', '\xFF', '\xFF', '\xFF'};
        f.write(most, 4);
    }
    // Taken after the edit, so that the edited file is what must stay unchanged.
    const std::string before = testsupport::fileDigest(file);
    {
        auto db = Database::open(file, {OpenMode::Write});
        try {
            db->table("Master")->insert(row);
            ADD_FAILURE() << "a row was added past the largest row count";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Constraint) << e.what();
            EXPECT_NE(std::string(e.what()).find("'Master'"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(testsupport::fileDigest(file), before);
}

TEST(WriteRefusalOther, ReadOnlyConnection) {
    testsupport::TempDir dir;
    auto file = testsupport::parcelonBuilder().build(dir.path() / "demo.mdb");
    std::string before = testsupport::fileDigest(file);
    // Opened without OpenMode::Write: the seek may look the row up, but the update has to throw.
    auto db = Database::open(file);
    auto panel = db->table("Panel");
    EXPECT_THROW(panel->update(panel->seek(0, {std::int32_t{3}}).at(0), {{5, std::u16string(u"X")}}), Error);
    EXPECT_EQ(testsupport::fileDigest(file), before);
}

// Another program (a POSIX record lock, as Wine and Samba take) holds the file.
TEST(WriteRefusalOther, FileLockedByAnotherProgram) {
    testsupport::TempDir dir;
    auto file = testsupport::parcelonBuilder().build(dir.path() / "demo.mdb");
    std::string before = testsupport::fileDigest(file);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // POSIX record locks belong to a process and never conflict within it, so a second process
    // must hold the lock.
    pid_t child = fork();
    if (child == 0) {
        int fd = ::open(file.c_str(), O_RDWR);
        // The zeroed l_start and l_len, with SEEK_SET, cover the file from its first byte to its
        // end, however far it grows.
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        bool locked = fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0;
        char c = locked ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        // The lock lasts only while the child lives, so it sleeps until the parent kills it.
        pause();
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried to lock, so the open below cannot run ahead of the lock.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    try {
        Database::open(file, {OpenMode::Write});
        ADD_FAILURE() << "opened a file another program has locked";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::InUse);
        EXPECT_NE(std::string(e.what()).find("in use by another program"), std::string::npos) << e.what();
    }
    kill(child, SIGKILL);
    // Reaps the child; its lock is gone once it has ended.
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(testsupport::fileDigest(file), before);
}

}  // namespace

namespace {

// A text key in a sort order whose keys the engine cannot build exactly
// (here French, 1036) is refused, though the table reads as usual.
TEST(WriteRefusalOther, IndexedTextOfAnotherSortOrder) {
    testsupport::TempDir dir;
    create::TableSpec spec{"Codes", {testsupport::textColumn("Code", 20)}, {testsupport::primaryKey({"Code"})}};
    auto file = testsupport::DatabaseBuilder().table(spec).rows("Codes", {{std::u16string(u"A1")}}).build(dir.path() / "fr.mdb");
    std::uint32_t tdef = 0;
    {
        auto db = Database::open(file);
        tdef = db->table("Codes")->def().tdefPage;
    }
    {
        // The first column block's sort order: TDEF 63 + 12 (one real index) + 11.
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(tdef) * 4096 + 63 + 12 + 11);
        // Little-endian 0x040C: 12 + 4 * 256 = 1036.
        const char french[2] = {0x0C, 0x04};
        f.write(french, 2);
    }
    std::string before = testsupport::fileDigest(file);
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto t = db->table("Codes");
        // Shows that the two bytes landed in the sort order field of the column.
        EXPECT_EQ(t->def().columns[0].sortOrder, 1036);
        auto scan = t->scan();
        RowId id;
        ASSERT_TRUE(scan.next(id));
        EXPECT_EQ(t->read(id)[0], Value{std::u16string(u"A1")});
        try {
            // B2 differs from the stored A1, so a duplicate key cannot be the reason for the
            // refusal.
            t->insert({std::u16string(u"B2")});
            ADD_FAILURE() << "a key of an unknown sort order was written";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Unsupported) << e.what();
            EXPECT_NE(std::string(e.what()).find("Code"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(testsupport::fileDigest(file), before);
}

}  // namespace
