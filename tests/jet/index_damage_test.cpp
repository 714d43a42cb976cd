// Damage that the index layer finds (it knows only page numbers) reaches the
// caller naming the file and the table, on reads and on writes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "jet/base/error.h"
#include "jet/index/index_page.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;

namespace {

TEST(IndexDamage, SeeksAndWritesNameTheFileAndTable) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = dir.copy(testsupport::parcelonFixture("Parcelon.mdb"));
    std::uint32_t root = 0;
    std::string index;
    {
        auto db = Database::open(file);
        auto master = db->table("Master");
        root = master->def().realIndexes.at(master->realIndexOf(0)).rootPage;
        index = master->def().logicalIndexes.at(0).name;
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
            EXPECT_NE(message.find("table 'Master', index '" + index + "', page " + std::to_string(root) + ": "),
                      std::string::npos)
                << message;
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

// An insert relinks the leaves beside the one it changes, so their links
// must agree with the tree before it writes: a leaf of a two-level index
// whose links were cut, point to itself, or are not returned.
TEST(IndexDamage, AnInsertRefusesLeafLinksThatDisagreeWithTheTree) {
    REQUIRE_SHARED();
    struct LinkCase {
        const char* name;
        bool secondLeaf;      // the damage is on the leaf after the first
        std::size_t offset;   // 12: previous leaf, 16: next leaf
        bool self;            // the link names the page itself, else 0
        const char* says;
    };
    const LinkCase cases[] = {
        {"NextLinkCut", false, 16, false, "is not linked to the leaves beside it"},
        {"NextLinkToItself", false, 16, true, "is linked to itself"},
        {"NeighbourDoesNotLinkBack", true, 12, false, "which does not link back to it"},
    };
    for (const LinkCase& c : cases) {
        testsupport::TempDir dir;
        auto file = dir.copy(testsupport::accessFixture("compIndexTestV2000.mdb"));
        std::uint32_t leaves[2] = {0, 0};
        Row row;
        {
            auto db = Database::open(file);
            auto table = db->table("Table1");
            const std::uint32_t rootNo = table->def().realIndexes.at(0).rootPage;
            const index::IndexPage root = index::decodeIndexPage(*db->pager().page(rootNo), rootNo);
            ASSERT_FALSE(root.leaf) << "the fixture's index has two levels";
            ASSERT_FALSE(root.entries.empty());
            leaves[0] = root.entries[0].child;
            leaves[1] = root.entries.size() > 1 ? root.entries[1].child : root.tail;
            const index::IndexPage first = index::decodeIndexPage(*db->pager().page(leaves[0]), leaves[0]);
            row = table->read(first.entries.front().row);  // its copy's key goes into the first leaf
        }
        const std::uint32_t damaged = leaves[c.secondLeaf ? 1 : 0];
        {
            std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(static_cast<std::streamoff>(damaged) * 4096 + static_cast<std::streamoff>(c.offset));
            const std::uint32_t link = c.self ? damaged : 0;
            const char bytes[4] = {static_cast<char>(link), static_cast<char>(link >> 8), static_cast<char>(link >> 16),
                                   static_cast<char>(link >> 24)};
            f.write(bytes, 4);
        }
        const std::string before = testsupport::fileDigest(file);
        {
            auto db = Database::open(file, {OpenMode::Write});
            try {
                db->table("Table1")->insert(row);
                ADD_FAILURE() << c.name << ": written";
            } catch (const Error& e) {
                const std::string message = e.what();
                EXPECT_EQ(e.kind(), ErrorKind::Damaged) << c.name << ": " << message;
                EXPECT_NE(message.find("table 'Table1', index '"), std::string::npos) << c.name << ": " << message;
                EXPECT_NE(message.find("', page "), std::string::npos) << c.name << ": " << message;
                EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
            }
        }
        EXPECT_EQ(testsupport::fileDigest(file), before) << c.name;
    }
}

}  // namespace
