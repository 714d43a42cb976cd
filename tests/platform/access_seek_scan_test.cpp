// On files Access wrote: for every text index that covers one column, each
// value found by seeking is exactly what a scan finds, also in other letter
// cases and with trailing blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "jet/format/text.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "platform/sql/parser.h"
#include "platform/sql/plan.h"
#include "tests/support/fixtures.h"

namespace {

// Makes an SQL text literal, doubling each single quote inside it: O'Brien becomes 'O''Brien'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Works byte by byte; in the default C locale only ASCII letters change. The cast to unsigned char
// is needed because toupper and tolower are undefined for negative values other than EOF.
std::string changeCase(std::string s, int (*to)(int)) {
    for (char& c : s) c = static_cast<char>(to(static_cast<unsigned char>(c)));
    return s;
}

struct Checked {
    std::size_t values = 0;
};

// Collects the columns that can be sought, takes sample values from each, and runs every sample
// through two plans that must select the same rows.
void checkTable(jet::Table& table, Checked& checked) {
    const jet::TableDef& def = table.def();
    // A set, so a column with several one-column indexes is tested once.
    std::set<std::size_t> seekable;
    for (const auto& logical : def.logicalIndexes) {
        const auto& real = def.realIndexes.at(logical.realIndex);
        if (real.columns.size() != 1) continue;
        const jet::ColumnDef* column = def.columnByNumber(real.columns[0].columnNumber);
        // An index names its column by number, but rows are read by position. The pointer's
        // distance from the start of def.columns gives that position.
        if (column && column->type == jet::ColumnType::Text)
            seekable.insert(static_cast<std::size_t>(column - def.columns.data()));
    }
    for (std::size_t position : seekable) {
        const std::string name = "[" + def.columns[position].name + "]";
        std::set<std::string> values;
        jet::Table::Scanner scanner = table.scan();
        // Stops at 25 different values, not 25 rows, which bounds the work on large tables.
        for (jet::RowId id; scanner.next(id) && values.size() < 25;) {
            const jet::Row row = table.read(id, {position});
            // A null holds no string, so get_if passes over it.
            if (const auto* text = std::get_if<std::u16string>(&row[position])) values.insert(jet::toUtf8(*text));
        }
        for (const std::string& value : values) {
            for (const std::string& literal :
                 {value, changeCase(value, std::toupper), changeCase(value, std::tolower), value + "  "}) {
                SCOPED_TRACE(def.name + "." + name + " = " + quoted(literal));
                const std::string condition = name + " = " + quoted(literal);
                const auto seek = platform::sql::makePlan(
                    platform::sql::parse("Select * From [" + def.name + "] Where " + condition), def);
                // A condition ANDed with itself selects the same rows but keeps the planner from
                // using seeks. The two asserts below confirm this; without them the test could
                // compare one method with itself.
                const auto scan = platform::sql::makePlan(
                    platform::sql::parse("Select * From [" + def.name + "] Where " + condition + " And " + condition), def);
                ASSERT_TRUE(seek.useSeeks);
                ASSERT_FALSE(scan.useSeeks);
                const auto found = platform::sql::selectRows(seek, table);
                EXPECT_EQ(found, platform::sql::selectRows(scan, table));
                // Only the value as stored must find a row. For the other spellings it is enough
                // that both plans agree.
                if (literal == value) {
                    EXPECT_FALSE(found.empty());
                }
            }
            ++checked.values;
        }
    }
}

}  // namespace

TEST(AccessFiles, SeeksAndScansAgreeOnEveryTextIndex) {
    REQUIRE_SHARED();
    Checked checked;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::sharedDir() / "fixtures" / "access")) {
        const std::string file = entry.path().filename().string();
        // The V1997 files are in the older Jet 3 format, which connections refuse to open.
        if (entry.path().extension() != ".mdb" || file.find("V1997") != std::string::npos) continue;
        SCOPED_TRACE(file);
        auto db = jet::Database::open(entry.path());
        for (const std::string& name : db->tableNames()) checkTable(*db->table(name), checked);
    }
    EXPECT_GT(checked.values, 50u);  // the sweep reached real indexes
}
