// Rows of every type written into created databases and into copies of
// Access-written files read back equal through our reader and through
// mdb-export, and the files pass `jet4 check`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "jet/create/create.h"
#include "jet/format/text.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/csv.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;
using testsupport::column;
using testsupport::textColumn;

namespace {

const std::string kNullMark = "@@NULL@@";

create::TableSpec everyType() {
    create::TableSpec t{"AllTypes",
                        {testsupport::autoNumberColumn("Id"), column("Flag", ColumnType::Bool),
                         column("Small", ColumnType::Byte), column("Int", ColumnType::Int),
                         column("Long", ColumnType::Long), column("Money", ColumnType::Currency),
                         column("Single", ColumnType::Single), column("Double", ColumnType::Double),
                         column("When", ColumnType::DateTime), column("Bin", ColumnType::Binary, 16),
                         textColumn("Txt", 50), column("Pic", ColumnType::Ole), column("Note", ColumnType::Memo),
                         column("G", ColumnType::Guid), column("Dec", ColumnType::Numeric)},
                        {testsupport::primaryKey({"Id"}), testsupport::indexOn("ByTxt", {"Txt"})}};
    t.columns.back().precision = 18;
    t.columns.back().scale = 4;
    return t;
}

Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(1 + (seed + i * 7) % 250);  // no zero byte: mdbtools stops at one
    return b;
}

// Values by position in everyType(); Id is left to the engine.
std::vector<Row> everyTypeRows() {
    Guid g{{0x3B, 0x2A, 0x1D, 0x6F, 0x5D, 0x4C, 0x6F, 0x4E, 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B}};
    return {
        // Long values in chains: a memo longer than a page and a 5,000-byte OLE value.
        {Null{}, true, std::uint8_t{200}, std::int16_t{-1234}, std::int32_t{2000000001}, Currency{-123456789},
         1.5f, 3.25, DateTime{45000.75}, pattern(16, 3), std::u16string(u"Plain text"), pattern(5000, 9),
         testsupport::repeatedText(u"Memo longer than one page. ", 10000), g, Decimal{true, 0, 123456789}},
        // Nulls everywhere (a Yes/No column has no null: it reads No).
        {Null{}, false, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{}, Null{},
         Null{}, Null{}},
        // A memo beyond Latin-1 (stored uncompressed) on one long-value page, small values inline.
        {Null{}, true, std::uint8_t{0}, std::int16_t{32767}, std::int32_t{-7}, Currency{10000}, -0.25f, 1e100,
         DateTime{0.5}, pattern(1, 1), std::u16string(u"Caf\u00E9 cr\u00E8me"),
         pattern(40, 5), testsupport::repeatedText(u"\u0394\u03B5\u03BB\u03C4\u03B1 ", 1500), Guid{}, Decimal{false, 0, 0}},
        {Null{}, false, std::uint8_t{1}, std::int16_t{0}, std::int32_t{0}, Currency{0}, 0.0f, 0.0, DateTime{36526.0},
         pattern(16, 200), std::u16string(u"ab"), pattern(64, 2), std::u16string(u"short memo"), Guid{},
         Decimal{false, 0, 99999}},
    };
}

std::string hexUpper(const Bytes& b) {
    std::string s;
    char buf[3];
    for (std::uint8_t x : b) {
        std::snprintf(buf, sizeof buf, "%02X", x);
        s += buf;
    }
    return s;
}

std::string isoDate(double days) {
    double whole = std::floor(days);
    auto seconds = static_cast<long long>(std::llround((days - whole) * 86400.0));
    auto d = static_cast<long long>(whole) - 25569;  // to days since 1970-01-01
    std::time_t t = static_cast<std::time_t>(d * 86400 + seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    return buf;
}

std::string scaled(std::uint64_t magnitude, bool negative, int scale) {
    std::string digits = std::to_string(magnitude);
    if (scale > 0) {
        while (digits.size() <= static_cast<std::size_t>(scale))
            digits.insert(0, "0");
        digits.insert(digits.size() - static_cast<std::size_t>(scale), ".");
    }
    return (negative && magnitude != 0 ? "-" : "") + digits;
}

// How mdb-export (with -T ISO dates, -b hex) prints a value.
std::string asMdbExportPrints(const ColumnDef& c, const Value& v) {
    if (isNull(v))
        return kNullMark;
    char buf[64];
    switch (c.type) {
    case ColumnType::Bool: return std::get<bool>(v) ? "1" : "0";
    case ColumnType::Byte: return std::to_string(std::get<std::uint8_t>(v));
    case ColumnType::Int: return std::to_string(std::get<std::int16_t>(v));
    case ColumnType::Long: return std::to_string(std::get<std::int32_t>(v));
    case ColumnType::Currency: {
        std::int64_t s = std::get<Currency>(v).scaled;
        return scaled(static_cast<std::uint64_t>(s < 0 ? -s : s), s < 0, 4);
    }
    case ColumnType::Single: std::snprintf(buf, sizeof buf, "%g", static_cast<double>(std::get<float>(v))); return buf;
    case ColumnType::Double: std::snprintf(buf, sizeof buf, "%g", std::get<double>(v)); return buf;
    case ColumnType::DateTime: return isoDate(std::get<DateTime>(v).days);
    case ColumnType::Binary:
    case ColumnType::Ole: return hexUpper(std::get<Bytes>(v));
    case ColumnType::Text:
    case ColumnType::Memo: return toUtf8(std::get<std::u16string>(v));
    case ColumnType::Numeric: {
        const Decimal& d = std::get<Decimal>(v);
        return scaled(d.low, d.negative, c.scale);
    }
    case ColumnType::Guid: {
        // mdbtools prints the braced text without its fourth hyphen, here as hex.
        const auto& b = std::get<Guid>(v).bytes;
        std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                      b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
        std::string text = buf;
        return hexUpper(Bytes(text.begin(), text.end()));
    }
    default: return "?";
    }
}

std::vector<testsupport::CsvRecord> mdbExport(const std::filesystem::path& file, const std::string& table) {
    return testsupport::parseCsv(testsupport::run("mdb-export -T '%Y-%m-%dT%H:%M:%S' -b hex -0 " + kNullMark + " " +
                                                  testsupport::shellQuote(file.string()) + " " +
                                                  testsupport::shellQuote(table)));
}

// Inserts the rows, then checks them through our reader (exactly) and
// through mdb-export (as it prints them), and runs jet4 check.
void insertAndCompare(const std::filesystem::path& file, const std::string& tableName, const std::vector<Row>& rows) {
    std::vector<RowId> ids;
    std::vector<Row> written;
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto table = db->table(tableName);
        for (const Row& r : rows) {
            ids.push_back(table->insert(r));
            written.push_back(table->read(ids.back()));
        }
        db->commit();
    }
    auto db = Database::open(file);
    auto table = db->table(tableName);
    const TableDef& def = table->def();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Row back = table->read(ids[i]);
        EXPECT_EQ(back, written[i]);
        for (std::size_t c = 0; c < def.columns.size(); ++c) {
            if (def.columns[c].isAutoLong())
                EXPECT_FALSE(isNull(back[c]));
            else if (def.columns[c].isAutoGuid())
                EXPECT_TRUE(std::holds_alternative<Guid>(back[c]));
            else
                EXPECT_EQ(back[c], rows[i][c]) << "row " << i << ", column " << def.columns[c].name;
        }
    }
    auto exported = mdbExport(file, tableName);
    ASSERT_GE(exported.size(), rows.size() + 1);
    // Each written row is found by its first column, which the tables here keep unique.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string first = asMdbExportPrints(def.columns[0], written[i][0]);
        auto found = std::find_if(exported.begin() + 1, exported.end(),
                                  [&](const testsupport::CsvRecord& r) { return !r.empty() && r[0].text == first; });
        ASSERT_NE(found, exported.end()) << "mdb-export does not list " << first;
        const auto& record = *found;
        ASSERT_EQ(record.size(), def.columns.size());
        for (std::size_t c = 0; c < def.columns.size(); ++c)
            EXPECT_EQ(record[c].text, asMdbExportPrints(def.columns[c], written[i][c]))
                << "row " << i << ", column " << def.columns[c].name;
    }
    EXPECT_JET4_CHECK_OK(file);
}

TEST(WriteRoundTrip, EveryTypeIntoACreatedDatabase) {
    testsupport::TempDir dir;
    auto file = testsupport::DatabaseBuilder().table(everyType()).build(dir.path() / "new.mdb");
    insertAndCompare(file, "AllTypes", everyTypeRows());
}

TEST(WriteRoundTrip, EveryTypeIntoAnEncodedDatabase) {
    testsupport::TempDir dir;
    auto file = testsupport::DatabaseBuilder().table(everyType()).encoded().build(dir.path() / "encoded.mdb");
    insertAndCompare(file, "AllTypes", everyTypeRows());
}

// A new table in files Access wrote: their catalog, security rows and page maps.
TEST(WriteRoundTrip, EveryTypeIntoTablesAddedToAccessFiles) {
    REQUIRE_SHARED();
    for (const char* name : {"testV2000.mdb", "testV2003.mdb", "empty.mdb", "adox_jet4.mdb"}) {
        SCOPED_TRACE(name);
        testsupport::TempDir dir;
        auto file = dir.copy(testsupport::accessFixture(name));
        create::addTable(file, everyType());
        insertAndCompare(file, "AllTypes", everyTypeRows());
        EXPECT_NE(testsupport::run("mdb-tables -1 " + testsupport::shellQuote(file.string())).find("AllTypes"),
                  std::string::npos);
    }
}

// Rows copied within tables Access made (its layouts, maps and indexes).
TEST(WriteRoundTrip, CopiesOfRowsInAccessTables) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = dir.copy(testsupport::accessFixture("testV2000.mdb"));
    std::vector<Row> copies;
    {
        auto db = Database::open(file);
        auto table = db->table("Table1");
        auto scan = table->scan();
        RowId id;
        int n = 0;
        while (scan.next(id)) {
            Row r = table->read(id);
            r[0] = toUtf16("copy " + std::to_string(++n));  // the primary key
            copies.push_back(r);
        }
    }
    ASSERT_FALSE(copies.empty());
    insertAndCompare(file, "Table1", copies);
}

// The template row with its chained memo and OLE values copied under a new
// code in the Parcelon fixture: equal in every column but the two changed,
// found through the primary key, and owner of its own long values.
TEST(WriteRoundTrip, TemplateCopyOwnsItsLongValues) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = dir.copy(testsupport::parcelonFixture("Parcelon.mdb"));
    RowId tmpl{}, copy{};
    Row original;
    {
        auto db = Database::open(file, {OpenMode::Write});
        auto master = db->table("Master");
        auto hits = master->seek(0, {std::u16string(u"DHL-INT")});
        ASSERT_EQ(hits.size(), 1u);
        tmpl = hits[0];
        original = master->read(tmpl);
        Row row = original;
        row[0] = std::u16string(u"DHL-INT-DOC");
        row[1] = std::u16string(u"DHL International Documents");
        copy = master->insert(row);
        // Changing the copy's memo must leave the template's alone.
        master->update(copy, {{60, std::u16string(u"Terms of the documents service.")}});
        db->commit();
    }
    auto db = Database::open(file);
    auto master = db->table("Master");
    EXPECT_EQ(master->read(tmpl), original);
    Row back = master->read(copy);
    for (std::size_t c = 2; c < back.size(); ++c) {
        if (c != 60) {
            EXPECT_EQ(back[c], original[c]) << master->def().columns[c].name;
        }
    }
    EXPECT_EQ(back[60], Value{std::u16string(u"Terms of the documents service.")});
    EXPECT_EQ(master->seek(0, {std::u16string(u"DHL-INT-DOC")}), std::vector<RowId>{copy});
    EXPECT_JET4_CHECK_OK(file);
}

}  // namespace
