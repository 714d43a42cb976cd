// Seeks and scans agree on a table whose slot columns all carry indexes,
// before and after rows are changed through an updatable recordset.
#include <gtest/gtest.h>

#include "tests/platform/platform_fixture.h"
#include "tests/support/jet_builder.h"

using namespace platformtest;

namespace {

// Builds 60 rows, each with exactly one of the three slots filled and the other two null.
std::filesystem::path buildSlots(const testsupport::TempDir& dir) {
    using testsupport::textColumn;
    jet::create::TableSpec spec{"Slots", {testsupport::autoNumberColumn("ID"), textColumn("Name", 20)}, {}};
    spec.indexes.push_back(testsupport::primaryKey({"ID"}));
    for (int n = 1; n <= 3; ++n) {
        spec.columns.push_back(textColumn("SV" + std::to_string(n), 20));
        spec.indexes.push_back(testsupport::indexOn("SV" + std::to_string(n), {"SV" + std::to_string(n)}));
    }
    std::vector<jet::Row> rows;
    for (int i = 0; i < 60; ++i) {
        // The values follow the column order: ID, Name, SV1, SV2, SV3. ID stays empty because it
        // is an auto-number.
        jet::Row row{jet::Value{}, jet::Value(u"R" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26))),
                     jet::Value{}, jet::Value{}, jet::Value{}};
        // Position 2 is SV1. Row 0 puts "dhl-int  " in SV1, row 1 puts "DHL-INT" in SV2, and row 3
        // puts "DHL-INT" in SV1, so every slot gets both spellings. All 60 rows match only if case
        // and trailing blanks are ignored.
        row[static_cast<std::size_t>(2 + i % 3)] = jet::Value(std::u16string(i % 2 ? u"DHL-INT" : u"dhl-int  "));
        rows.push_back(row);
    }
    return testsupport::DatabaseBuilder().table(spec).rows("Slots", rows).build(dir.path() / "slots.mdb");
}

const std::string kSeek = "Select * From Slots Where SV1 = 'DHL-INT' Or SV2 = 'DHL-INT' Or SV3 = 'DHL-INT'";
// The same rows, but the AND leaves the indexes out: one scan.
const std::string kScan = "Select * From Slots Where (SV1 = 'DHL-INT' Or SV2 = 'DHL-INT' Or SV3 = 'DHL-INT') "
                          "And (SV1 = 'DHL-INT' Or SV2 = 'DHL-INT' Or SV3 = 'DHL-INT')";

}  // namespace

TEST(IndexedSlots, SeekAndScanAgreeBeforeAndAfterChanges) {
    testsupport::TempDir dir;
    const auto file = buildSlots(dir);
    // The IDs come back as one comma-separated text, so comparing two results also compares their
    // order.
    const std::string all = column(*query(connect(file), kSeek), "ID");
    EXPECT_EQ(all, column(*query(connect(file), kScan), "ID"));
    // 59 commas separate 60 IDs.
    EXPECT_EQ(std::count(all.begin(), all.end(), ',') + 1, 60);

    // Move every other match out of the template, the way a slot is refilled.
    {
        // The recordset was selected by the very values changed here, so the loop moves on through
        // it while its rows stop matching. The block ends its life before the file is queried
        // again.
        auto rs = query(connect(file), kSeek, platform::adLockOptimistic);
        for (int i = 0; !rs->EndOfFile(); rs->MoveNext(), ++i) {
            // Changes the rows at positions 0, 2, up to 58: 30 of the 60.
            if (i % 2) continue;
            // Only the filled slot is overwritten; filling the null ones too would add matches for
            // "GONE".
            for (const char* slot : {"SV1", "SV2", "SV3"})
                if (!rs->Fields().Item(slot).Value().IsNull()) rs->Fields().Item(slot).SetValue(platform::Variant("GONE"));
            rs->Update();
        }
    }
    const std::string left = column(*query(connect(file), kSeek), "ID");
    EXPECT_EQ(left, column(*query(connect(file), kScan), "ID"));
    EXPECT_EQ(std::count(left.begin(), left.end(), ',') + 1, 30);
    // Each slot is asked for in a different letter case, so the new entries must also be found
    // regardless of case.
    const std::string gone = "(SV1 = 'gone' Or SV2 = 'GONE' Or SV3 = 'Gone')";
    const std::string moved = column(*query(connect(file), "Select ID From Slots Where " + gone), "ID");
    // Repeating the condition with AND makes this the scan to compare with.
    EXPECT_EQ(moved, column(*query(connect(file), "Select ID From Slots Where " + gone + " And " + gone), "ID"));
    EXPECT_EQ(std::count(moved.begin(), moved.end(), ',') + 1, 30);
    EXPECT_JET4_CHECK_OK(file);
}
