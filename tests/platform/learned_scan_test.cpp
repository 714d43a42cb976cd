// A query answered from what an earlier scan of the same open database
// learned finds exactly the rows that testing every row finds, until the
// table may have changed; where it cannot learn, it tests every row.
#include <gtest/gtest.h>

#include <algorithm>

#include "jet/format/text.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "platform/sql/parser.h"
#include "platform/sql/plan.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet_builder.h"

namespace {

namespace parcelon = demo::parcelon;
using jet::RowId;
using jet::Table;

std::size_t position(const Table& table, const std::string& name) {
    return static_cast<std::size_t>(table.def().findColumn(name) - table.def().columns.data());
}

// The codes the panels get: equal under the database's `=` in several
// spellings (letter case, trailing blanks), and `distinct` codes in all.
std::vector<std::u16string> codes(std::size_t distinct) {
    std::vector<std::u16string> out = {u"DHL-INT", u"dhl-int  ", u"DHL-INT-DOC", u"UPS-STD", u"Dhl-Int", u"DHL-IN"};
    for (std::size_t n = out.size(); n < distinct; ++n) out.push_back(u"C" + jet::toUtf16(std::to_string(n)));
    out.resize(distinct);
    return out;
}

// 1,500 panels on full pages, panel i with code i % distinct in slot
// 1 + i % 7 and every fifth with a second code in slot 7 (rows move); with
// `master`, the Master table beside them.
std::filesystem::path panels(const testsupport::TempDir& dir, std::size_t distinct, bool master = false) {
    parcelon::Shape shape;
    testsupport::DatabaseBuilder builder;
    if (master) builder.table(parcelon::masterSpec(shape)).rows("Master", parcelon::masterRows(shape));
    const auto file = builder.table(parcelon::panelSpec(shape))
                          .rows("Panel", testsupport::emptySlotPanels(shape, 1500))
                          .build(dir.path() / "panels.mdb");
    auto db = jet::Database::open(file, {jet::OpenMode::Write});
    auto panel = db->table("Panel");
    const std::vector<std::u16string> code = codes(distinct);
    std::vector<RowId> ids;
    auto scan = panel->scan();
    for (RowId id; scan.next(id);) ids.push_back(id);
    auto slot = [&](std::size_t n) { return position(*panel, "SV" + std::to_string(n)); };
    for (std::size_t i = 0; i < ids.size(); ++i) {
        panel->update(ids[i], {{slot(1 + i % 7), code[i % distinct]}});
        if (i % 5 == 0) panel->update(ids[i], {{slot(7), code[(i / 5) % distinct]}});
    }
    db->commit();
    return file;
}

std::string anySlotEquals(const std::string& literal) {
    std::string where;
    for (int n = 1; n <= 7; ++n) where += (n > 1 ? " Or SV" : "SV") + std::to_string(n) + " = '" + literal + "'";
    return where;
}

std::vector<RowId> selected(Table& table, const std::string& where) {
    const auto plan = platform::sql::makePlan(platform::sql::parse("Select * From Panel Where " + where), table.def());
    return platform::sql::selectRows(plan, table);
}

using Equalities = std::vector<std::pair<std::string, std::string>>;

// Every row of the table as it stands tested, without what was learned: the
// answer to compare with. The `equalities` (column, text) all hold (`all`) or
// any of them.
std::vector<RowId> tested(Table& table, const Equalities& equalities, bool all) {
    std::vector<RowId> rows;
    std::u16string scratch;
    auto scan = table.scan();
    for (RowId id; scan.next(id);) {
        const Table::StoredRow row = scan.row();
        std::size_t held = 0;
        for (const auto& [column, text] : equalities)
            held += row.textEquals(position(table, column), jet::index::TextMatcher(jet::toUtf16(text)), scratch);
        if (all ? held == equalities.size() : held > 0) rows.push_back(id);
    }
    return rows;
}

Equalities anySlot(const std::string& literal) {
    Equalities equalities;
    for (int n = 1; n <= 7; ++n) equalities.push_back({"SV" + std::to_string(n), literal});
    return equalities;
}

std::vector<RowId> tested(Table& table, const std::string& literal) { return tested(table, anySlot(literal), false); }

// The same on a database of its own.
std::vector<RowId> tested(const std::filesystem::path& file, const Equalities& equalities, bool all) {
    auto db = jet::Database::open(file);
    return tested(*db->table("Panel"), equalities, all);
}

std::vector<RowId> tested(const std::filesystem::path& file, const std::string& literal) {
    return tested(file, anySlot(literal), false);
}

const char* const kLiterals[] = {"DHL-INT", "DHL-INT-DOC", "dhl-int", "DHL-INT   ", "UPS-STD", "C7", "NOWHERE"};

}  // namespace

// After the first query, the others on the same columns read no page, and
// each finds what testing every row finds.
TEST(LearnedScan, LaterQueriesAreAnsweredFromTheFirstScan) {
    testsupport::TempDir dir;
    const auto file = panels(dir, 40);
    auto db = jet::Database::open(file);
    auto panel = db->table("Panel");
    for (const char* literal : kLiterals) {
        SCOPED_TRACE(literal);
        const auto pagesBefore = panel->pagesRead();
        const auto rows = selected(*panel, anySlotEquals(literal));
        EXPECT_EQ(rows, tested(file, literal));
        if (literal != kLiterals[0]) {
            EXPECT_EQ(panel->pagesRead(), pagesBefore) << "answered without reading";
        }
    }
    EXPECT_FALSE(tested(file, "DHL-INT").empty());
    // Another shape of condition on the same columns, then one on a column not learned.
    const auto both = selected(*panel, "SV1 = 'DHL-INT' And SV7 = 'dhl-int'");
    EXPECT_EQ(both, tested(file, {{"SV1", "DHL-INT"}, {"SV7", "dhl-int"}}, true));
    EXPECT_FALSE(both.empty());
    const auto pagesBefore = panel->pagesRead();
    EXPECT_TRUE(selected(*panel, "BD1 = 'x'").empty());
    EXPECT_GT(panel->pagesRead(), pagesBefore) << "BD1 was not learned: a scan";
}

// An update of a row keeps what was learned, that row patched in; a row
// inserted, or a change undone, and the next query scans again.
TEST(LearnedScan, AnInsertOrAChangeUndoneMakesTheNextQueryScanAgain) {
    testsupport::TempDir dir;
    const auto file = panels(dir, 40);
    auto db = jet::Database::open(file, {jet::OpenMode::Write});
    auto panel = db->table("Panel");
    const auto before = selected(*panel, anySlotEquals("DHL-INT"));
    ASSERT_FALSE(before.empty());
    const std::size_t sv1 = position(*panel, "SV1");
    panel->update(before.front(), {{sv1, std::u16string(u"NEW-CODE")}});
    auto pagesBefore = panel->pagesRead();
    const auto patched = selected(*panel, anySlotEquals("NEW-CODE"));
    EXPECT_EQ(panel->pagesRead(), pagesBefore) << "the update was patched in";
    EXPECT_EQ(patched, std::vector<RowId>{before.front()});
    jet::Row row(panel->def().columns.size());
    row[sv1] = std::u16string(u"NEW-CODE");
    const RowId inserted = panel->insert(row);
    pagesBefore = panel->pagesRead();
    EXPECT_EQ(selected(*panel, anySlotEquals("NEW-CODE")), (std::vector<RowId>{before.front(), inserted}));
    EXPECT_GT(panel->pagesRead(), pagesBefore) << "a row it did not hold";
    db->rollBack();
    panel = db->table("Panel");
    EXPECT_TRUE(selected(*panel, anySlotEquals("NEW-CODE")).empty());
    EXPECT_GT(panel->pagesRead(), 0u) << "nothing learned before the rollback is kept";
    EXPECT_EQ(selected(*panel, anySlotEquals("DHL-INT")), before);
}

namespace {

// Every query answered without reading a page, as testing every row of the
// table as it stands answers it.
void expectAnsweredAsTested(Table& panel) {
    for (const char* literal : {"DHL-INT", "DHL-INT-DOC", "NEW-CODE", "new-code ", "C7", "NOWHERE"}) {
        SCOPED_TRACE(literal);
        const auto pagesBefore = panel.pagesRead();
        const auto rows = selected(panel, anySlotEquals(literal));
        EXPECT_EQ(panel.pagesRead(), pagesBefore) << "answered from what was learned";
        EXPECT_EQ(rows, tested(panel, literal));
    }
    // Other shapes: both, one column, one column twice.
    const struct {
        const char* where;
        Equalities equalities;
        bool all;
    } shapes[] = {
        {"SV1 = 'DHL-INT' And SV7 = 'dhl-int'", {{"SV1", "DHL-INT"}, {"SV7", "dhl-int"}}, true},
        {"SV3 = 'NEW-CODE'", {{"SV3", "NEW-CODE"}}, true},
        {"SV1 = 'DHL-INT' Or SV1 = 'C7' Or SV6 = 'new-code'", {{"SV1", "DHL-INT"}, {"SV1", "C7"}, {"SV6", "NEW-CODE"}}, false},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.where);
        const auto pagesBefore = panel.pagesRead();
        const auto rows = selected(panel, shape.where);
        EXPECT_EQ(panel.pagesRead(), pagesBefore);
        EXPECT_EQ(rows, tested(panel, shape.equalities, shape.all));
    }
}

}  // namespace

// Updates of the rows, moving them off their pages and moving moved rows
// again, NULLs and new values among them: every later query is answered
// from what the first scan learned, patched, and finds what testing every
// row finds.
TEST(LearnedScan, UpdatesOfItsRowsArePatchedIn) {
    testsupport::TempDir dir;
    const auto file = panels(dir, 40);
    auto db = jet::Database::open(file, {jet::OpenMode::Write});
    auto panel = db->table("Panel");
    std::vector<RowId> ids;
    auto scan = panel->scan();
    for (RowId id; scan.next(id);) ids.push_back(id);
    ASSERT_EQ(selected(*panel, anySlotEquals("DHL-INT")), tested(*panel, "DHL-INT"));
    auto column = [&](const std::string& name) { return position(*panel, name); };
    const std::u16string caption(30, u'x');  // a full BD column: the row grows off its page
    struct Update {
        std::size_t row;
        std::vector<std::pair<std::string, jet::Value>> changes;
    };
    const Update updates[] = {
        {0, {{"SV1", std::u16string(u"NEW-CODE")}}},                              // a new value
        {1, {{"SV2", std::u16string(u"new-code ")}}},                             // its other spelling
        {5, {{"SV7", jet::Null{}}}},                                              // a moved row's code gone
        {7, {{"BD1", caption}, {"BD2", caption}, {"BD3", caption}}},              // moves off its page
        {7, {{"SV3", std::u16string(u"DHL-INT")}}},                               // the moved row again
        {7, {{"BD4", caption}, {"BD5", caption}, {"SV7", std::u16string(u"dhl-int")}}},  // and moves again
        {10, {{"SV1", std::u16string(u"DHL-INT")}, {"SV7", std::u16string(u"DHL-INT")}}},
        {ids.size() - 1, {{"SV4", std::u16string(u"NEW-CODE")}, {"BD6", caption}, {"BD7", caption}}},
    };
    for (const Update& update : updates) {
        SCOPED_TRACE("row " + std::to_string(update.row));
        std::vector<std::pair<std::size_t, jet::Value>> changes;
        for (const auto& [name, value] : update.changes) changes.push_back({column(name), value});
        panel->update(ids[update.row], changes);
        expectAnsweredAsTested(*panel);
    }
    // Many rows moved, as an installation moves them.
    for (std::size_t i = 0; i < ids.size(); i += 3)
        panel->update(ids[i], {{column("BD" + std::to_string(1 + i % 7)), caption}, {column("SV6"), std::u16string(u"NEW-CODE")}});
    expectAnsweredAsTested(*panel);
    // After the commit, what now stands.
    db->commit();
    expectAnsweredAsTested(*panel);
    const auto answered = selected(*panel, anySlotEquals("NEW-CODE"));
    db.reset();
    panel.reset();
    EXPECT_EQ(answered, tested(file, "NEW-CODE"));
}

// A new value that finds no code: the next query scans again, and is right.
TEST(LearnedScan, AnUpdateWithNoRoomForItsValueScansAgain) {
    testsupport::TempDir dir;
    const auto file = panels(dir, 255);  // every code taken
    auto db = jet::Database::open(file, {jet::OpenMode::Write});
    auto panel = db->table("Panel");
    const auto first = selected(*panel, anySlotEquals("C7"));
    ASSERT_FALSE(first.empty());
    auto pagesBefore = panel->pagesRead();
    const auto second = selected(*panel, anySlotEquals("C8"));
    ASSERT_EQ(panel->pagesRead(), pagesBefore) << "learned";
    ASSERT_EQ(second, tested(*panel, "C8"));
    panel->update(first.front(), {{position(*panel, "SV2"), std::u16string(u"ONE-TOO-MANY")}});
    pagesBefore = panel->pagesRead();
    EXPECT_EQ(selected(*panel, anySlotEquals("ONE-TOO-MANY")), std::vector<RowId>{first.front()});
    EXPECT_GT(panel->pagesRead(), pagesBefore);
}

// A change to another table's pages leaves what was learned of Panel true.
TEST(LearnedScan, AChangeToAnotherTableKeepsIt) {
    testsupport::TempDir dir;
    const auto file = panels(dir, 40, true);
    auto db = jet::Database::open(file, {jet::OpenMode::Write});
    auto panel = db->table("Panel");
    auto master = db->table("Master");
    ASSERT_EQ(selected(*panel, anySlotEquals("DHL-INT")), tested(*panel, "DHL-INT"));
    const std::size_t service = static_cast<std::size_t>(master->def().findColumn("Service") - master->def().columns.data());
    jet::Row row = master->read(master->select([] { return [](const Table::ScannedRow&) { return true; }; }).front());
    row[service] = std::u16string(u"NEW-CODE");
    for (std::size_t i = 0; i < row.size(); ++i)
        if (master->def().columns[i].isAutoLong() || master->def().columns[i].isAutoGuid()) row[i] = jet::Null{};
    master->insert(row);
    expectAnsweredAsTested(*panel);
}


// More distinct values than it can learn: every query tests every row.
TEST(LearnedScan, TooManyDistinctValuesAreTestedRowByRow) {
    testsupport::TempDir dir;
    const auto file = panels(dir, 400);
    auto db = jet::Database::open(file);
    auto panel = db->table("Panel");
    for (const char* literal : {"DHL-INT", "C300", "C7"}) {
        SCOPED_TRACE(literal);
        const auto pagesBefore = panel->pagesRead();
        EXPECT_EQ(selected(*panel, anySlotEquals(literal)), tested(file, literal));
        EXPECT_GT(panel->pagesRead(), pagesBefore);
    }
}

// On the shipped database, the panels that offer the template given the
// service in their first free slot, as an installation gives it.
TEST(LearnedScan, AnInstallationsUpdatesOnTheShippedDatabase) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb");
    auto db = jet::Database::open(file, {jet::OpenMode::Write});
    auto panel = db->table("Panel");
    const auto offering = selected(*panel, anySlotEquals("DHL-INT"));
    ASSERT_FALSE(offering.empty());
    for (const RowId id : offering) {
        const Table::StoredRow row = panel->open(id);
        std::u16string text;
        for (int n = 1; n <= 7; ++n) {
            const std::size_t slot = position(*panel, "SV" + std::to_string(n));
            if (row.text(slot, text) && !text.empty()) continue;
            panel->update(id, {{slot, std::u16string(u"DHL-INT-DOC")},
                               {position(*panel, "BD" + std::to_string(n)), std::u16string(u"DHL Docs")}});
            break;
        }
        expectAnsweredAsTested(*panel);
    }
    EXPECT_FALSE(tested(*panel, "DHL-INT-DOC").empty());
}

// However many values the columns hold (to the most the codes hold):
// learned, and answered as testing every row answers, conditions that mix
// Ands and Ors among them.
TEST(LearnedScan, ConditionsMixingAndsAndOrsAreAnsweredAtAnyNumberOfValues) {
    for (const std::size_t distinct : {6u, 15u, 16u, 40u}) {
        SCOPED_TRACE(distinct);
        testsupport::TempDir dir;
        auto db = jet::Database::open(panels(dir, distinct));
        auto panel = db->table("Panel");
        ASSERT_EQ(selected(*panel, anySlotEquals("DHL-INT")), tested(*panel, "DHL-INT"));
        expectAnsweredAsTested(*panel);
        const auto pagesBefore = panel->pagesRead();
        auto expected = tested(*panel, {{"SV1", "DHL-INT"}, {"SV3", "UPS-STD"}}, false);
        const auto also = tested(*panel, {{"SV7", "dhl-int"}, {"SV2", "C5"}}, true);
        expected.insert(expected.end(), also.begin(), also.end());
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        const auto pagesTested = panel->pagesRead();
        EXPECT_EQ(selected(*panel, "SV1 = 'DHL-INT' Or SV3 = 'UPS-STD' Or (SV7 = 'dhl-int' And SV2 = 'C5')"), expected);
        EXPECT_EQ(panel->pagesRead(), pagesTested) << "answered from what was learned";
        EXPECT_GT(pagesTested, pagesBefore);
    }
}
