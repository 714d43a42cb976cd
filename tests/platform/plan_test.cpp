/*
 * Turns SQL text into plans and checks both what a plan decides and what running it costs. A query
 * is parsed, makePlan matches it against the table's definition and settles on index seeks or one
 * scan, and selectRows then carries that out on the table. The first test inspects the plan alone;
 * the second compares pages read for the two ways to the same row; the third counts calls to a
 * progress hook while scans run. Hooks belong to the thread and last as long as their ScanProgress
 * object, so the scopes in that test matter.
 */
#include <gtest/gtest.h>

#include "jet/table/database.h"
#include "jet/table/table.h"
#include "platform/sql/parser.h"
#include "platform/scan_progress.h"
#include "platform/sql/plan.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet_builder.h"

using namespace platformtest;

// Which conditions the indexes answer (Master: PrimaryKey on Service, an
// index on Carrier; Scope has none).
TEST(Plan, SeeksOnlyWhereIndexesAnswerTheWholeCondition) {
    REQUIRE_SHARED();
    auto db = jet::Database::open(parcelon());
    auto master = db->table("Master");
    struct Case {
        const char* where;
        std::size_t seeks;  // 0: one scan
    };
    // Each equality of an Or becomes one seek, so the fourth case counts 3, its parentheses making
    // no difference. One part without an index, such as Scope, turns the whole Or into a scan,
    // because that part's rows can only be found by testing them all. An And gets no seeks, even
    // when both its columns are indexed.
    const Case cases[] = {
        {"Service = 'DHL-INT'", 1},
        {"[Master].[Service] = 'DHL-INT'", 1},
        {"'DHL-INT' = service", 1},
        {"Service = 'A' Or Carrier = 'B' Or (Service = 'C')", 3},
        {"Service = 'A' Or Scope = 'B'", 0},
        {"Service = 'A' And Carrier = 'B'", 0},
        {"Service = 'A' Or (Service = 'B' And Carrier = 'C')", 0},
        {"Scope = 'INT'", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const auto plan = platform::sql::makePlan(
            platform::sql::parse(std::string("Select Service, Carrier From Master Where ") + c.where), master->def());
        EXPECT_EQ(plan.useSeeks, c.seeks != 0);
        EXPECT_EQ(plan.seeks.size(), c.seeks);
        // Positions in the table's definition, in the order selected: Service is column 0 and
        // Carrier column 2, whatever the condition.
        EXPECT_EQ(plan.columns, (std::vector<std::size_t>{0, 2}));
    }
}

// A seek reads the pages on the index path, not the table.
TEST(Plan, ASeekReadsFewerPagesThanAScan) {
    REQUIRE_SHARED();
    auto db = jet::Database::open(parcelon());
    auto master = db->table("Master");
    auto pagesFor = [&](const std::string& where) {
        const auto plan = platform::sql::makePlan(platform::sql::parse("Select * From Master Where " + where), master->def());
        // The counter runs on over the life of the table object, so only the difference belongs to
        // this query.
        const auto before = master->pagesRead();
        const auto rows = platform::sql::selectRows(plan, *master);
        EXPECT_EQ(rows.size(), 1u);
        return master->pagesRead() - before;
    };
    const auto seek = pagesFor("Service = 'DHL-INT'");
    // Repeating the equality with And leaves the answer at the same single row but rules out a
    // seek, so the two counts differ only by the way the row is found.
    const auto scan = pagesFor("Service = 'DHL-INT' And Service = 'DHL-INT'");
    EXPECT_LT(seek, scan);
}

// The scans call the thread's progress hook now and then, the plain scan and
// the threaded one alike, and a hook set inside another gives way to it at
// its end.
TEST(Plan, ScansReportProgressToTheThreadsHook) {
    testsupport::TempDir dir;
    demo::parcelon::Shape shape;
    const auto file = testsupport::DatabaseBuilder()
                          .table(demo::parcelon::panelSpec(shape))
                          .rows("Panel", testsupport::emptySlotPanels(shape, 5000))
                          .build(dir.path() / "panels.mdb");
    auto db = jet::Database::open(file);
    auto panel = db->table("Panel");
    std::size_t outerCalls = 0;
    const platform::ScanProgress outer([&] { ++outerCalls; });
    for (const char* where : {"", " Where SV1 = 'DHL-INT'"}) {
        SCOPED_TRACE(where);
        std::size_t calls = 0;
        {
            // The inner hook lives only for this block. While it does, it alone is called, which
            // is why the outer count is still 0 after both rounds.
            const platform::ScanProgress inner([&] { ++calls; });
            const auto plan =
                platform::sql::makePlan(platform::sql::parse(std::string("Select * From Panel") + where), panel->def());
            platform::sql::selectRows(plan, *panel);
        }
        EXPECT_GE(calls, 1u);
        EXPECT_EQ(outerCalls, 0u);
    }
    // With the inner hooks gone, the same full scan must reach the outer one again.
    const auto all = platform::sql::makePlan(platform::sql::parse("Select * From Panel"), panel->def());
    EXPECT_EQ(platform::sql::selectRows(all, *panel).size(), 5000u);
    EXPECT_GE(outerCalls, 1u);
}
