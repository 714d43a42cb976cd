// The page layer fails at the k-th write of one insert, of one growing update
// and of many updates held to go out together, for every k. The write order
// (jet/pager/write_order.h) admits one kind of damage only: the written
// table's indexes may lack the new entry or hold a half-made change (a crash
// between the row page and the index pages, or between two index pages).
// Rows never suffer: afterwards the file opens, every other row reads back
// unchanged, and each written row is complete or absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "jet/base/error.h"
#include "jet/format/data_page_writer.h"
#include "jet/os/fault.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/global_map.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;
namespace parcelon = demo::parcelon;

namespace {

using Contents = std::map<std::string, std::map<RowId, Row>>;

Contents readAll(const std::filesystem::path& file) {
    Contents all;
    auto db = Database::open(file);
    for (const auto& name : db->tableNames(true)) {
        auto t = db->table(name);
        auto scan = t->scan();
        RowId id;
        auto& rows = all[name];  // empty tables too
        while (scan.next(id))
            rows[id] = t->read(id);
    }
    return all;
}

// What `jet4 check` reports beyond index damage of the table written (its
// last line, OK or FAIL with the count, aside).
std::vector<std::string> inadmissibleDamage(const std::filesystem::path& file, const std::string& table) {
    std::string report = testsupport::jet4Check(file);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < report.size()) {
        std::size_t end = report.find('\n', start);
        std::string line = report.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? report.size() : end + 1;
        bool admitted = line.rfind("table '" + table + "': index '", 0) == 0 || line.rfind("note:", 0) == 0 ||
                        line.rfind("OK ", 0) == 0 || line.rfind("FAIL problems=", 0) == 0;
        if (!admitted)
            out.push_back(line);
    }
    return out;
}

std::uint64_t countWrites(const std::filesystem::path& file, const std::function<void(Database&)>& write) {
    os::FaultScope scope([](std::uint64_t, std::uint64_t) { return os::WriteFate::Write; });
    auto db = Database::open(file, {OpenMode::Write});
    write(*db);
    return scope.writesSeen();
}

// For each k: a fresh copy, the k-th write fails, then the checks above,
// `rowCompleteOrAbsent` on the rows and `fileCheck` on the file.
void sweep(const std::filesystem::path& original, const std::string& table, std::uint64_t leastWrites,
           const std::function<void(Database&)>& write,
           const std::function<void(const Contents& before, const Contents& after)>& rowCompleteOrAbsent,
           const std::function<void(const std::filesystem::path&)>& fileCheck = {}) {
    testsupport::TempDir dir;
    std::uint64_t writes = countWrites(dir.copy(original, "count.mdb"), write);
    ASSERT_GE(writes, leastWrites);
    Contents before = readAll(original);
    for (std::uint64_t k = 1; k <= writes; ++k) {
        SCOPED_TRACE("failing write " + std::to_string(k) + " of " + std::to_string(writes));
        auto file = dir.copy(original, "k" + std::to_string(k) + ".mdb");
        {
            os::FaultScope scope(os::failFrom(k));
            auto db = Database::open(file, {OpenMode::Write});
            EXPECT_THROW(write(*db), Error);
        }
        EXPECT_EQ(inadmissibleDamage(file, table), std::vector<std::string>{});
        Contents after = readAll(file);
        rowCompleteOrAbsent(before, after);
        if (fileCheck)
            fileCheck(file);
    }
}

// Every table as it was, but `table`, which may have gained `expected` once.
std::function<void(const Contents&, const Contents&)> insertedOnceOrNot(const std::string& table, const Row& expected) {
    return [table, expected](const Contents& before, const Contents& after) {
        for (const auto& [name, rows] : before) {
            if (name != table) {
                EXPECT_EQ(after.at(name), rows) << name;
            }
        }
        std::size_t copies = 0;
        for (const auto& [id, row] : after.at(table)) {
            if (before.at(table).count(id)) {
                EXPECT_EQ(row, before.at(table).at(id));
            } else {
                ++copies;
                EXPECT_EQ(row, expected);
            }
        }
        EXPECT_LE(copies, 1u);
    };
}

Row templateCopy(Database& db) {
    auto master = db.table("Master");
    Row row = master->read(master->seek(0, {std::u16string(u"DHL-INT")}).at(0));
    row[0] = std::u16string(u"DHL-INT-DOC");
    row[1] = std::u16string(u"DHL International Documents");
    return row;
}

TEST(FaultWrite, EveryWriteOfAnInsertWithLongValues) {
    testsupport::TempDir dir;
    auto original = testsupport::parcelonBuilder().build(dir.path() / "demo.mdb");
    Row expected;
    {
        auto db = Database::open(original);
        expected = templateCopy(*db);
    }
    sweep(original, "Master", 3, [](Database& db) { db.table("Master")->insert(templateCopy(db)); },
          insertedOnceOrNot("Master", expected));
}

// The fixture's global map is a reference map with no bitmap page yet: a row
// that needs a page of its own makes one. Whichever write fails, the map
// names no bitmap page that is not on disk and calls no page in use free.
TEST(FaultWrite, EveryWriteOfAnInsertThatMakesAGlobalBitmapPage) {
    REQUIRE_SHARED();
    auto original = testsupport::accessFixture("testRefGlobalV2000.mdb");
    Row wide;
    {
        auto db = Database::open(original);
        wide.resize(db->table("Table2")->def().columns.size());
        for (std::size_t c = 0; c < 70; ++c)  // 70 full text columns: more than any page has free
            wide[c] = std::u16string(50, u'x');
    }
    sweep(original, "Table2", 3, [&](Database& db) { db.table("Table2")->insert(wide); }, insertedOnceOrNot("Table2", wide),
          testsupport::expectNoPageInUseCalledFree);
}

const std::size_t kSv3 = 5, kBd3 = 12;

std::vector<std::pair<std::size_t, Value>> slotFilled() {
    return {{kSv3, std::u16string(u"DHL-INT-DOC")}, {kBd3, std::u16string(u"DHL Docs Only")}};
}

std::filesystem::path emptySlotPanelFile(const testsupport::TempDir& dir) {
    parcelon::Shape shape;
    shape.indexedSlots = true;
    return testsupport::DatabaseBuilder()
        .table(parcelon::panelSpec(shape))
        .rows("Panel", testsupport::emptySlotPanels(shape, 400))
        .build(dir.path() / "panels.mdb");
}

// Every table as it was, but the panels `filled` says, each as it was or with
// its slot 3 filled.
std::function<void(const Contents&, const Contents&)> filledOrNot(std::function<bool(RowId)> filled) {
    return [filled](const Contents& before, const Contents& after) {
        for (const auto& [name, rows] : before) {
            if (name != "Panel") {
                EXPECT_EQ(after.at(name), rows) << name;
            }
        }
        const auto& was = before.at("Panel");
        const auto& now = after.at("Panel");
        ASSERT_EQ(now.size(), was.size());
        for (const auto& [id, row] : was) {
            ASSERT_TRUE(now.count(id));
            if (!filled(id)) {
                EXPECT_EQ(now.at(id), row);
                continue;
            }
            Row updated = row;
            for (const auto& [position, value] : slotFilled()) updated[position] = value;
            EXPECT_TRUE(now.at(id) == row || now.at(id) == updated);
        }
    };
}

// A panel gets an empty slot filled: where its page has room the row grows
// in place, on a full page it must move.
TEST(FaultWrite, EveryWriteOfAGrowingUpdate) {
    testsupport::TempDir dir;
    auto original = emptySlotPanelFile(dir);
    // A row on the page with the most room grows where it is (its page and
    // the index); one on the page with the least moves (its new home, the
    // pointer left behind, the index).
    RowId roomy{}, cramped{};
    {
        auto db = Database::open(original);
        auto panel = db->table("Panel");
        std::size_t most = 0, least = kPageSize;
        auto scan = panel->scan();
        for (RowId id; scan.next(id);) {
            const std::size_t room = freeBytes(*db->pager().page(id.page));
            if (room > most) {
                most = room;
                roomy = id;
            }
            if (room < least) {
                least = room;
                cramped = id;
            }
        }
        // The two texts add at least 2 + 11 and 2 + 13 bytes.
        ASSERT_LT(least, 28u) << "no page too full for the row to grow where it is";
        ASSERT_GE(most, 28u) << "no page with room for the row to grow";
    }
    for (const auto& [target, leastWrites] : {std::pair{roomy, 2u}, std::pair{cramped, 3u}}) {
        SCOPED_TRACE(target == roomy ? "grows where it is" : "moves");
        sweep(original, "Panel", leastWrites,
              [&, target = target](Database& db) { db.table("Panel")->update(target, slotFilled()); },
              filledOrNot([target = target](RowId id) { return id == target; }));
    }
}

// Every panel filled, each save held for the next: rows grow in place, move
// to new pages and to pages whose own rows were saved before (from the last
// page to the first, rows move to pages after their own), and the held pages
// go out together. Whichever write fails, each panel is as it was or filled,
// and no pointer leads to a row that is not there.
TEST(FaultWrite, EveryWriteOfHeldUpdates) {
    testsupport::TempDir dir;
    auto original = emptySlotPanelFile(dir);
    for (bool lastFirst : {false, true}) {
        SCOPED_TRACE(lastFirst ? "last row first" : "in scan order");
        sweep(original, "Panel", 10,
              [&](Database& db) {
                  auto panel = db.table("Panel");
                  std::vector<RowId> ids;
                  auto scan = panel->scan();
                  for (RowId id; scan.next(id);) ids.push_back(id);
                  if (lastFirst) std::reverse(ids.begin(), ids.end());
                  for (RowId id : ids) panel->update(id, slotFilled(), Commit::Hold);
                  db.writeHeld();
              },
              filledOrNot([](RowId) { return true; }));
    }
}

}  // namespace
