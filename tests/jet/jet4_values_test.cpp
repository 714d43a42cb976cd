// jet4 export prints every type the way the tool promises: a table made with
// the engine holds the values the fixtures lack (negative dates, scaled
// decimals, singles, quotes and line breaks in text).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "jet/create/create.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/csv.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;
using jet::ColumnType;

namespace {

// The magnitude is the number without its decimal point. The scale of 3 that the test gives its
// columns places it: 12345 prints as 12.345, and 5 as 0.005.
jet::Decimal decimal(bool negative, std::uint64_t magnitude) { return jet::Decimal{negative, 0, magnitude}; }

struct Case {
    ColumnType type;
    jet::Value value;
    // A null pointer marks the long memo, whose expected text the test builds itself.
    const char* text;  // as jet4 prints it; "" with quoted=false is NULL
    // Tells an empty text, printed as "", from NULL, which leaves the field bare.
    bool quoted = false;
};

std::vector<Case> cases() {
    jet::Guid guid;
    // Sixteen different bytes make their printed order visible: the first group reverses four
    // bytes (A0 to A3 print as A3A2A1A0), the next two reverse two each, and the last eight keep
    // their order.
    for (std::uint8_t i = 0; i < 16; ++i)
        guid.bytes[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Dates count days from 1899-12-30. In a negative one the fraction still runs forward from
    // midnight: -1.25 is one day back at 06:00, not 18:00. Times round to the millisecond with a
    // carry: 0.9996 s becomes a full second, and 1.0 - 1e-9 the next day. Currency counts
    // ten-thousandths, so -1 prints as -0.0001.
    return {
        {ColumnType::DateTime, jet::DateTime{-1.25}, "1899-12-29T06:00:00"},
        {ColumnType::DateTime, jet::DateTime{-36522.75}, "1800-01-01T18:00:00"},
        {ColumnType::DateTime, jet::DateTime{0.5}, "1899-12-30T12:00:00"},
        {ColumnType::DateTime, jet::DateTime{1.0 - 1e-9}, "1899-12-31T00:00:00"},
        {ColumnType::DateTime, jet::DateTime{2958465.0}, "9999-12-31T00:00:00"},
        // A fraction of a second to the millisecond, only where the value holds one.
        {ColumnType::DateTime, jet::DateTime{0.5 + 0.25 / 86400}, "1899-12-30T12:00:00.250"},
        {ColumnType::DateTime, jet::DateTime{-(1.25 + 0.001 / 86400)}, "1899-12-29T06:00:00.001"},
        {ColumnType::DateTime, jet::DateTime{45000.5 + 59.999 / 86400}, "2023-03-15T12:00:59.999"},
        {ColumnType::DateTime, jet::DateTime{0.5 + 0.9996 / 86400}, "1899-12-30T12:00:01"},
        {ColumnType::DateTime, jet::DateTime{1.0 - 0.0004 / 86400}, "1899-12-31T00:00:00"},
        {ColumnType::Numeric, decimal(true, 12345), "-12.345"},
        {ColumnType::Numeric, decimal(false, 5), "0.005"},
        {ColumnType::Numeric, decimal(false, 0), "0.000"},
        {ColumnType::Currency, jet::Currency{-1}, "-0.0001"},
        {ColumnType::Currency, jet::Currency{std::numeric_limits<std::int64_t>::min()}, "-922337203685477.5808"},
        {ColumnType::Single, 0.1f, "0.1"},
        {ColumnType::Double, 0.1, "0.1"},
        {ColumnType::Double, 1e300, "1e+300"},
        {ColumnType::Guid, guid, "{A3A2A1A0-A5A4-A7A6-A8A9-AAABACADAEAF}"},
        {ColumnType::Binary, jet::Bytes{0x00, 0xAB, 0x10}, "00ab10"},
        {ColumnType::Text, std::u16string(u"a,b"), "a,b", true},
        {ColumnType::Text, std::u16string(u"say \"hi\""), "say \"hi\"", true},
        {ColumnType::Text, std::u16string(u"two\r\nlines"), "two\r\nlines", true},
        {ColumnType::Text, std::u16string(u"caf\u00e9 \u20ac"), "caf\xc3\xa9 \xe2\x82\xac"},
        {ColumnType::Text, std::u16string(), "", true},
        {ColumnType::Text, jet::Null{}, ""},
        {ColumnType::Bool, true, "1"},
        {ColumnType::Bool, false, "0"},
        {ColumnType::Byte, std::uint8_t{200}, "200"},
        {ColumnType::Int, std::int16_t{-32768}, "-32768"},
        {ColumnType::Long, std::int32_t{-7}, "-7"},
        {ColumnType::Memo, std::u16string(5000, u'x'), nullptr},
        {ColumnType::Ole, jet::Bytes(3, 0x7F), "7f7f7f"},
    };
}

// Gives each case a column of its own in a one-row table, so the index i means the same case in
// the specification, the inserted row and the exported record.
TEST(Jet4Values, EveryTypePrintsAsPromised) {
    testsupport::TempDir dir;
    fs::path file = dir.path() / "values.mdb";
    auto all = cases();
    jet::create::TableSpec spec{"Values", {}, {}};
    for (std::size_t i = 0; i < all.size(); ++i) {
        jet::create::ColumnSpec c;
        c.name = "c" + std::to_string(i);
        c.type = all[i].type;
        // Size and scale are set whatever the type; the expected Numeric texts depend on this
        // scale.
        c.size = 255;
        c.scale = 3;
        spec.columns.push_back(c);
    }
    jet::create::createDatabase(file, {spec});
    {
        // The block closes the writer before the tool runs: its exclusive lock would keep another
        // program from opening the file.
        jet::OpenOptions o;
        o.mode = jet::OpenMode::Write;
        auto db = jet::Database::open(file, o);
        jet::Row row;
        for (const auto& c : all)
            row.push_back(c.value);
        db->table("Values")->insert(row);
        // Without the commit the insert would be undone when db goes away, and the export would
        // hold no row.
        db->commit();
    }
    int status = -1;
    auto records = testsupport::parseCsv(testsupport::run(
        std::string(JET4_TOOL) + " export " + testsupport::shellQuote(file.string()) + " Values", &status));
    ASSERT_EQ(status, 0);
    // The header and the single row. Line breaks inside a quoted field must not start another
    // record. These checks stop the test on failure because the loop below indexes the records.
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[1].size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& field = records[1][i];
        // Leaves before the comparisons below, which would read the null pointer as a string.
        if (all[i].text == nullptr) {
            EXPECT_EQ(field.text, std::string(5000, 'x'));
            continue;
        }
        EXPECT_EQ(field.text, all[i].text);
        // The text alone cannot tell NULL from an empty text, as both parse to nothing. This also
        // catches quotes around fields that need none.
        EXPECT_EQ(field.quoted, all[i].quoted);
    }
}

}  // namespace
