// New databases and tables made from nothing: mdbtools reads them, jet4
// check passes, and designs the format cannot hold are refused up front.
#include <gtest/gtest.h>

#include <fstream>

#include "jet/base/error.h"
#include "jet/create/create.h"
#include "jet/format/header.h"
#include "jet/format/text.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/csv.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"
#include "tools/demo/parcelon_demo.h"

using namespace jet;
using testsupport::run;
using testsupport::shellQuote;

namespace {

// The first CSV record is the header line, so it is taken off: 41 records make 40 rows. Output
// with no records at all would wrap the unsigned count to a huge number, which matches none of the
// expected counts.
std::size_t csvRows(const std::string& text) { return testsupport::parseCsv(text).size() - 1; }

TEST(Create, DemoDatabaseThroughTheTool) {
    testsupport::TempDir dir;
    auto file = dir.path() / "Parcelon.mdb";
    int status = -1;
    // JET4_TOOL is joined on at compile time. The exit status is asserted before anything looks at
    // the file, because the mdbtools comparisons below mean nothing if the tool did not make one.
    run(std::string(JET4_TOOL) + " create-demo " + shellQuote(file.string()), &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(run("mdb-tables -1 " + shellQuote(file.string())), "Master\nPanel\n");
    EXPECT_EQ(csvRows(run("mdb-export " + shellQuote(file.string()) + " Master")), 40u);
    EXPECT_EQ(csvRows(run("mdb-export " + shellQuote(file.string()) + " Panel")), 25u);
    // The compiler turns the escapes into a real tab and a backslash before the bracket, so grep
    // counts the lines that begin with a tab and a literal bracket, one for each column.
    EXPECT_EQ(run("mdb-schema " + shellQuote(file.string()) + " | grep -c '^\t\\['"), "85\n");  // 66 + 19 columns
    EXPECT_JET4_CHECK_OK(file);

    auto db = Database::open(file);
    auto master = db->table("Master");
    EXPECT_EQ(master->def().columns.size(), 66u);
    // The key is looked up in the index at position 0. The at(0) throws when no row is found, so a
    // lost template ends the test here instead of reading a row that is not there.
    Row tmpl = master->read(master->seek(0, {std::u16string(u"DHL-INT")}).at(0));
    // The size counts UTF-16 units. Even at one byte a character, 6871 of them exceed a 4096-byte
    // page, so this value proves that a chain is written and read back whole. std::get throws if
    // the column holds a null or another type.
    EXPECT_EQ(std::get<std::u16string>(tmpl[60]).size(), 6871u);  // Terms: a chain of long-value pages
    EXPECT_EQ(std::get<Bytes>(tmpl[63]).size(), 246u);            // Logo
    // Counting the nulls of the whole row catches a value that was lost, or a null that was stored
    // as an empty value, in columns not looked at one by one.
    std::size_t nulls = 0;
    for (const Value& v : tmpl)
        nulls += isNull(v);
    EXPECT_EQ(nulls, 9u);
    auto panel = db->table("Panel");
    // The counter must agree with the 25 rows exported above; were it lower, the next insert would
    // give out a number already in use.
    EXPECT_EQ(panel->def().lastAutoNumber, 25u);
    // Through the primary key the new code will sort after the template.
    EXPECT_EQ(panel->seek(1, {std::u16string(u"Documents")}).size(), 1u);

    // Put back to -1, so that the 0 of the first run cannot pass for the result of the second.
    status = -1;
    // Standard error is folded into the captured output, because the text of the refusal is
    // searched below.
    std::string again = run(std::string(JET4_TOOL) + " create-demo " + shellQuote(file.string()) + " 2>&1", &status);
    EXPECT_EQ(status, 1) << "an existing file was overwritten";
    EXPECT_NE(again.find("exists"), std::string::npos) << again;
}

// Every variant the tests of the other layers build.
TEST(Create, ParcelonShapes) {
    using demo::parcelon::NameCase;
    // Three spellings of the names, with and without decoys, make six databases, each in a
    // directory of its own.
    for (NameCase nameCase : {NameCase::AsIs, NameCase::Upper, NameCase::Lower}) {
        for (bool decoys : {false, true}) {
            // The one flag sets both remaining members of the shape, so the two are tested on
            // together or off together, not apart.
            demo::parcelon::Shape shape{nameCase, decoys, decoys};
            testsupport::TempDir dir;
            auto file = testsupport::parcelonBuilder(shape).encoded().build(dir.path() / "shape.mdb");
            EXPECT_JET4_CHECK_OK(file);
            EXPECT_EQ(csvRows(run("mdb-export " + shellQuote(file.string()) + " Panel")), 25u);
        }
    }
}

TEST(Create, UniqueIndexComparesAsTheSortOrderDoes) {
    testsupport::TempDir dir;
    // The primary key covers the counter alone, so a repeated Code can be refused by UniqueCode
    // and by no other index. That is why the message is searched for that name.
    create::TableSpec spec{"Codes",
                           {testsupport::autoNumberColumn("Id"), testsupport::textColumn("Code", 20)},
                           {testsupport::primaryKey({"Id"}), testsupport::indexOn("UniqueCode", {"Code"}, true)}};
    auto file = testsupport::DatabaseBuilder().table(spec).build(dir.path() / "codes.mdb");
    auto db = Database::open(file, {OpenMode::Write});
    auto t = db->table("Codes");
    // A null in the counter column asks for the next number. The longer DHL-INT-DOC after it shows
    // that a shared beginning does not make two keys equal.
    t->insert({Null{}, std::u16string(u"DHL-INT")});
    t->insert({Null{}, std::u16string(u"DHL-INT-DOC")});
    t->insert({Null{}, Null{}});  // several nulls are not duplicates
    t->insert({Null{}, Null{}});
    // Lower case, a trailing space and mixed case all compare equal to the stored DHL-INT, though
    // none has the same characters.
    for (const char16_t* dup : {u"dhl-int", u"DHL-INT ", u"Dhl-Int"}) {
        try {
            t->insert({Null{}, std::u16string(dup)});
            // This records a failure without leaving the loop, so the remaining spellings are
            // still tried.
            ADD_FAILURE() << toUtf8(dup) << " was taken as a new key";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Constraint);
            EXPECT_NE(std::string(e.what()).find("UniqueCode"), std::string::npos) << e.what();
        }
    }
    // The four accepted rows took 1 to 4. Had the three refused ones used up numbers, the counter
    // would stand at 7.
    EXPECT_EQ(t->def().lastAutoNumber, 4u);  // a refusal leaves the file as it was, counter included
}

TEST(Create, RefusesWhatTheFormatCannotHold) {
    using create::TableSpec;
    // 65 characters is one more than a Jet name may have.
    const TableSpec longName{"T", {testsupport::textColumn(std::string(65, 'x'), 10)}, {}};
    // Column names are compared without regard to case, so Code and CODE clash.
    const TableSpec sameNames{"T", {testsupport::textColumn("Code", 10), testsupport::textColumn("CODE", 10)}, {}};
    // 255 characters is the most a text column can declare, so 256 is the first length refused.
    const TableSpec textTooLong{"T", {testsupport::textColumn("Code", 256)}, {}};
    const TableSpec twoAuto{"T", {testsupport::autoNumberColumn("A"), testsupport::autoNumberColumn("B")}, {}};
    // The helper makes a plain text column, so the lambda sets the counter flag afterwards to get
    // a counter that is not a number.
    const TableSpec autoText{"T", {[] {
                                      auto c = testsupport::textColumn("A", 5);
                                      c.autoNumber = true;
                                      return c;
                                  }()},
                             {}};
    const TableSpec indexOnMissing{"T", {testsupport::textColumn("A", 5)}, {testsupport::indexOn("I", {"B"})}};
    const TableSpec indexOnMemo{"T", {testsupport::column("M", ColumnType::Memo)}, {testsupport::indexOn("I", {"M"})}};
    // The two keys have different names, so it is the second primary key that is refused and not a
    // repeated index name.
    const TableSpec twoKeys{"T",
                            {testsupport::textColumn("A", 5)},
                            {testsupport::primaryKey({"A"}, "P1"), testsupport::primaryKey({"A"}, "P2")}};
    const TableSpec noColumns{"T", {}, {}};
    const TableSpec badChar{"T", {testsupport::textColumn("A.B", 5)}, {}};
    testsupport::TempDir dir;
    auto file = testsupport::DatabaseBuilder().build(dir.path() / "empty.mdb");
    std::string before = testsupport::fileDigest(file);
    // All the bad tables are tried against the same file, so a refusal that left half a table
    // behind would show in the steps that follow.
    for (const TableSpec* spec : {&longName, &sameNames, &textTooLong, &twoAuto, &autoText, &indexOnMissing,
                                  &indexOnMemo, &twoKeys, &noColumns, &badChar}) {
        EXPECT_THROW(create::addTable(file, *spec), Error);
    }
    create::addTable(file, {"Fine", {testsupport::textColumn("A", 5)}, {}});
    // Table names clash without regard to case too: FINE is refused because Fine was just added.
    EXPECT_THROW(create::addTable(file, {"FINE", {testsupport::textColumn("A", 5)}, {}}), Error);
    EXPECT_NE(testsupport::fileDigest(file), before);
    // The path already holds a database, and creating one must not replace it.
    EXPECT_THROW(create::createDatabase(file), Error);
    EXPECT_JET4_CHECK_OK(file);
}

// The page as stored, still masked. The array starts zeroed, so a file shorter than a page leaves
// zeros at the end instead of stray memory.
PageBytes rawFirstPage(const std::filesystem::path& file) {
    PageBytes p{};
    std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(p.data()), static_cast<std::streamsize>(p.size()));
    return p;
}

// The same page with its header unmasked in place, for comparing bytes. Two masked headers would
// be no use for telling which field differs.
PageBytes firstPage(const std::filesystem::path& file) {
    PageBytes p = rawFirstPage(file);
    unmaskHeader(p);
    return p;
}

// Page 0 as Jet writes it, byte for byte, except what belongs to one file:
// the creation date, the password bytes masked with it, and 0x6A..0x6D.
TEST(Create, HeaderAsJetWritesIt) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto file = testsupport::DatabaseBuilder().build(dir.path() / "new.mdb");
    PageBytes mine = firstPage(file);
    PageBytes jet = firstPage(testsupport::accessFixture("adox_jet4.mdb"));
    for (std::size_t i = 0; i < kPageSize; ++i) {
        // Both ranges leave out their upper end: bytes 0x42 to 0x6D and 0x72 to 0x79 are skipped,
        // while 0x6E to 0x71 between them are still compared.
        bool ownValue = (i >= 0x42 && i < 0x6E) || (i >= 0x72 && i < 0x7A);
        if (!ownValue) {
            EXPECT_EQ(mine[i], jet[i]) << "header byte 0x" << std::hex << i;
        }
    }
    // readHeader is given the stored bytes, not the ones firstPage has unmasked; unmasking is part
    // of reading a header.
    Header h = readHeader(rawFirstPage(file), std::filesystem::file_size(file), file.string());
    EXPECT_TRUE(h.password.empty());
    EXPECT_EQ(h.sortOrder, 1033);
    EXPECT_EQ(h.encodingKey, 0u);
    // A creation time left at zero would fail this bound.
    EXPECT_GT(h.created, 40000.0);
}

}  // namespace
