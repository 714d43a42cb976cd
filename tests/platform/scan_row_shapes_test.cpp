// Rows of the shapes a scan's short cuts could misread: moved rows, a text
// stored with switches between one- and two-byte runs, a row that holds
// fewer columns than the table, a row whose last variable column is left
// out. A query learned once, threaded scans however shared out and a plain
// scan find the rows that the values written say they should.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "jet/format/text.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "platform/sql/parser.h"
#include "platform/sql/plan.h"
#include "tests/support/file_surgeon.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet_builder.h"

namespace {

using jet::RowId;
using jet::Table;

constexpr std::size_t kRows = 400;
const char* const kTexts[] = {"T1", "T2", "T10", "T11"};

std::size_t position(const Table& table, const std::string& name) {
    return static_cast<std::size_t>(table.def().findColumn(name) - table.def().columns.data());
}

// What row i holds, as written: T1 one of four codes, T10 and T11 now and
// then, and every third row T2 later, with captions that move it off its page.
std::optional<std::string> written(std::size_t i, const std::string& column) {
    static const char* const kCodes[] = {"DHL-INT", "dhl-int  ", "DHL-INT-ECO", "UPS"};
    if (column == "T1") return kCodes[i % 4];
    if (column == "T2" && i % 3 == 0) return "DHL-INT";
    if (column == "T10" && i % 9 == 0) return "DHL-INT";
    if (column == "T11" && i % 11 == 0) return "DHL-INT";
    return std::nullopt;
}

bool equalsCode(const std::optional<std::string>& value) { return value == "DHL-INT" || value == "dhl-int  "; }

// Which rows were given a shape by hand, by their number.
struct Shaped {
    std::size_t switchedRuns = 6;   // T1 "DHL-INT-ECO" rewritten as "DHL-INT" with run switches; moved
    std::size_t switchedInPlace = 10;  // the same, on its own page
    std::size_t fewerColumns = 18;  // claims 10 columns: T10 and T11 are not in it
    std::size_t shorterTable = 22;  // one variable offset fewer: T11 is not in it
};

// The value a query sees in row i's column after the surgery.
std::optional<std::string> seen(std::size_t i, const std::string& column) {
    const Shaped shaped;
    if (column == "T1" && (i == shaped.switchedRuns || i == shaped.switchedInPlace)) return "DHL-INT";
    if (i == shaped.fewerColumns && (column == "T10" || column == "T11")) return std::nullopt;
    if (i == shaped.shorterTable && column == "T11") return std::nullopt;
    return written(i, column);
}

struct ShapedTable {
    testsupport::TempDir dir;
    std::filesystem::path file;
    std::vector<RowId> ids;  // row i's id
};

void build(ShapedTable& out) {
    jet::create::TableSpec spec{"Shapes", {testsupport::column("ID", jet::ColumnType::Long)}, {}};
    for (int k = 1; k <= 11; ++k) spec.columns.push_back(testsupport::textColumn("T" + std::to_string(k), 20));
    std::vector<jet::Row> rows;
    for (std::size_t i = 0; i < kRows; ++i) {
        jet::Row row(12);
        row[0] = static_cast<std::int32_t>(i);
        for (const std::string column : {"T1", "T10", "T11"})
            if (const auto value = written(i, column)) row[std::stoul(column.substr(1))] = jet::toUtf16(*value);
        rows.push_back(row);
    }
    const auto built = testsupport::DatabaseBuilder().table(spec).rows("Shapes", rows).build(out.dir.path() / "built.mdb");
    {
        auto db = jet::Database::open(built, {jet::OpenMode::Write});
        auto table = db->table("Shapes");
        auto scan = table->scan();
        for (RowId id; scan.next(id);) out.ids.push_back(id);
        // Captions no query tests fill the rows, so that they leave their pages.
        std::vector<std::pair<std::size_t, jet::Value>> filled;
        for (int k = 3; k <= 9; ++k) filled.push_back({position(*table, "T" + std::to_string(k)), std::u16string(20, u'c')});
        for (std::size_t i = 0; i < kRows; ++i) {
            if (const auto value = written(i, "T2")) {
                filled.push_back({position(*table, "T2"), jet::toUtf16(*value)});
                table->update(out.ids[i], filled);
                filled.pop_back();
            }
        }
        db->commit();
    }
    testsupport::FileSurgeon surgeon(built);
    const Shaped shaped;
    // "DHL-INT" in 13 bytes, as "DHL-INT-ECO" took: a two-byte run for "-I".
    const std::uint8_t switched[] = {0xFF, 0xFE, 'D', 'H', 'L', 0x00, '-', 0x00, 'I', 0x00, 0x00, 'N', 'T'};
    for (std::size_t i : {shaped.switchedRuns, shaped.switchedInPlace}) {
        const auto spot = surgeon.field("Shapes", out.ids[i], "T1");
        ASSERT_TRUE(spot.has_value());
        ASSERT_EQ(spot->length, sizeof switched);
        EXPECT_EQ(spot->page != out.ids[i].page, written(i, "T2").has_value()) << "moved as T2 was filled";
        for (std::size_t k = 0; k < sizeof switched; ++k) surgeon.at(spot->page, spot->offset + k) = switched[k];
    }
    const auto fewer = surgeon.field("Shapes", out.ids[shaped.fewerColumns], "T10");
    ASSERT_TRUE(fewer.has_value());
    surgeon.put16(fewer->page, fewer->slot.start, 10);
    const auto shorter = surgeon.field("Shapes", out.ids[shaped.shorterTable], "T11");
    ASSERT_TRUE(shorter.has_value());
    const std::size_t countAt = shorter->slot.end - 2 - 2;  // two mask bytes for twelve columns
    ASSERT_EQ(surgeon.get16(shorter->page, countAt), 11);
    surgeon.put16(shorter->page, countAt, 10);
    out.file = out.dir.path() / "shaped.mdb";
    surgeon.save(out.file);
}

// The rows where any of `columns` equals the code, as the values seen say.
std::vector<RowId> expected(const ShapedTable& shaped, const std::vector<std::string>& columns) {
    std::vector<RowId> rows;
    for (std::size_t i = 0; i < kRows; ++i)
        for (const std::string& column : columns)
            if (equalsCode(seen(i, column))) {
                rows.push_back(shaped.ids[i]);
                break;
            }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string anyEquals(const std::vector<std::string>& columns, const std::string& literal) {
    std::string where;
    for (const std::string& column : columns) where += (where.empty() ? "" : " Or ") + column + " = '" + literal + "'";
    return where;
}

std::vector<RowId> queried(Table& table, const std::string& where) {
    const auto plan = platform::sql::makePlan(platform::sql::parse("Select * From Shapes Where " + where), table.def());
    return platform::sql::selectRows(plan, table);
}

std::vector<RowId> plainScan(Table& table, const std::vector<std::string>& columns, const std::u16string& literal) {
    const jet::index::TextMatcher matcher(literal);
    std::vector<RowId> rows;
    std::u16string scratch;
    auto scan = table.scan();
    for (RowId id; scan.next(id);) {
        const Table::StoredRow row = scan.row();
        for (const std::string& column : columns)
            if (row.textEquals(position(table, column), matcher, scratch)) {
                rows.push_back(id);
                break;
            }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<RowId> threadedScan(Table& table, const std::vector<std::string>& columns, const std::u16string& literal,
                                Table::ScanThreads threads) {
    std::vector<std::size_t> positions;
    for (const std::string& column : columns) positions.push_back(position(table, column));
    std::vector<RowId> rows = table.select(
        [&]() -> Table::RowTest {
            return [positions, matcher = jet::index::TextMatcher(literal),
                    scratch = std::u16string()](const Table::ScannedRow& row) mutable {
                for (std::size_t p : positions)
                    if (row.textEquals(p, matcher, scratch)) return true;
                return false;
            };
        },
        threads);
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace

TEST(ScanRowShapes, EveryWayOfScanningFindsWhatTheValuesSay) {
    ShapedTable shaped;
    ASSERT_NO_FATAL_FAILURE(build(shaped));
    const std::vector<std::vector<std::string>> conditions = {
        {"T1", "T2", "T10", "T11"}, {"T1"}, {"T10"}, {"T11"}, {"T2", "T11"}};
    auto db = jet::Database::open(shaped.file);
    auto table = db->table("Shapes");
    for (const auto& columns : conditions) {
        SCOPED_TRACE(anyEquals(columns, "DHL-INT"));
        const auto rows = expected(shaped, columns);
        ASSERT_FALSE(rows.empty());
        // The first query learns the table; the others are answered from it.
        for (const char* literal : {"DHL-INT", "dhl-int", "DHL-INT   "}) EXPECT_EQ(queried(*table, anyEquals(columns, literal)), rows);
        EXPECT_EQ(plainScan(*table, columns, u"Dhl-Int"), rows);
        for (const Table::ScanThreads threads : {Table::ScanThreads{1, 128}, Table::ScanThreads{2, 1}, Table::ScanThreads{4, 3}})
            EXPECT_EQ(threadedScan(*table, columns, u"DHL-INT", threads), rows);
    }
    EXPECT_NE(table->scanMemo(), nullptr) << "the queries were answered from what the first one learned";
    // The rows shaped by hand read as the values seen say, one column at a time.
    const Shaped hand;
    for (std::size_t i : {hand.switchedRuns, hand.switchedInPlace, hand.fewerColumns, hand.shorterTable}) {
        const Table::StoredRow row = table->open(shaped.ids[i]);
        for (const char* column : kTexts) {
            SCOPED_TRACE("row " + std::to_string(i) + ", " + column);
            std::u16string text;
            const bool held = row.text(position(*table, column), text);
            const auto value = seen(i, column);
            ASSERT_EQ(held, value.has_value());
            if (held) {
                EXPECT_EQ(jet::toUtf8(text), *value);
            }
        }
    }
}
