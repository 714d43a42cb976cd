// The global page map when files grow large: an Access file whose map is a
// reference map takes new pages, a file grown past what the inline map can
// describe turns it into a reference map and keeps growing, and a reference
// map whose slot names no bitmap page is refused before anything is written.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "jet/base/error.h"
#include "jet/create/create.h"
#include "jet/format/long_value_writer.h"
#include "jet/format/text.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/csv.h"
#include "tests/support/file_surgeon.h"
#include "tests/support/fixtures.h"
#include "tests/support/global_map.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;
using testsupport::GlobalMapView;

namespace {

constexpr std::uint32_t kSlotPages = jet::kPagesPerBitmapPage;

std::uint32_t pagesOf(const std::filesystem::path& file) {
    return static_cast<std::uint32_t>(std::filesystem::file_size(file) / 4096);
}

std::string exported(const std::filesystem::path& file, const std::string& table) {
    return testsupport::run("mdb-export -b strip " + testsupport::shellQuote(file.string()) + " " +
                            testsupport::shellQuote(table));
}

// The pages in [from, to) whose bit is not what `expectFree` says.
std::vector<std::uint32_t> wrongBits(GlobalMapView& map, std::uint32_t from, std::uint32_t to,
                                     const std::function<bool(std::uint32_t)>& expectFree) {
    std::vector<std::uint32_t> wrong;
    for (std::uint32_t p = from; p < to; ++p)
        if (map.isFree(p) != expectFree(p))
            wrong.push_back(p);
    return wrong;
}

// Table2 of the fixture: 94 text columns. 70 of them full make a row that
// needs a page of its own.
Row pageSizedRow(const Table& t, int n) {
    Row row(t.def().columns.size());
    for (std::size_t c = 0; c < 70; ++c)
        row[c] = std::u16string(50, u'x');
    row[0] = toUtf16("wide " + std::to_string(n));
    return row;
}

std::map<RowId, Row> rowsOf(Table& t) {
    std::map<RowId, Row> rows;
    auto scan = t.scan();
    RowId id;
    while (scan.next(id))
        rows[id] = t.read(id);
    return rows;
}

// Its only other slot holds 0xFFFFFF80, a range past 2 GB that no file reaches.
TEST(GlobalMap, AccessFileWithAReferenceMapTakesNewPages) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = dir.copy(testsupport::accessFixture("testRefGlobalV2000.mdb"));
    const std::uint32_t before = pagesOf(file);
    std::vector<Row> wide;
    std::size_t table1Rows = 0;
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto t2 = db->table("Table2");
        for (int n = 0; n < 20; ++n) {
            wide.push_back(pageSizedRow(*t2, n));
            t2->insert(wide.back());
        }
        auto t1 = db->table("Table1");
        for (int n = 0; n < 300; ++n)
            t1->insert({toUtf16("row " + std::to_string(n)), toUtf16("b" + std::to_string(n % 17)), std::uint8_t{1},
                        std::int16_t{2}, std::int32_t{n}, 0.5, DateTime{40000.5}, Currency{10000}, n % 2 == 0});
        table1Rows = rowsOf(*t1).size();
        db->commit();
    }
    GlobalMapView map(file);
    ASSERT_EQ(map.type(), 1);
    EXPECT_EQ(map.slot(0), before) << "the bitmap page is the first page added";
    EXPECT_EQ(map.slot(24), 0xFFFFFF80u);
    EXPECT_GT(map.pageCount(), before + 20);
    EXPECT_EQ(wrongBits(map, 0, kSlotPages, [&](std::uint32_t p) { return p >= map.pageCount(); }),
              std::vector<std::uint32_t>{});
    EXPECT_JET4_CHECK_OK(file);

    auto db = Database::open(file);
    std::vector<Row> found;
    for (const auto& [id, row] : rowsOf(*db->table("Table2")))
        if (toUtf8(std::get<std::u16string>(row[0])).rfind("wide ", 0) == 0)
            found.push_back(row);
    EXPECT_EQ(found, wide);
    auto table2 = testsupport::parseCsv(exported(file, "Table2"));
    std::size_t wideExported = 0;
    for (const auto& record : table2)
        wideExported += record.at(0).text.rfind("wide ", 0) == 0 && record.at(1).text == std::string(50, 'x');
    EXPECT_EQ(wideExported, wide.size());
    EXPECT_EQ(testsupport::parseCsv(exported(file, "Table1")).size(), table1Rows + 1);
}

// A real Access file (with free pages inside it) grown by a table of large
// values past the 32,736 pages of the first bitmap page: the inline map
// widens as far as page 1 allows, then becomes a reference map of the same
// row length with every bit carried over, then takes a second bitmap page.
TEST(GlobalMap, FileGrownPastTheInlineLimitKeepsEveryBit) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = dir.copy(testsupport::parcelonFixture("Parcelon-2003.mdb"));
    std::set<std::uint32_t> freeInside;
    {
        GlobalMapView map(file);
        for (std::uint32_t p = 0; p < map.pageCount(); ++p)
            if (map.isFree(p))
                freeInside.insert(p);
        ASSERT_FALSE(freeInside.empty());
    }
    const std::string master = exported(file, "Master"), panel = exported(file, "Panel");
    create::addTable(file, {"Blobs",
                            {testsupport::autoNumberColumn("Id"), testsupport::column("Data", ColumnType::Ole)},
                            {testsupport::primaryKey({"Id"})}});
    auto blob = [](int n) {
        Bytes v(kChainChunk * 200 + static_cast<std::size_t>(n));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(n));
        return v;
    };
    int blobs = 0;
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto t = db->table("Blobs");
        while (db->pager().pageCount() < kSlotPages + 500)
            t->insert({Null{}, blob(blobs++)});
        db->commit();
    }
    GlobalMapView map(file);
    ASSERT_EQ(map.type(), 1);
    // The widest inline row 0 beside the 69-byte row 1: page 1 less its
    // header and two offsets, in whole 4-byte steps of bitmap.
    EXPECT_EQ(map.rowLength(), 5u + (4096 - 14 - 4 - 69 - 5) / 4 * 4);
    EXPECT_NE(map.slot(0), 0u);
    EXPECT_GE(map.slot(1), kSlotPages);
    EXPECT_EQ(wrongBits(map, 0, 2 * kSlotPages,
                        [&](std::uint32_t p) { return freeInside.count(p) || p >= map.pageCount(); }),
              std::vector<std::uint32_t>{});
    testsupport::expectNoPageInUseCalledFree(file);
    EXPECT_JET4_CHECK_OK(file);

    EXPECT_EQ(exported(file, "Master"), master);
    EXPECT_EQ(exported(file, "Panel"), panel);
    EXPECT_EQ(testsupport::parseCsv(exported(file, "Blobs")).size(), static_cast<std::size_t>(blobs) + 1);
    auto db = Database::open(file);
    int n = 0;
    for (const auto& [id, row] : rowsOf(*db->table("Blobs")))
        ASSERT_EQ(row[1], Value{blob(n++)}) << "blob " << n;
    EXPECT_EQ(n, blobs);
}

struct DamagedSlot {
    const char* name;
    std::function<std::uint32_t(testsupport::FileSurgeon&)> damage;  // the value put in slot 0
    std::function<std::string(std::uint32_t)> named;                 // what the refusal names
};

// A small file whose global map is made a reference map with no bitmap page
// (every page in use), then slot 0 damaged. A new table needs pages: each
// damage is found before the first byte is written.
TEST(GlobalMap, SlotThatNamesNoBitmapPageIsRefused) {
    auto page = [](std::uint32_t slot) { return "page " + std::to_string(slot) + ","; };
    const DamagedSlot cases[] = {
        {"not a page", [](testsupport::FileSurgeon&) { return 0xFFFFFF80u; }, page},
        {"past the end", [](testsupport::FileSurgeon& s) { return s.pageCount() + 3; }, page},
        {"a definition page", [](testsupport::FileSurgeon&) { return 2u; }, page},
        {"a bitmap page calling the end of the file in use",
         [](testsupport::FileSurgeon& s) {
             std::uint32_t added = s.pageCount();
             s.bytes().resize(s.bytes().size() + 4096);
             s.at(added, 0) = 0x05;
             s.at(added, 1) = 0x01;
             return added;
         },
         [](std::uint32_t slot) { return "calls page " + std::to_string(slot + 1); }},
    };
    testsupport::TempDir dir;
    auto original = testsupport::DatabaseBuilder()
                        .table({"Codes", {testsupport::textColumn("Code", 20)}, {}})
                        .build(dir.path() / "small.mdb");
    // The map made a reference map whose slot 0 holds `slot(surgeon)`.
    auto withSlot = [&](const std::string& name, const std::function<std::uint32_t(testsupport::FileSurgeon&)>& slot) {
        testsupport::FileSurgeon surgeon(original);
        std::size_t row0 = surgeon.get16(1, 14) & 0x1FFFu;
        for (std::size_t at = row0; at < 4096; ++at)
            surgeon.at(1, at) = 0;
        surgeon.at(1, row0) = 0x01;
        surgeon.put32(1, row0 + 1, slot(surgeon));
        auto file = dir.path() / (testsupport::testNameOf(name) + ".mdb");
        surgeon.save(file);
        return file;
    };
    auto sound = withSlot("sound", [](testsupport::FileSurgeon&) { return 0u; });
    create::addTable(sound, {"Later", {testsupport::textColumn("Name", 20)}, {}});
    EXPECT_JET4_CHECK_OK(sound);
    EXPECT_EQ(GlobalMapView(sound).slot(0), pagesOf(original));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t slot = 0;
        auto file = withSlot(c.name, [&](testsupport::FileSurgeon& s) { return slot = c.damage(s); });
        std::string before = testsupport::fileDigest(file);
        try {
            create::addTable(file, {"Later", {testsupport::textColumn("Name", 20)}, {}});
            ADD_FAILURE() << "a new table was made";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Damaged) << e.what();
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.named(slot)), std::string::npos) << e.what();
        }
        EXPECT_EQ(testsupport::fileDigest(file), before);
    }
}

}  // namespace

namespace {

// Jet 4 files end at 2 GB: a write that needs a page past it is refused
// (the file, mostly a hole here, keeps its size and its first pages).
TEST(GlobalMap, FileOf2GbTakesNoNewPage) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = dir.copy(testsupport::accessFixture("testRefGlobalV2000.mdb"));
    std::filesystem::resize_file(file, std::uintmax_t{2} << 30);
    std::string page1Before = testsupport::run("head -c 8192 " + testsupport::shellQuote(file.string()) + " | md5sum");
    try {
        create::addTable(file, {"Later", {testsupport::textColumn("Name", 20)}, {}});
        ADD_FAILURE() << "a new table was made";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Unsupported) << e.what();
        EXPECT_NE(std::string(e.what()).find("2 GB"), std::string::npos) << e.what();
    }
    EXPECT_EQ(std::filesystem::file_size(file), std::uintmax_t{2} << 30);
    EXPECT_EQ(testsupport::run("head -c 8192 " + testsupport::shellQuote(file.string()) + " | md5sum"), page1Before);
}

}  // namespace
