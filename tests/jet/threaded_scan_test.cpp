// A scan whose rows are tested on several threads finds what a scan testing
// row after row finds, moved rows included, and fails where it fails: however
// the pages are shared out.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "jet/base/error.h"
#include "jet/format/text.h"
#include "jet/index/text_key.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/file_surgeon.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;
namespace parcelon = demo::parcelon;

namespace {

const std::u16string kCode = u"DHL-INT-DOC";

// 2,000 panels on full pages; every third gets the code in SV3 (and so moves
// off its page), every seventh a caption in BD2, every fifth one in BD5,
// which the scans do not look for.
std::filesystem::path panelsWithMovedRows(const testsupport::TempDir& dir) {
    parcelon::Shape shape;
    auto file = testsupport::DatabaseBuilder()
                    .table(parcelon::panelSpec(shape))
                    .rows("Panel", testsupport::emptySlotPanels(shape, 2000))
                    .build(dir.path() / "panels.mdb");
    auto db = Database::open(file, {OpenMode::Write});
    auto panel = db->table("Panel");
    const std::size_t sv3 = static_cast<std::size_t>(panel->def().findColumn("SV3") - panel->def().columns.data());
    const std::size_t bd2 = static_cast<std::size_t>(panel->def().findColumn("BD2") - panel->def().columns.data());
    const std::size_t bd5 = static_cast<std::size_t>(panel->def().findColumn("BD5") - panel->def().columns.data());
    std::vector<RowId> ids;
    auto scan = panel->scan();
    for (RowId id; scan.next(id);) ids.push_back(id);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i % 3 == 0) panel->update(ids[i], {{sv3, kCode}});
        if (i % 7 == 0) panel->update(ids[i], {{bd2, std::u16string(u"Caption")}});
        if (i % 5 == 0) panel->update(ids[i], {{bd5, std::u16string(u"Caption")}});
    }
    db->commit();
    return file;
}

std::size_t position(const Table& table, const char* name) {
    return static_cast<std::size_t>(table.def().findColumn(name) - table.def().columns.data());
}

// SV3 = code Or BD2 = 'caption', tested row after row.
std::vector<RowId> plainScan(Table& table) {
    const index::TextMatcher code(kCode), caption(u"caption");
    const std::size_t sv3 = position(table, "SV3"), bd2 = position(table, "BD2");
    std::vector<RowId> found;
    std::u16string scratch;
    auto scan = table.scan();
    for (RowId id; scan.next(id);) {
        const Table::StoredRow row = scan.row();
        if (row.textEquals(sv3, code, scratch) || row.textEquals(bd2, caption, scratch)) found.push_back(id);
    }
    return found;
}

std::vector<RowId> threadedScan(Table& table, Table::ScanThreads threads,
                                const std::function<void()>& afterRound = {}) {
    const std::size_t sv3 = position(table, "SV3"), bd2 = position(table, "BD2");
    return table.select(
        [&]() -> Table::RowTest {
            return [sv3, bd2, code = index::TextMatcher(kCode), caption = index::TextMatcher(u"caption"),
                    scratch = std::u16string()](const Table::ScannedRow& row) mutable {
                return row.textEquals(sv3, code, scratch) || row.textEquals(bd2, caption, scratch);
            };
        },
        threads, afterRound);
}

// What a scan of the file throws, or nullopt.
template <class Scan>
std::optional<std::string> failureOf(const std::filesystem::path& file, Scan scan) {
    auto db = Database::open(file);
    try {
        scan(*db->table("Panel"));
    } catch (const Error& e) {
        return e.what();
    }
    return std::nullopt;
}

const Table::ScanThreads kSharings[] = {{1, 128}, {2, 1}, {2, 5}, {3, 2}, {4, 1}, {4, 7}, {5, 128}};

std::string sharing(const Table::ScanThreads& threads) {
    return std::to_string(threads.threads) + " threads, " + std::to_string(threads.pagesPerRound) + " pages a round";
}

}  // namespace

// The panels of panelsWithMovedRows, opened, and what a plain scan finds.
struct ScannedPanels {
    testsupport::TempDir dir;
    std::shared_ptr<Database> db = Database::open(panelsWithMovedRows(dir));
    decltype(db->table("Panel")) panel = db->table("Panel");
    std::vector<RowId> expected = plainScan(*panel);
};

TEST(ThreadedScan, FindsWhatAPlainScanFinds) {
    const ScannedPanels scanned;
    ASSERT_EQ(scanned.expected.size(), 2000u / 3 + 1 + 2000u / 7 + 1 - 2000u / 21 - 1);
    for (const Table::ScanThreads& threads : kSharings) {
        SCOPED_TRACE(sharing(threads));
        EXPECT_EQ(threadedScan(*scanned.panel, threads), scanned.expected);
    }
}

// The progress call comes on the calling thread once a round, the same rows
// found: a window that waits on that thread paints there.
TEST(ThreadedScan, ReportsEachRoundOnTheCallingThread) {
    const ScannedPanels scanned;
    std::set<std::uint32_t> pages;
    for (const RowId& id : scanned.expected) pages.insert(id.page);
    for (const Table::ScanThreads& threads : kSharings) {
        SCOPED_TRACE(sharing(threads));
        std::size_t calls = 0;
        bool elsewhere = false;
        const std::thread::id caller = std::this_thread::get_id();
        EXPECT_EQ(threadedScan(*scanned.panel, threads, [&] {
                      ++calls;
                      elsewhere = elsewhere || std::this_thread::get_id() != caller;
                  }),
                  scanned.expected);
        EXPECT_FALSE(elsewhere);
        // A round is at most pagesPerRound pages; the table has more pages than those holding matches.
        EXPECT_GE(calls, (pages.size() + threads.pagesPerRound - 1) / threads.pagesPerRound);
    }
}

// A page that is not a data page, then damaged rows ever earlier, the last a
// moved row's pointer: after each, every sharing reports the first failure
// that the plain scan reports.
TEST(ThreadedScan, FailsWhereAPlainScanFails) {
    testsupport::TempDir dir;
    auto file = panelsWithMovedRows(dir);
    testsupport::FileSurgeon surgeon(file);
    const std::vector<RowId> rows = surgeon.rows("Panel");
    const RowId early = rows[150], late = rows[1700];
    // A page near the end that no moved row points into.
    std::set<std::uint32_t> targets;
    for (RowId id : rows) {
        const testsupport::Slot slot = surgeon.slot(id.page, id.row);
        if (slot.flags & 0x4000) targets.insert(surgeon.get32(id.page, slot.start + 1) & 0xFFFFFF);
    }
    std::uint32_t lastPage = rows[1900].page;
    while (targets.count(lastPage)) ++lastPage;
    ASSERT_LT(early.page, late.page);
    ASSERT_LT(late.page, lastPage);
    ASSERT_LE(lastPage, rows.back().page);
    // A moved row before the early one, which this thread finds where it now is.
    std::optional<testsupport::Slot> moved;
    for (std::size_t i = 0; i < 150 && !moved; ++i)
        if (const testsupport::Slot slot = surgeon.slot(rows[i].page, rows[i].row); slot.flags & 0x4000) moved = slot;
    ASSERT_TRUE(moved.has_value());
    auto damageRow = [&](RowId id) {
        const testsupport::Slot slot = surgeon.slot(id.page, id.row);
        surgeon.put16(id.page, slot.start, 0xFFFF);  // more columns than the table has
    };
    struct Stage {
        const char* what;
        std::function<void()> damage;
    };
    const Stage stages[] = {
        {"a page that is not a data page", [&] { surgeon.at(lastPage, 0) = 0x02; }},
        {"a damaged late row", [&] { damageRow(late); }},
        {"a damaged early row", [&] { damageRow(early); }},
        {"a moved row pointing outside the file",
         [&] { surgeon.put32(moved->page, moved->start, surgeon.get32(moved->page, moved->start) | 0xFFFFFF00u); }},
    };
    // Damage is added from the end backwards: each stage's first failure is new.
    std::optional<std::string> previous;
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        stage.damage();
        const auto damaged = dir.path() / "damaged.mdb";
        surgeon.save(damaged);
        const auto expected = failureOf(damaged, plainScan);
        ASSERT_TRUE(expected.has_value());
        EXPECT_NE(expected, previous);
        previous = expected;
        for (const Table::ScanThreads& threads : kSharings) {
            SCOPED_TRACE(sharing(threads));
            EXPECT_EQ(failureOf(damaged, [&](Table& t) { threadedScan(t, threads); }), expected);
        }
        std::filesystem::remove(damaged);
    }
}
