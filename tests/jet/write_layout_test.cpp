// Layout rules that hold for everything written: at most 255 rows a page,
// rows that grow keep their place where their page has room, room kept for
// the fields of empty memo columns in wide rows, definitions over several
// pages, and pages an operation does not concern left byte for byte as they
// were.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "jet/base/error.h"
#include "jet/format/data_page.h"
#include "jet/format/data_page_writer.h"
#include "jet/format/row_cursor.h"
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

std::vector<PageBytes> pagesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<PageBytes> pages;
    PageBytes p;
    while (in.read(reinterpret_cast<char*>(p.data()), static_cast<std::streamsize>(p.size())))
        pages.push_back(p);
    return pages;
}

TEST(WriteLayout, AtMost255RowsOnAPage) {
    testsupport::TempDir dir;
    create::TableSpec tiny{"Tiny", {testsupport::column("Flag", ColumnType::Bool)}, {}};
    auto file = testsupport::DatabaseBuilder().table(tiny).build(dir.path() / "tiny.mdb");
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto t = db->table("Tiny");
        for (int i = 0; i < 600; ++i)
            t->insert({i % 2 == 0});
        db->commit();
    }
    auto db = Database::open(file);
    auto t = db->table("Tiny");
    std::map<std::uint32_t, std::size_t> perPage;
    auto scan = t->scan();
    RowId id;
    while (scan.next(id))
        ++perPage[id.page];
    std::size_t total = 0;
    for (const auto& [page, rows] : perPage) {
        EXPECT_LE(rows, 255u) << "page " << page;
        total += rows;
    }
    EXPECT_EQ(total, 600u);
    EXPECT_EQ(perPage.size(), 3u);
    EXPECT_JET4_CHECK_OK(file);
}

// An update that lengthens a row on a page with room rewrites the page: the
// row keeps its place and needs no pointer, and the rows stored below it
// move down and read as before, for the engine and for another reader.
TEST(WriteLayout, ARowThatGrowsWhereItsPageHasRoomStaysThere) {
    testsupport::TempDir dir;
    create::TableSpec spec{"Notes", {testsupport::textColumn("Text", 200)}, {}};
    std::vector<Row> rows;
    for (int n = 0; n < 10; ++n) rows.push_back({toUtf16("note " + std::to_string(n))});
    auto file = testsupport::DatabaseBuilder().table(spec).rows("Notes", rows).build(dir.path() / "notes.mdb");
    const auto size = std::filesystem::file_size(file);
    RowId third{};
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto t = db->table("Notes");
        auto scan = t->scan();
        for (int n = 0; n <= 3; ++n) ASSERT_TRUE(scan.next(third));
        t->update(third, {{0, std::u16string(u"note 3, now a good deal longer than it was when it was written")}});
        rows[3] = {std::u16string(u"note 3, now a good deal longer than it was when it was written")};
        db->commit();
    }
    EXPECT_EQ(std::filesystem::file_size(file), size);
    auto db = Database::open(file);
    auto t = db->table("Notes");
    EXPECT_FALSE(resolveRow(db->pager(), t->def(), third, t->where()).slot.pointer());
    auto scan = t->scan();
    std::size_t n = 0;
    for (RowId id; scan.next(id); ++n) EXPECT_EQ(t->read(id), rows.at(n)) << "row " << n;
    EXPECT_EQ(n, rows.size());
    const std::string exported = testsupport::run("mdb-export " + testsupport::shellQuote(file.string()) + " Notes");
    EXPECT_NE(exported.find("\"note 3, now a good deal longer than it was when it was written\"\n\"note 4\""),
              std::string::npos)
        << exported;
    EXPECT_JET4_CHECK_OK(file);
}

// A row that must leave its full page keeps only its 4-byte pointer there,
// and the bytes it gives up let the next row of the page that grows stay.
TEST(WriteLayout, AMovedRowLeavesOnlyItsPointerForTheRowsThatGrowNext) {
    testsupport::TempDir dir;
    create::TableSpec spec{"Notes", {testsupport::textColumn("Text", 255)}, {}};
    auto noteOf = [](int n, std::size_t length) {
        std::string text = "note " + std::to_string(n) + " ";
        return toUtf16(text + std::string(length - text.size(), 'x'));
    };
    std::vector<Row> rows;
    for (int n = 0; n < 80; ++n) rows.push_back({noteOf(n, 120)});
    auto file = testsupport::DatabaseBuilder().table(spec).rows("Notes", rows).build(dir.path() / "notes.mdb");
    RowId first{}, second{};
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto t = db->table("Notes");
        auto scan = t->scan();
        ASSERT_TRUE(scan.next(first));
        ASSERT_TRUE(scan.next(second));
        ASSERT_EQ(first.page, second.page);
        // Each grows by one byte more than the page has free: the first must
        // move, the second fits only in what the first gave up (120 bytes).
        const std::size_t free = freeBytes(*db->pager().page(first.page));
        ASSERT_LE(120 + free + 1, 255u);
        rows[0] = {noteOf(0, 120 + free + 1)};
        rows[1] = {noteOf(1, 120 + free + 1)};
        t->update(first, {{0, rows[0][0]}});
        t->update(second, {{0, rows[1][0]}});
        db->commit();
    }
    auto db = Database::open(file);
    auto t = db->table("Notes");
    const DataPage page(db->pager().page(first.page), first.page, t->def().tdefPage, t->where(), "the test");
    const RowSlot pointer = page.slot(first.row);
    EXPECT_TRUE(pointer.pointer());
    EXPECT_EQ(pointer.length(), 4u);
    EXPECT_FALSE(page.slot(second.row).pointer());
    auto scan = t->scan();
    std::size_t n = 0;
    for (RowId id; scan.next(id); ++n) EXPECT_EQ(t->read(id), rows.at(n)) << "row " << n;
    EXPECT_EQ(n, rows.size());
    const std::string exported = testsupport::run("mdb-export " + testsupport::shellQuote(file.string()) + " Notes");
    for (const Row& row : {rows[0], rows[1], rows[2]})
        EXPECT_NE(exported.find(toUtf8(std::get<std::u16string>(row[0]))), std::string::npos);
    EXPECT_JET4_CHECK_OK(file);
}

// A row resized where it is: the rows after it move and keep their bytes and
// numbers. A page whose rows are out of order is damage, never resized.
TEST(WriteLayout, RowsAreResizedInPlaceOnlyInTheUsualLayout) {
    PageBytes bytes{};
    const std::span<std::uint8_t> page(bytes);
    initDataPage(page, 2);
    const Bytes rows[] = {Bytes(10, 0xA0), Bytes(30, 0xB0), Bytes(20, 0xC0)};
    for (const Bytes& row : rows) appendRow(page, row);
    auto rowBytes = [&](std::size_t row) {
        const RowExtent e = rowExtent(page, row);
        return Bytes(page.begin() + static_cast<std::ptrdiff_t>(e.start), page.begin() + static_cast<std::ptrdiff_t>(e.end));
    };
    const std::size_t free = freeBytes(page);
    ASSERT_TRUE(canResize(page, 1, 4));
    EXPECT_TRUE(canResize(page, 1, 30 + free));
    EXPECT_FALSE(canResize(page, 1, 30 + free + 1));
    resizeRow(page, 1, Bytes(4, 0xB4), 0x4000);
    EXPECT_EQ(rowBytes(0), rows[0]);
    EXPECT_EQ(rowBytes(1), Bytes(4, 0xB4));
    EXPECT_EQ(rowExtent(page, 1).flags, 0x4000);
    EXPECT_EQ(rowBytes(2), rows[2]);
    EXPECT_EQ(freeBytes(page), free + 26);

    // Row 0 stored below row 1, so that row 1 would end before it starts:
    // damage, whichever row is to be resized.
    PageBytes damaged{};
    const std::span<std::uint8_t> other(damaged);
    initDataPage(other, 2);
    for (const Bytes& row : rows) appendRow(other, row);
    std::swap_ranges(other.begin() + 14, other.begin() + 16, other.begin() + 16);
    for (std::size_t row = 0; row < 3; ++row) EXPECT_THROW(canResize(other, row, 4), Error) << "row " << row;
}

// A short memo goes inside its row only while the row keeps 12 bytes for
// every memo or OLE column still empty, so that a later value always fits.
TEST(WriteLayout, WideRowsKeepRoomForEmptyMemoFields) {
    testsupport::TempDir dir;
    create::TableSpec wide{"Wide", {}, {}};
    for (int i = 0; i < 8; ++i)
        wide.columns.push_back(testsupport::textColumn("T" + std::to_string(i), 255));
    for (int i = 0; i < 6; ++i)
        wide.columns.push_back(testsupport::column("M" + std::to_string(i), ColumnType::Memo));
    auto file = testsupport::DatabaseBuilder().table(wide).build(dir.path() / "wide.mdb");
    // A row of 3,618 bytes besides the first text column. With 190 characters
    // there (380 bytes) 62 bytes remain: room for 42 bytes of memo, but not
    // beside the 60 bytes the five empty memo fields need.
    auto rowWith = [&](std::size_t textChars) {
        Row row(wide.columns.size());
        for (int i = 0; i < 8; ++i)
            row[static_cast<std::size_t>(i)] = std::u16string(i == 0 ? textChars : 255, u'\u0416');
        row[8] = std::u16string(40, u'm');
        return row;
    };
    auto db = Database::open(file, {OpenMode::Write});
    auto t = db->table("Wide");
    auto inlineMemo = [&](RowId id) {
        RowAt at = resolveRow(db->pager(), t->def(), id, t->where());
        RowView view(at.bytes(), t->def(), id, t->where());
        std::span<const std::uint8_t> field;
        EXPECT_TRUE(view.field(t->def().columns[8], field));
        return (le32(field.data()) & 0x80000000u) != 0;
    };
    RowId roomy = t->insert(rowWith(10));
    RowId tight = t->insert(rowWith(190));
    EXPECT_TRUE(inlineMemo(roomy));
    EXPECT_FALSE(inlineMemo(tight));
    // Every empty memo can still be filled.
    std::vector<std::pair<std::size_t, Value>> fill;
    for (std::size_t m = 9; m < 14; ++m)
        fill.emplace_back(m, std::u16string(500, u'z'));
    t->update(tight, fill);
    EXPECT_EQ(t->read(tight)[13], Value{std::u16string(500, u'z')});
    db->commit();
    t.reset();
    db.reset();
    EXPECT_JET4_CHECK_OK(file);
}

TEST(WriteLayout, DefinitionOverSeveralPages) {
    testsupport::TempDir dir;
    create::TableSpec wide{"Hundred", {}, {testsupport::primaryKey({"Column_000_with_a_long_name"})}};
    for (int i = 0; i < 140; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Column_%03d_with_a_long_name", i);
        wide.columns.push_back(testsupport::textColumn(name, 20));
    }
    Row row(140);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = toUtf16("v" + std::to_string(i));
    auto file = testsupport::DatabaseBuilder().table(wide).rows("Hundred", {row}).build(dir.path() / "hundred.mdb");
    auto db = Database::open(file);
    auto t = db->table("Hundred");
    EXPECT_GE(t->def().tdefPages.size(), 2u);
    EXPECT_EQ(t->def().columns.size(), 140u);
    EXPECT_EQ(t->read(t->seek(0, {std::u16string(u"v0")}).at(0)), row);
    EXPECT_JET4_CHECK_OK(file);
    std::string header = testsupport::run("mdb-export " + testsupport::shellQuote(file.string()) + " Hundred | head -1");
    EXPECT_NE(header.find("Column_139_with_a_long_name"), std::string::npos);
}

// The pages a Master insert may change: the page map, Master's definition,
// its map page, data and long-value pages, index pages, and new pages.
TEST(WriteLayout, UntouchedPagesStayByteIdentical) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = dir.copy(testsupport::parcelonFixture("Parcelon.mdb"));
    auto before = pagesOf(file);
    std::set<std::uint32_t> mayChange = {1};
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto master = db->table("Master");
        const TableDef& def = master->def();
        mayChange.insert(def.tdefPages.begin(), def.tdefPages.end());
        mayChange.insert(def.ownedPages.page);
        for (const auto& m : def.longValueMaps)
            mayChange.insert(m.ownedPages.page);
        for (const auto& r : def.realIndexes)
            mayChange.insert(r.usageMap.page);
        for (std::uint32_t p = 2; p < before.size(); ++p) {
            const PageBytes& page = before[p];
            bool lval = page[0] == 0x01 && le32(page.data() + 4) == 0x4C41564C;
            bool ours = (page[0] == 0x01 || page[0] == 0x03 || page[0] == 0x04) && le32(page.data() + 4) == def.tdefPage;
            if (lval || ours)
                mayChange.insert(p);
        }
        Row row = master->read(master->seek(0, {std::u16string(u"DHL-INT")}).at(0));
        row[0] = std::u16string(u"DHL-INT-DOC");
        master->insert(row);
        db->commit();
    }
    auto after = pagesOf(file);
    ASSERT_GE(after.size(), before.size());
    std::size_t changed = 0;
    for (std::uint32_t p = 0; p < before.size(); ++p) {
        if (before[p] == after[p])
            continue;
        ++changed;
        EXPECT_TRUE(mayChange.count(p)) << "page " << p << " changed";
    }
    EXPECT_GT(changed, 2u);
    EXPECT_EQ(before[0], after[0]);
    EXPECT_JET4_CHECK_OK(file);
}

// An update writes only what it changes: every other column of an Access
// row keeps the bytes Access stored, whatever our encoder would make of them.
TEST(WriteLayout, UpdateKeepsTheStoredBytesOfColumnsItLeavesAlone) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = dir.copy(testsupport::accessFixture("testV2000.mdb"));
    auto fields = [&](Table& t, RowId id) {
        RowAt at = resolveRow(t.pager(), t.def(), id, t.where());
        RowView view(at.bytes(), t.def(), id, t.where());
        std::vector<std::optional<Bytes>> out;
        for (const ColumnDef& c : t.def().columns) {
            std::span<const std::uint8_t> b;
            if (c.type != ColumnType::Bool && view.field(c, b))
                out.emplace_back(Bytes(b.begin(), b.end()));
            else
                out.emplace_back(std::nullopt);
        }
        return out;
    };
    auto db = Database::open(file, {OpenMode::Write});
    auto table = db->table("Table1");
    const std::size_t changed = 4;  // E, a Long
    ASSERT_EQ(table->def().columns[changed].name, "E");
    std::vector<RowId> ids;
    auto scan = table->scan();
    for (RowId id; scan.next(id);) ids.push_back(id);
    ASSERT_FALSE(ids.empty());
    for (RowId id : ids) {
        auto before = fields(*table, id);
        table->update(id, {{changed, std::int32_t{-7}}});
        auto after = fields(*table, id);
        for (std::size_t c = 0; c < before.size(); ++c) {
            if (c != changed) {
                EXPECT_EQ(before[c], after[c]) << table->def().columns[c].name;
            }
        }
        EXPECT_EQ(table->read(id)[changed], Value{std::int32_t{-7}});
    }
    db->commit();
    table.reset();
    db.reset();
    EXPECT_JET4_CHECK_OK(file);
}

}  // namespace
