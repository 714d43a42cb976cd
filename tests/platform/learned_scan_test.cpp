// A query answered from what an earlier scan of the same open database
// learned finds exactly the rows that testing every row finds, until the
// table may have changed; where it cannot learn, it tests every row.
#include <gtest/gtest.h>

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
// 1 + i % 7 and every fifth with a second code in slot 7 (rows move).
std::filesystem::path panels(const testsupport::TempDir& dir, std::size_t distinct) {
    parcelon::Shape shape;
    const auto file = testsupport::DatabaseBuilder()
                          .table(parcelon::panelSpec(shape))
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

// Every row tested, on a database of its own: the answer to compare with.
// `equalities` (column, text) all hold (`all`) or any of them.
std::vector<RowId> tested(const std::filesystem::path& file,
                          const std::vector<std::pair<std::string, std::string>>& equalities, bool all) {
    auto db = jet::Database::open(file);
    const auto panel = db->table("Panel");
    Table& table = *panel;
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

std::vector<RowId> tested(const std::filesystem::path& file, const std::string& literal) {
    std::vector<std::pair<std::string, std::string>> anySlot;
    for (int n = 1; n <= 7; ++n) anySlot.push_back({"SV" + std::to_string(n), literal});
    return tested(file, anySlot, false);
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

// A change of the table, or one undone, and the next query scans again.
TEST(LearnedScan, AChangeMakesTheNextQueryScanAgain) {
    testsupport::TempDir dir;
    const auto file = panels(dir, 40);
    auto db = jet::Database::open(file, {jet::OpenMode::Write});
    auto panel = db->table("Panel");
    const auto before = selected(*panel, anySlotEquals("DHL-INT"));
    ASSERT_FALSE(before.empty());
    const std::size_t sv1 = position(*panel, "SV1");
    panel->update(before.front(), {{sv1, std::u16string(u"NEW-CODE")}});
    const auto pagesBefore = panel->pagesRead();
    const auto found = selected(*panel, anySlotEquals("NEW-CODE"));
    EXPECT_GT(panel->pagesRead(), pagesBefore);
    EXPECT_EQ(found, std::vector<RowId>{before.front()});
    db->rollBack();
    panel = db->table("Panel");
    EXPECT_TRUE(selected(*panel, anySlotEquals("NEW-CODE")).empty());
    EXPECT_EQ(selected(*panel, anySlotEquals("DHL-INT")), before);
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
