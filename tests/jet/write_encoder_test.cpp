// The row encoder against rows Access wrote, the text-compression rule,
// and page maps that must widen or change form as the file grows.
#include <gtest/gtest.h>

#include <algorithm>

#include "jet/format/data_page.h"
#include "jet/format/long_value_writer.h"
#include "jet/format/row_cursor.h"
#include "jet/format/row_encoder.h"
#include "jet/format/row_view.h"
#include "jet/format/text.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;

namespace {

// Every row of every user table Access wrote is re-encoded from its decoded
// values (long-value fields taken as stored) and must come out byte for byte.
// Rows written before a column was added or dropped are left out: their
// layout is older than the definition.
TEST(RowEncoder, ReproducesEveryRowAccessWrote) {
    REQUIRE_SHARED();
    std::size_t compared = 0;
    for (const auto& file : testsupport::jet4Fixtures()) {
        if (file.parent_path().filename() != "access")
            continue;  // the Parcelon files were not written by Access
        auto db = Database::open(file);
        for (const auto& name : db->tableNames()) {
            auto table = db->table(name);
            const TableDef& def = table->def();
            if (def.maxColumns != def.columns.size())
                continue;
            auto scan = table->scan();
            RowId id;
            while (scan.next(id)) {
                RowAt at = resolveRow(db->pager(), def, id, table->where());
                auto stored = at.bytes();
                RowView view(stored, def, id, table->where());
                if (view.columnCount() != def.maxColumns)
                    continue;
                ColumnImages images(def.columns.size());
                for (std::size_t i = 0; i < def.columns.size(); ++i) {
                    const ColumnDef& c = def.columns[i];
                    Value v = view.value(c, db->pager());
                    std::span<const std::uint8_t> field;
                    if (c.type == ColumnType::Bool) {
                        if (std::get<bool>(v))
                            images[i] = Bytes{};
                    } else if (view.field(c, field)) {
                        // Fixed columns and long values as stored; the rest re-encoded.
                        bool reencode = !c.isFixed() && !c.isLongValue();
                        images[i] = reencode ? encodeValue(c, v) : Bytes(field.begin(), field.end());
                    }
                }
                Bytes mine = assembleRow(def, images, stored.size());
                Bytes theirs(stored.begin(), stored.end());
                // The bytes of a NULL fixed column mean nothing; Access leaves old ones there.
                for (std::size_t i = 0; i < def.columns.size(); ++i) {
                    const ColumnDef& c = def.columns[i];
                    if (c.isFixed() && c.type != ColumnType::Bool && !images[i])
                        std::copy_n(theirs.begin() + 2 + c.fixedOffset, c.length, mine.begin() + 2 + c.fixedOffset);
                }
                auto differ = std::mismatch(mine.begin(), mine.end(), theirs.begin(), theirs.end());
                ASSERT_TRUE(mine == theirs)
                    << file.filename() << " table " << name << " row " << id.page << ":" << int(id.row) << ": "
                    << mine.size() << " bytes against " << theirs.size() << ", first difference at byte "
                    << (differ.first - mine.begin()) << "\n"
                    << [&] {
                           std::string out;
                           char b[8];
                           std::size_t from = static_cast<std::size_t>(differ.first - mine.begin());
                           for (std::size_t k = from > 8 ? from - 8 : 0; k < std::min(from + 40, mine.size()); ++k) {
                               std::snprintf(b, sizeof b, "%02x/%02x ", mine[k], theirs[k]);
                               out += b;
                           }
                           return out;
                       }();
                ++compared;
            }
        }
    }
    std::cout << "rows re-encoded byte for byte: " << compared << "\n";
    EXPECT_GT(compared, 500u);
}

TEST(RowEncoder, CompressesTextAsAccessDoes) {
    struct Case {
        std::u16string text;
        bool allowed;
        std::size_t maxCompressed;
        bool compressed;
    };
    const Case cases[] = {
        {u"abc", true, 0xFFFF, true},       {u"ab", true, 0xFFFF, false},  // two characters stay plain
        {u"abc", false, 0xFFFF, false},     {u"caf\u00E9", true, 0xFFFF, true},
        {u"5 \u20AC", true, 0xFFFF, false},  // one character above U+00FF: all plain
        {u"a\u0000b", true, 0xFFFF, false},  // U+0000 would switch modes
        {std::u16string(1024, u'x'), true, 1024, true}, {std::u16string(1025, u'x'), true, 1024, false},
    };
    for (const Case& c : cases) {
        Bytes b = encodeText(c.text, c.allowed, c.maxCompressed);
        if (c.compressed) {
            ASSERT_EQ(b.size(), c.text.size() + 2);
            EXPECT_EQ(b[0], 0xFF);
            EXPECT_EQ(b[1], 0xFE);
        } else {
            EXPECT_EQ(b.size(), 2 * c.text.size());
        }
        std::u16string back;
        ASSERT_TRUE(decodeText(b, back));
        EXPECT_EQ(back, c.text);
    }
}

// Enough long-value pages to pass the first 512 pages: the global map row
// widens, and the column's inline maps (a 512-page window) become reference
// maps. Everything still reads back, in our reader and in mdbtools.
TEST(PageMaps, FileGrowsPastTheFirstMapWindow) {
    testsupport::TempDir dir;
    create::TableSpec spec{"Blobs", {testsupport::autoNumberColumn("Id"), testsupport::column("Data", ColumnType::Ole)},
                           {testsupport::primaryKey({"Id"})}};
    auto file = testsupport::DatabaseBuilder().table(spec).build(dir.path() / "blobs.mdb");
    std::vector<Bytes> values;
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto t = db->table("Blobs");
        for (int n = 0; n < 5; ++n) {
            Bytes v(kChainChunk * 130 + static_cast<std::size_t>(n), static_cast<std::uint8_t>(n + 1));
            t->insert({Null{}, v});
            values.push_back(std::move(v));
        }
        db->commit();
    }
    EXPECT_GT(std::filesystem::file_size(file), 600u * 4096);
    EXPECT_JET4_CHECK_OK(file);
    {
        auto db = Database::open(file);
        auto map = db->pager().page(1);
        std::size_t row0 = 4096 - (le16(map->data() + 14) & 0x1FFF);
        EXPECT_GT(row0, 69u) << "the global map did not widen";
        auto t = db->table("Blobs");
        auto scan = t->scan();
        RowId id;
        std::size_t n = 0;
        while (scan.next(id))
            EXPECT_EQ(t->read(id)[1], Value{values.at(n++)});
        EXPECT_EQ(n, values.size());
    }
    std::string exported = testsupport::run("mdb-export -b hex " + testsupport::shellQuote(file.string()) + " Blobs");
    EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 6);

    // A table made now has its pages past 512: its inline maps move their window.
    create::addTable(file, {"Later", {testsupport::textColumn("Name", 20)}, {testsupport::primaryKey({"Name"})}});
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto later = db->table("Later");
        for (int n = 0; n < 300; ++n)
            later->insert({toUtf16("name " + std::to_string(n))});
        EXPECT_EQ(later->read(later->seek(0, {std::u16string(u"name 299")}).at(0))[0], Value{std::u16string(u"name 299")});
        RowId owned = later->def().ownedPages;
        auto mapPage = db->pager().page(owned.page);
        std::size_t start = le16(mapPage->data() + 14 + 2 * owned.row) & 0x1FFF;
        EXPECT_EQ((*mapPage)[start], 0x00);                  // still inline
        EXPECT_GE(le32(mapPage->data() + start + 1), 512u);  // its window moved
        db->commit();
    }
    EXPECT_JET4_CHECK_OK(file);
}

}  // namespace
