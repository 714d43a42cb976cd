// An update spliced into the stored row's bytes writes exactly what a rebuild
// of the whole row writes: the same updates, run once each way on two copies
// of a file, leave the copies byte for byte equal. The updates cycle through
// every column with NULLs, short and long, compressible and two-byte texts,
// memo and OLE values inline and stored apart, so that rows grow, shrink,
// move, and moved rows change again; indexed columns change too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "jet/base/error.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/row_writer.h"
#include "jet/table/table.h"
#include "tests/support/file_surgeon.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;
namespace fs = std::filesystem;
using testsupport::column;
using testsupport::repeatedText;
using testsupport::textColumn;
namespace jc = jet::create;

namespace {

// The values a column takes in turn, each one the column can hold.
std::vector<Value> valuesFor(const ColumnDef& c) {
    // c.length counts bytes, and a character of an uncompressed text takes two: a column of 80
    // bytes holds 40 characters. Every text below is cut to that size, so no value is refused for
    // being too long.
    const std::size_t chars = c.length / 2;
    auto text = [&](std::u16string s) -> Value { return s.substr(0, chars); };
    switch (c.type) {
    case ColumnType::Bool: return {true, Null{}, false, true};
    case ColumnType::Byte: return {std::uint8_t{7}, Null{}, std::uint8_t{200}};
    case ColumnType::Int: return {std::int16_t{-3}, Null{}, std::int16_t{31000}};
    case ColumnType::Long: return {std::int32_t{123456}, Null{}, std::int32_t{-9}};
    case ColumnType::Currency: return {Currency{123450000}, Null{}, Currency{-1}};
    case ColumnType::Single: return {1.5f, Null{}, -0.25f};
    case ColumnType::Double: return {2.25, Null{}, 1e300};
    case ColumnType::DateTime: return {DateTime{40000.5}, Null{}, DateTime{-5.25}};
    case ColumnType::Guid: {
        Guid g;
        // The bytes differ from each other, so a swapped or shifted byte shows: 0x01, 0x12, 0x23
        // and so on, and the sixteenth, 15 * 17 + 1 = 256, wraps to 0x00.
        for (std::size_t i = 0; i < g.bytes.size(); ++i)
            g.bytes[i] = static_cast<std::uint8_t>(i * 17 + 1);
        return {g, Null{}};
    }
    case ColumnType::Numeric: return {Decimal{false, 0, 7}, Null{}, Decimal{true, 0, 3}};
    case ColumnType::Text:
        // The texts fall on both sides of the compression rule: two characters stay plain, longer
        // texts with all characters below U+0100 can be compressed, and one U+03A9 keeps the whole
        // text at two bytes a character. That letter comes first in its text, so cutting to a
        // narrow column cannot remove it.
        return {text(u"ab"),
                Null{},
                text(repeatedText(u"Compressible text ", chars)),
                text(u""),
                text(repeatedText(u"\u03a9mega two-byte ", chars)),
                text(u"caf\u00e9 au lait"),
                text(repeatedText(u"xyz", chars / 3))};
    case ColumnType::Memo:
        return {std::u16string(u"short memo"),
                Null{},
                repeatedText(u"a memo stored in pages of its own ", 700),
                std::u16string(u""),
                repeatedText(u"\u03a9 two-byte memo ", 90),
                repeatedText(u"inline", 40)};
    // 5000 bytes exceed a page of 4096, so that value cannot stay in the row. The NULL and the
    // small values around it make the same field change between the two forms of storage.
    case ColumnType::Ole: return {Bytes(10, 0xAB), Null{}, Bytes(5000, 0x5C), Bytes(40, 0x01)};
    case ColumnType::Binary:
        // A fixed column gets values of exactly its length. A variable one also gets a short and
        // an empty value; the minimum with 5 keeps the short one valid in columns narrower than
        // that.
        if (c.isFixed())
            return {Bytes(c.length, 0x11), Null{}, Bytes(c.length, 0x00)};
        return {Bytes(std::min<std::size_t>(c.length, 5), 0x22), Null{}, Bytes(c.length, 0x33), Bytes{}};
    // An empty list marks a column that runUpdates must leave alone.
    case ColumnType::Internal: return {};
    }
    return {};
}

// What one pass over a file leaves to compare besides its bytes. The outcomes stand in update
// order, so entry n of a spliced run and entry n of a rebuilt run belong to the same update.
struct Run {
    std::vector<std::string> outcomes;  // one per update: "ok" or the error
    std::size_t spliced = 0;
};

// `rounds` passes over the first `rows` rows of every table: each update
// changes one to three columns.
Run runUpdates(const fs::path& file, bool rebuild, std::size_t rows, std::size_t rounds) {
    Run run;
    auto db = Database::open(file, {OpenMode::Write});
    for (const std::string& name : db->tableNames()) {
        auto table = db->table(name);
        std::vector<RowId> ids;
        auto scan = table->scan();
        // The ids are gathered before the first update, so the scan never meets rows that the
        // updates have changed. Later rounds use the same ids, also for rows that have moved
        // since. The size is tested first, which ends the loop without another scan step.
        for (RowId id; ids.size() < rows && scan.next(id);)
            ids.push_back(id);
        std::vector<std::size_t> writable;
        for (std::size_t i = 0; i < table->def().columns.size(); ++i) {
            const ColumnDef& c = table->def().columns[i];
            // Autonumber and automatic GUID columns are not written. A column without values must
            // stay out as well, because its empty list would make the modulo by values.size()
            // below divide by zero.
            if (!c.isAutoLong() && !c.isAutoGuid() && !valuesFor(c).empty())
                writable.push_back(i);
        }
        if (writable.empty())
            continue;
        // One writer serves all rounds of a table, so its count of spliced rows covers them all.
        // The rebuild mode has to be set before the first update.
        RowWriter writer(table->pager(), table->mutableDef(), table->where());
        if (rebuild)
            writer.rebuildWholeRows();
        for (std::size_t round = 0; round < rounds; ++round) {
            for (std::size_t r = 0; r < ids.size(); ++r) {
                Changes changes;
                const std::size_t count = 1 + (r + round) % 3;
                for (std::size_t j = 0; j < count; ++j) {
                    const std::size_t position = writable[(r * 7 + round * 3 + j * 5) % writable.size()];
                    const std::vector<Value> values = valuesFor(table->def().columns[position]);
                    changes.emplace_back(position, values[(r + round * 2 + j) % values.size()]);
                }
                // A refused update does not end the run: its message becomes the outcome, and the
                // other way must refuse the same update with the same words. Exceptions other than
                // Error pass through and fail the test.
                try {
                    writer.update(ids[r], changes);
                    run.outcomes.push_back("ok");
                } catch (const Error& e) {
                    run.outcomes.push_back(name + ": " + e.what());
                }
            }
        }
        run.spliced += writer.splicedRows();
    }
    // All tables share one commit, made before the caller reads the file's bytes.
    db->commit();
    return run;
}

std::string contentOf(const fs::path& file) {
    // Binary mode keeps the bytes as they are on platforms that translate line ends.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Where two files first differ, as a page and an offset, or "".
std::string firstDifference(const fs::path& a, const fs::path& b) {
    const std::string x = contentOf(a), y = contentOf(b);
    // Equal sizes are settled first, so the loop can index both strings by the length of one. With
    // pages of 4096 bytes, a difference at byte 8200 is reported as page 2 offset 8.
    if (x.size() != y.size())
        return "the files are " + std::to_string(x.size()) + " and " + std::to_string(y.size()) + " bytes long";
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != y[i])
            return "page " + std::to_string(i / kPageSize) + " offset " + std::to_string(i % kPageSize);
    return "";
}

// Runs the updates both ways on copies of `file`; returns how many rows the
// splice built.
std::size_t expectSameBytes(const fs::path& file, std::size_t rows, std::size_t rounds) {
    // Both runs start from the same bytes, and `file` itself, which may be a shared fixture, is
    // never written.
    testsupport::TempDir dir;
    const fs::path spliced = dir.copy(file, "spliced.mdb");
    const fs::path rebuilt = dir.copy(file, "rebuilt.mdb");
    const Run splice = runUpdates(spliced, false, rows, rounds);
    const Run rebuild = runUpdates(rebuilt, true, rows, rounds);
    // This proves that the second run did rebuild; otherwise equal files would only show that the
    // splice agrees with itself.
    EXPECT_EQ(rebuild.spliced, 0u);
    EXPECT_EQ(splice.outcomes, rebuild.outcomes) << file;
    EXPECT_EQ(firstDifference(spliced, rebuilt), "") << file;
    // A row rebuilt once is laid out as a rebuild lays it out: its next update splices.
    if (std::count(splice.outcomes.begin(), splice.outcomes.end(), "ok") > static_cast<std::ptrdiff_t>(rows)) {
        EXPECT_GT(splice.spliced, 0u) << file;
    }
    return splice.spliced;
}

class UpdateSpliceFixture : public testing::TestWithParam<fs::path> {};

TEST_P(UpdateSpliceFixture, WritesWhatTheRebuildWrites) {
    REQUIRE_SHARED();
    expectSameBytes(GetParam(), 40, 4);
}

// Each fixture file becomes a test of its own. The name goes through testNameOf because a path
// holds characters that GoogleTest does not accept in test names.
INSTANTIATE_TEST_SUITE_P(Fixtures, UpdateSpliceFixture, testing::ValuesIn(testsupport::jet4Fixtures()),
                         [](const testing::TestParamInfo<fs::path>& fixture) {
                             return testsupport::testNameOf(fixture.param);
                         });

// Every kind of column, on pages the rows fill, so that growing rows move.
testsupport::DatabaseBuilder everyKind(bool encoded) {
    jc::ColumnSpec plainText = textColumn("Plain", 60);
    plainText.compressed = false;
    jc::ColumnSpec fixedText = textColumn("Fixed", 8);
    fixedText.fixedLength = true;
    jc::ColumnSpec plainMemo = column("PlainMemo", ColumnType::Memo);
    plainMemo.compressed = false;
    jc::ColumnSpec fixedBinary = column("FixedBin", ColumnType::Binary, 6);
    fixedBinary.fixedLength = true;
    // The order matters to the tests below: they address Name as column 1, C as 14 and Tail as 20.
    // Name has an index besides the primary key, so changing it changes index entries too.
    jc::TableSpec spec{"Kinds",
                       {testsupport::autoNumberColumn("ID"), textColumn("Name", 40), plainText, fixedText,
                        column("Memo", ColumnType::Memo), plainMemo, column("Ole", ColumnType::Ole),
                        column("Bin", ColumnType::Binary, 20), fixedBinary, column("Yes", ColumnType::Bool),
                        column("No", ColumnType::Bool), column("B", ColumnType::Byte), column("I", ColumnType::Int),
                        column("L", ColumnType::Long), column("C", ColumnType::Currency),
                        column("S", ColumnType::Single), column("D", ColumnType::Double),
                        column("T", ColumnType::DateTime), column("G", ColumnType::Guid),
                        column("N", ColumnType::Numeric), textColumn("Tail", 100)},
                       {testsupport::primaryKey({"ID"}), testsupport::indexOn("ByName", {"Name"})}};
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i) {
        Row row(spec.columns.size(), Null{});
        // The names repeat after 26 rows: rows 3 and 29 are both "row d", so ByName holds
        // duplicate keys.
        row[1] = std::u16string(u"row ") + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
        row[9] = i % 2 == 0;
        row[10] = false;
        row[13] = std::int32_t{i};
        // Only every third row starts with a Tail. Row 3 is one of them, and its C stays NULL;
        // RowsLaidOutOtherwiseAreRebuilt relies on both.
        if (i % 3 == 0)
            row[20] = repeatedText(u"tail ", 30);
        rows.push_back(std::move(row));
    }
    testsupport::DatabaseBuilder builder;
    builder.table(spec).rows("Kinds", rows);
    if (encoded)
        builder.encoded();
    return builder;
}

TEST(UpdateSplice, WritesWhatTheRebuildWritesOnBuiltTables) {
    struct Case {
        const char* name;
        testsupport::DatabaseBuilder builder;
    };
    demo::parcelon::Shape indexedSlots;
    indexedSlots.indexedSlots = true;
    testsupport::DatabaseBuilder fullPanels = testsupport::parcelonBuilder();
    fullPanels.rows("Panel", testsupport::emptySlotPanels({}, 400));
    const std::vector<Case> cases = {
        {"every kind of column", everyKind(false)},
        {"every kind, encoded pages", everyKind(true)},
        {"the demo's tables", testsupport::parcelonBuilder()},
        {"indexed slot columns", testsupport::parcelonBuilder(indexedSlots)},
        {"full panel pages", fullPanels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path file = c.builder.build(dir.path() / "built.mdb");
        // The limit of 400 takes in all 300 rows of Kinds, which makes 1500 updates in five
        // rounds. Comparing bytes alone would also pass if every row were rebuilt, hence the
        // demand for at least one splice.
        EXPECT_GT(expectSameBytes(file, 400, 5), 0u) << "no update was spliced";
    }
}

// One update of row `id` of Kinds, the way asked; how many rows it spliced.
std::size_t updateOnce(const fs::path& file, bool rebuild, RowId id) {
    auto db = Database::open(file, {OpenMode::Write});
    auto table = db->table("Kinds");
    RowWriter writer(table->pager(), table->mutableDef(), table->where());
    if (rebuild)
        writer.rebuildWholeRows();
    // Column 1 is Name. With a single update the returned count is 1 for a splice and 0 for a
    // rebuild.
    writer.update(id, {{1, std::u16string(u"changed")}});
    db->commit();
    return writer.splicedRows();
}

// A row laid out otherwise than a rebuild lays it out, as another writer may
// leave it, is rebuilt: a splice would carry over what the rebuild drops.
TEST(UpdateSplice, RowsLaidOutOtherwiseAreRebuilt) {
    testsupport::TempDir dir;
    const fs::path file = everyKind(false).build(dir.path() / "kinds.mdb");
    using Damage = std::function<void(testsupport::FileSurgeon&, const TableDef&, const testsupport::Slot&)>;
    // Finds a column's bit in the null mask, which fills the last bytes of the row, one bit a
    // column and set when the column has a value. For 21 columns the mask takes (21 + 7) / 8 = 3
    // bytes; number 20 lies in byte 20 / 8 = 2 of them, the row's last byte, under the mask 1 << 4
    // = 0x10.
    auto bit = [](const TableDef& def, const testsupport::Slot& slot, std::uint16_t number) {
        return std::pair{slot.end - (def.maxColumns + 7u) / 8 + number / 8, static_cast<std::uint8_t>(1u << (number % 8))};
    };
    struct Case {
        const char* name;
        Damage damage;
        std::size_t spliced;
    };
    const std::vector<Case> cases = {
        {"as written", [](auto&, const auto&, const auto&) {}, 1},
        {"bytes in a NULL fixed column",
         [](testsupport::FileSurgeon& s, const TableDef& def, const testsupport::Slot& slot) {
             // The fixed columns begin after the two-byte column count. The null bit is left
             // clear, so C still reads as NULL although its place now holds a byte other than
             // zero.
             s.at(slot.page, slot.start + 2 + def.columns[14].fixedOffset) = 0x5A;  // C, a Currency
         },
         0},
        {"data of a NULL variable column",
         [&](testsupport::FileSurgeon& s, const TableDef& def, const testsupport::Slot& slot) {
             // Clearing the bit makes Tail NULL while its text stays in the row.
             const auto [at, mask] = bit(def, slot, def.columns[20].number);  // Tail, which holds a text
             s.at(slot.page, at) = static_cast<std::uint8_t>(s.at(slot.page, at) & ~mask);
         },
         0},
        {"a mask bit past the last column",
         [&](testsupport::FileSurgeon& s, const TableDef& def, const testsupport::Slot& slot) {
             // With 21 columns this is bit 22, 0x40 in the last mask byte. Columns end at bit 20,
             // so bits 21 to 23 belong to none.
             const auto [at, mask] = bit(def, slot, static_cast<std::uint16_t>(def.maxColumns + 1));
             s.at(slot.page, at) = static_cast<std::uint8_t>(s.at(slot.page, at) | mask);
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads the untouched file again, so damage does not add up from case to case.
        testsupport::FileSurgeon surgeon(file);
        const TableDef& def = surgeon.table("Kinds").def();
        ASSERT_EQ(def.maxColumns % 8, 5) << "the mask's last byte must have bits of no column";
        const RowId id = surgeon.rows("Kinds").at(3);  // Tail holds a text, C is NULL
        c.damage(surgeon, def, surgeon.slot(id.page, id.row));
        const fs::path spliced = dir.path() / "spliced.mdb";
        const fs::path rebuilt = dir.path() / "rebuilt.mdb";
        // The same damaged image is saved twice, so the two updates differ only in the way they
        // are asked to write.
        surgeon.save(spliced);
        surgeon.save(rebuilt);
        EXPECT_EQ(updateOnce(spliced, false, id), c.spliced);
        EXPECT_EQ(updateOnce(rebuilt, true, id), 0u);
        // Holds for the damaged rows too: having declined to splice, the writer must leave what a
        // forced rebuild leaves.
        EXPECT_EQ(firstDifference(spliced, rebuilt), "");
        fs::remove(spliced);
        fs::remove(rebuilt);
    }
}

}  // namespace
