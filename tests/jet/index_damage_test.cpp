// Damage that the index layer finds (it knows only page numbers) reaches the
// caller naming the file and the table, on reads and on writes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "jet/error.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"

using namespace jet;

namespace {

TEST(IndexDamage, SeeksAndWritesNameTheFileAndTable) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = dir.copy(testsupport::parcelonFixture("Parcelon.mdb"));
    std::uint32_t root = 0;
    {
        auto db = Database::open(file);
        auto master = db->table("Master");
        root = master->def().realIndexes.at(master->realIndexOf(0)).rootPage;
    }
    {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(root) * 4096);
        f.put(0x01);  // the primary key's root is no longer an index page
    }
    auto expectLocated = [&](const std::function<void()>& work) {
        try {
            work();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            const std::string message = e.what();
            EXPECT_EQ(e.kind(), ErrorKind::Damaged) << message;
            EXPECT_NE(message.find("'" + file.string() + "'"), std::string::npos) << message;
            EXPECT_NE(message.find("table 'Master'"), std::string::npos) << message;
            EXPECT_NE(message.find("index page " + std::to_string(root)), std::string::npos) << message;
        }
    };
    auto db = Database::open(file, {OpenMode::Write});
    auto master = db->table("Master");
    expectLocated([&] { master->seek(0, {std::u16string(u"DHL-INT")}); });
    RowId first;
    ASSERT_TRUE(master->scan().next(first));
    Row row = master->read(first);
    row[0] = std::u16string(u"NEW-CODE");
    expectLocated([&] { master->insert(row); });
}

}  // namespace
