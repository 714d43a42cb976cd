// Tables that grow: 20,000 inserts that split index pages and add levels,
// and 5,000 rows on full pages whose empty slots get filled so that every
// row must move, some of them twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "jet/format/text.h"
#include "jet/index/btree.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/csv.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;
namespace parcelon = demo::parcelon;

namespace {

std::u16string key(std::size_t n) {
    // Not in insertion order, so that entries land all over the tree.
    std::size_t scrambled = (n * 7919) % 20011;
    return toUtf16("K" + std::to_string(scrambled) + "-" + std::to_string(n));
}

std::vector<RowId> scanIds(Table& table) {
    std::vector<RowId> ids;
    auto scan = table.scan();
    RowId id;
    while (scan.next(id))
        ids.push_back(id);
    return ids;
}

std::size_t exportedRows(const std::filesystem::path& file, const std::string& table) {
    return testsupport::parseCsv(testsupport::run("mdb-export " + testsupport::shellQuote(file.string()) + " " +
                                                  testsupport::shellQuote(table)))
               .size() -
           1;
}

TEST(WriteGrowth, TwentyThousandRowsThroughThreeIndexes) {
    testsupport::TempDir dir;
    create::TableSpec spec{"Parcels",
                           {testsupport::textColumn("Code", 30), testsupport::column("Weight", ColumnType::Long),
                            testsupport::textColumn("Town", 40)},
                           {testsupport::primaryKey({"Code"}), testsupport::indexOn("ByWeight", {"Weight"}),
                            testsupport::indexOn("ByTown", {"Town", "Weight"})}};
    auto file = testsupport::DatabaseBuilder().table(spec).build(dir.path() / "growth.mdb");
    const std::size_t kRows = 20000;
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto t = db->table("Parcels");
        std::uint32_t lastPage = 0;
        for (std::size_t n = 0; n < kRows; ++n) {
            RowId id = t->insert({key(n), static_cast<std::int32_t>(n % 977), toUtf16("Town " + std::to_string(n % 311))});
            // A row on a page the table just gained reads back at once: the
            // table's own map of its pages follows the write.
            if (id.page != lastPage) {
                ASSERT_EQ(t->read(id)[0], Value{key(n)}) << "row " << n;
                lastPage = id.page;
            }
        }
        EXPECT_EQ(t->def().rowCount, kRows);
        db->commit();
    }
    EXPECT_JET4_CHECK_OK(file);
    EXPECT_EQ(exportedRows(file, "Parcels"), kRows);

    auto db = Database::open(file);
    auto t = db->table("Parcels");
    index::BTreeReader tree([&](std::uint32_t p) -> std::span<const std::uint8_t> { return *db->pager().page(p); },
                            t->def().realIndexes[0].rootPage);
    std::size_t depth = tree.depth();
    EXPECT_GE(depth, 2u);
    for (std::size_t i = 0; i < 100; ++i) {
        std::size_t n = (i * 199) % kRows;
        std::uint64_t before = t->pagesRead();
        auto hits = t->seek(0, {key(n)});
        std::uint64_t pages = t->pagesRead() - before;
        ASSERT_EQ(hits.size(), 1u) << toUtf8(key(n));
        EXPECT_EQ(t->read(hits[0])[0], Value{key(n)});
        EXPECT_LE(pages, depth + 1) << toUtf8(key(n));
    }
}

// Panels on full pages, slots empty; filling SV3/BD3 makes every row longer
// than its slot, so each moves; a second, longer value moves it again.
TEST(WriteGrowth, FiveThousandRowsMoveAndKeepTheirIndexes) {
    testsupport::TempDir dir;
    parcelon::Shape shape;
    shape.indexedSlots = true;
    create::TableSpec spec = parcelon::panelSpec(shape);
    // The primary key, PanelName, and the two slot columns the update fills.
    spec.indexes = {spec.indexes[0], spec.indexes[1], spec.indexes[4], testsupport::indexOn("BD3", {"BD3"})};
    auto file = testsupport::DatabaseBuilder()
                    .table(spec)
                    .rows("Panel", testsupport::emptySlotPanels(shape, 5000))
                    .build(dir.path() / "panels.mdb");
    // Panel: 1 PanelName, 5 SV3, 12 BD3; logical indexes 1 PanelName, 2 SV3, 3 BD3.
    const std::size_t kName = 1, kSv3 = 5, kBd3 = 12;
    const std::u16string code = u"DHL-INT-DOC", caption = u"DHL Docs Only", longer = u"DHL Documents Only, worldwide";
    std::vector<RowId> ids;
    auto sizeBefore = std::filesystem::file_size(file);
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto panel = db->table("Panel");
        ids = scanIds(*panel);
        ASSERT_EQ(ids.size(), 5000u);
        for (RowId r : ids)
            panel->update(r, {{kSv3, code}, {kBd3, caption}});
        for (std::size_t i = 0; i < ids.size(); i += 10)
            panel->update(ids[i], {{kBd3, longer}});
        db->commit();
    }
    EXPECT_GT(std::filesystem::file_size(file), sizeBefore + 40 * 4096) << "the rows did not move";
    EXPECT_JET4_CHECK_OK(file);
    EXPECT_EQ(exportedRows(file, "Panel"), ids.size());

    auto db = Database::open(file);
    auto panel = db->table("Panel");
    EXPECT_EQ(scanIds(*panel), ids);  // the rows keep their ids and their order
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Row r = panel->read(ids[i]);
        ASSERT_EQ(r[kName], Value{toUtf16("Panel " + std::to_string(i + 1))});
        ASSERT_EQ(r[kSv3], Value{code});
        ASSERT_EQ(r[kBd3], Value{i % 10 == 0 ? longer : caption});
    }
    auto sorted = [](std::vector<RowId> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(panel->seek(2, {code})), sorted(ids));
    EXPECT_EQ(panel->seek(3, {longer}).size(), 500u);
    EXPECT_EQ(panel->seek(3, {caption}).size(), 4500u);
    EXPECT_EQ(panel->seek(1, {std::u16string(u"Panel 4321")}), std::vector<RowId>{ids[4320]});
}

}  // namespace

namespace {

// Rows Access itself moved: a shorter value is written where the data lives
// now, a longer one moves it again and frees the old place.
TEST(WriteGrowth, RowsAccessMovedGrowAndShrink) {
    REQUIRE_SHARED();
    for (const char* name : {"overflowTestV2000.mdb", "overflowTestV2003.mdb"}) {
        SCOPED_TRACE(name);
        testsupport::TempDir dir;
        auto file = dir.copy(testsupport::accessFixture(name));
        std::map<RowId, Row> expected;
        {
            auto db = Database::open(file, {OpenMode::Write});
            auto t = db->table("Table1");
            std::vector<RowId> ids = scanIds(*t);
            ASSERT_FALSE(ids.empty());
            for (std::size_t i = 0; i < ids.size(); ++i) {
                std::u16string longer = toUtf16("grown value " + std::to_string(i) + std::string(30, 'x'));
                t->update(ids[i], {{0, longer}, {8, longer}});
                if (i % 2 == 0)
                    t->update(ids[i], {{8, std::u16string(u"s")}});
                expected[ids[i]] = t->read(ids[i]);
                EXPECT_EQ(expected[ids[i]][0], Value{longer});
            }
            db->commit();
        }
        auto db = Database::open(file);
        auto t = db->table("Table1");
        std::vector<RowId> ids = scanIds(*t);
        for (RowId id : ids)
            EXPECT_EQ(t->read(id), expected.at(id));
        EXPECT_EQ(ids.size(), expected.size());
        EXPECT_EQ(exportedRows(file, "Table1"), expected.size());
        EXPECT_JET4_CHECK_OK(file);
    }
}

}  // namespace
