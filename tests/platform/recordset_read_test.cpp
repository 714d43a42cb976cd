/*
 * Runs SQL through the connection and recordset classes on the shared database, or on altered
 * copies of it, and checks rows, type codes, errors and the handling of damaged bytes. The tests
 * open a file with connect(), run a statement with query() and read through text() and column().
 * column() moves the cursor to the end, so checks on the current row have to come before it. Tests
 * of damage write their bytes with a FileSurgeon, save a copy and only then open it. Failures are
 * thrown and also recorded in the shared platform::Err(), which is cleared before an expected
 * failure so that an older error cannot satisfy the check.
 */
#include <gtest/gtest.h>

#include "jet/layout/table_definition.h"
#include "tests/platform/expect_failure.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/file_surgeon.h"

using namespace platformtest;
using platform::ErrorCode;

namespace {

// A panel can carry the service in any of its seven slots, so the condition names them all.
const char* kPanelTemplateQuery =
    "Select * From [Panel] Where SV1 = 'DHL-INT' Or SV2 = 'DHL-INT' Or SV3 = 'DHL-INT' Or SV4 = 'DHL-INT' "
    "Or SV5 = 'DHL-INT' Or SV6 = 'DHL-INT' Or SV7 = 'DHL-INT'";

}  // namespace

TEST(RecordsetRead, TheQueriesOfTheInstallation) {
    REQUIRE_SHARED();
    auto db = connect(parcelon());
    ASSERT_EQ(db->State(), platform::adStateOpen);

    auto check = query(db, "Select [Service] From [Master] Where [Service] = 'DHL-INT'");
    ASSERT_EQ(check->Fields().Count(), 1);
    // The explicit int16_t asks for the field by ordinal, counted from 0, rather than by name.
    EXPECT_EQ(check->Fields().Item(std::int16_t{0}).Name(), "Service");
    EXPECT_EQ(column(*check, "Service"), "DHL-INT");
    EXPECT_TRUE(query(db, "Select [Service] From [Master] Where [Service] = 'DHL-INT-DOC'")->EndOfFile());

    auto templ = query(db, "Select Master.* From [Master] Where Service = 'DHL-INT'");
    ASSERT_FALSE(templ->EndOfFile());
    EXPECT_EQ(templ->Fields().Count(), 66);
    EXPECT_EQ(text(*templ, "DESCRIPTION"), "DHL International Parcels");
    EXPECT_EQ(text(*templ, "description"), "DHL International Parcels");  // names in any case
    // Null is asked for directly because text() gives "" for a null as well as for an empty text.
    EXPECT_TRUE(templ->Fields().Item("LabelPrinter").Value().IsNull());
    EXPECT_EQ(templ->Fields().Item("Terms").Value().TextUnits()->size(), 6871u);
    EXPECT_EQ(text(*templ, "ServiceGUID"), "{6F1D2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}");
    templ->MoveNext();
    EXPECT_TRUE(templ->EndOfFile());

    // The joined string fixes the order of the rows as well as which ones are found, so a plan
    // that returned the same panels in another order would fail here.
    EXPECT_EQ(column(*query(db, kPanelTemplateQuery), "PanelID"), "2,3,4,5,6,7,8,9,10");
    EXPECT_TRUE(query(db, "Select * From [Panel] Where [SV1] = 'DHL-INT-DOC' Or [SV2] = 'DHL-INT-DOC' Or [SV3] = "
                          "'DHL-INT-DOC' Or [SV4] = 'DHL-INT-DOC' Or [SV5] = 'DHL-INT-DOC' Or [SV6] = 'DHL-INT-DOC' "
                          "Or [SV7] = 'DHL-INT-DOC'")
                    ->EndOfFile());
}

TEST(RecordsetRead, FieldTypeCodes) {
    REQUIRE_SHARED();
    auto rs = query(connect(parcelon()), "Select * From Master");
    // The codes are written as numbers, not as the platform's constants, so a wrong constant there
    // cannot carry the expectation along with it.
    const std::pair<const char*, std::int32_t> expected[] = {
        {"Service", 202},       {"Terms", 203},       {"NextConsignmentNo", 3}, {"LabelCopies", 2},
        {"CheckDigitMethod", 17}, {"CodAllowed", 11}, {"BaseRate", 6},          {"LabelOffsetX", 4},
        {"MaxWeightKg", 5},     {"CutOffTime", 7},    {"ServiceGUID", 72},      {"VatRate", 131},
        {"Logo", 205},
    };
    for (const auto& [name, code] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(rs->Fields().Item(name).Type(), code);
    }
}

// Text '=' is Jet's: letter case and trailing blanks do not count, hyphens
// and other characters do; an index seek and a scan agree on every code.
TEST(RecordsetRead, SeekAndScanFindTheSameRows) {
    REQUIRE_SHARED();
    auto db = connect(parcelon());
    struct Case {
        const char* literal;
        const char* services;
    };
    // The second entry is the Service as stored, so 'dhl-int' must still give "DHL-INT". 'DHL-INT'
    // must not bring in DHL-INTL or DHL-INT-ECO, which only begin with it. A leading blank counts
    // although trailing ones do not, and the doubled quote is SQL's way of writing one quote
    // inside a literal.
    const Case cases[] = {
        {"DHL-INT", "DHL-INT"},  {"dhl-int", "DHL-INT"}, {"DHL-INT   ", "DHL-INT"}, {"DHLINT", ""},
        {" DHL-INT", ""},        {"DHL-INTL", "DHL-INTL"}, {"DHL-INT-ECO", "DHL-INT-ECO"}, {"", ""},
        {"O''Brien", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        const std::string literal = std::string("'") + c.literal + "'";
        // Service has the primary key (a seek); the AND form can only scan.
        EXPECT_EQ(column(*query(db, "Select Service From Master Where Service = " + literal), "Service"), c.services);
        EXPECT_EQ(column(*query(db, "Select Service From Master Where Service = " + literal + " And Service = " + literal),
                         "Service"),
                  c.services);
    }
    // The same for an OR of seeks against an OR the scan must answer
    // (Carrier has an index, Scope has none).
    auto seeks = query(db, "Select Service From Master Where Carrier = 'dhl' Or Carrier = 'TNT'");
    // The added Scope part matches no row, so it changes the plan and not the answer.
    auto scan = query(db, "Select Service From Master Where Carrier = 'dhl' Or Carrier = 'TNT' Or Scope = 'no such'");
    const std::string found = column(*seeks, "Service");
    // Comparing the joined strings also compares order and repeats: the rows of the two seeks must
    // come out once each and in the scan's order, not carrier by carrier. The two finds below keep
    // the comparison from passing on two empty results, and show that each carrier contributed.
    EXPECT_EQ(found, column(*scan, "Service"));
    EXPECT_NE(found.find("TNT-EXP"), std::string::npos);
    EXPECT_NE(found.find("DHL-INT-ECO"), std::string::npos);
}

TEST(RecordsetRead, ADetachedRecordsetOutlivesItsConnection) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    std::shared_ptr<platform::Recordset> rs;
    // A weak pointer watches the connection without keeping it alive.
    std::weak_ptr<platform::Connection> gone;
    {
        auto db = connect(file);
        gone = db;
        rs = query(db, "Select * From [Panel] Where SV1 = 'DHL-INT' Or SV2 = 'DHL-INT'");
        // Detaching gives up the recordset's hold on the connection. The local pointer goes at the
        // end of the block, so the connection expires there only if nothing else still owns it.
        rs->SetActiveConnection(nullptr);
    }
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(rs->State(), platform::adStateOpen);
    // The rows are read after the connection is gone, so they must not depend on it.
    EXPECT_EQ(column(*rs, "PanelName"), "International Express,DHL Favourites,Documents,Archive");
    rs->Close();
    EXPECT_EQ(rs->State(), platform::adStateClosed);
    rs->SetActiveConnection(nullptr);  // harmless when closed and detached
}

TEST(RecordsetRead, ErrorsNameWhatIsMissing) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto missing = (dir.path() / "nowhere.mdb").string();
    struct Case {
        const char* sql;
        ErrorCode code;
        std::string description;
    };
    // The cases fail for different reasons: a table that does not exist, a column that does not
    // exist in the select list or in the condition, a qualifier naming a table the From does not
    // list, and a column that exists but cannot be compared with a text literal.
    const Case cases[] = {
        {"Select * From [Masters]", ErrorCode::TableNotFound,
         "The Microsoft Jet database engine cannot find the input table or query 'Masters'. Make sure it exists and "
         "that its name is spelled correctly."},
        {"Select [Servic] From [Master]", ErrorCode::UnknownName,
         "The Microsoft Jet database engine does not recognize 'Servic' as a valid field name or expression."},
        {"Select * From [Panel] Where SV8 = 'x'", ErrorCode::UnknownName,
         "The Microsoft Jet database engine does not recognize 'SV8' as a valid field name or expression."},
        {"Select Panel.* From [Master]", ErrorCode::UnknownName,
         "The Microsoft Jet database engine does not recognize 'Panel.*' as a valid field name or expression."},
        {"Select * From [Panel] Where Position = '1'", ErrorCode::TypeMismatch,
         "Data type mismatch in criteria expression: field 'Panel.Position' is not text."},
    };
    auto db = connect(parcelon());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Each case gets a new recordset but shares the connection, so a failed Open must leave
        // the connection usable for the next statement and its own recordset closed.
        auto rs = std::make_shared<platform::Recordset>();
        expectFailure([&] { rs->Open(c.sql, db, 0, 1, 1); }, c.code, c.description);
        EXPECT_EQ(rs->State(), platform::adStateClosed);
    }

    auto none = std::make_shared<platform::Connection>();
    expectFailure([&] { none->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + missing); },
                  ErrorCode::FileNotFound, "Could not find file '" + missing + "'.");
    EXPECT_EQ(none->State(), platform::adStateClosed);

    auto empty = query(db, "Select * From Master Where Service = 'none'");
    EXPECT_TRUE(empty->EndOfFile());
    const std::string noCurrentRecord =
        "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current "
        "record.";
    // The field itself can be looked up without a current row; it is reading its value that fails.
    // An unknown name or ordinal, as below, is reported as not found even though there is no row
    // either.
    expectFailure([&] { empty->Fields().Item("Carrier").Value(); }, ErrorCode::NoCurrentRecord, noCurrentRecord);
    expectFailure([&] { empty->MoveNext(); }, ErrorCode::NoCurrentRecord, noCurrentRecord);
    expectFailure([&] { empty->Fields().Item("Carriers"); }, ErrorCode::ItemNotFound,
                  "Item 'Carriers' cannot be found in the collection corresponding to the requested name or ordinal.");
    // Master has 66 fields, so the ordinals run from 0 to 65 and 66 is the first one past the end.
    expectFailure([&] { empty->Fields().Item(std::int16_t{66}); }, ErrorCode::ItemNotFound,
                  "Item '66' cannot be found in the collection corresponding to the requested name or ordinal.");
}

TEST(RecordsetRead, APathWithBlanksSemicolonsAndEqualsOpensThatVeryFile) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.path() / "x y=z;w");
    // Decoys at the places a matched-not-parsed text would open.
    dir.copy(parcelon("Parcelon-notemplate.mdb"), "x y=z");
    // connect() puts the path into the connection string unquoted. Cut at its first semicolon, the
    // path would end in "x y=z", which is the decoy; taken from the last "Data Source=", it would
    // be just "c.mdb". Only the whole remainder of the string names this file.
    const auto file = dir.copy(parcelon(), "x y=z;w/a b;Data Source=c.mdb");
    auto rs = query(connect(file), "Select Service From Master Where Service = 'DHL-INT'");
    EXPECT_EQ(column(*rs, "Service"), "DHL-INT");
}

// A row's texts are checked when the cursor arrives, though most are decoded
// only when asked for: damage in a column nobody reads still fails the row.
TEST(RecordsetRead, DamageInATextNobodyReadsFailsTheRowOnArrival) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const std::filesystem::path copy = dir.path() / "damaged.mdb";
    {
        testsupport::FileSurgeon s(parcelon());
        // "FedEx Priority", compressed: a switch to two-byte characters before its last byte.
        const auto f = s.field("Panel", s.rowWhere("Panel", "PanelName", u"International Express"), "BD1").value();
        // The stored text is 16 bytes: a two-byte marker and 14 one-byte characters. Byte 14, the
        // 't', becomes the switch, which leaves the single byte of 'y' where a two-byte character
        // needs two.
        s.at(f.page, f.offset + f.length - 2) = 0x00;
        s.save(copy);
    }
    auto db = connect(copy);
    auto panels = query(db, "Select * From [Panel]");
    // The damage is in the second row, so opening the query and reading the first row must still
    // work.
    ASSERT_EQ(text(*panels, "PanelName"), "Domestic Express");
    platform::Err().Clear();
    EXPECT_THROW(panels->MoveNext(), platform::Failure);
    EXPECT_EQ(platform::Err().Number(), static_cast<std::int32_t>(ErrorCode::DamagedFile));
    EXPECT_NE(platform::Err().Description().find("column 'BD1'"), std::string::npos) << platform::Err().Description();
    EXPECT_NE(platform::Err().Description().find("inside a character"), std::string::npos) << platform::Err().Description();
}

// A Text column is tested on its stored bytes: whatever form another writer
// stored it in (letter case, trailing blanks, switches between one- and
// two-byte units, two-byte text), TextEquals and IsNullOrBlank answer as the
// decoded value compares.
TEST(RecordsetRead, StoredTextsInEveryFormCompareAsTheirValues) {
    REQUIRE_SHARED();
    using Bytes = std::vector<std::uint8_t>;
    // Builds the compressed form: the marker FF FE, then one byte per character. It holds only for
    // characters that fit one byte and are not 0, since a 0 byte switches between one- and
    // two-byte units.
    auto oneByte = [](std::string_view text) {
        Bytes out = {0xFF, 0xFE};
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    struct Case {
        const char* what;
        Bytes stored;  // 16 bytes: the length of the value it replaces
        std::string value;
        std::vector<std::string> equal, unequal;
        bool blank;
    };
    // In the third case the five letters of "FedEx" are followed by a 0 that switches to two-byte
    // units, P and r take two bytes each, another 0 switches back, and "ity" ends it: 2 + 5 + 1 +
    // 4 + 1 + 3 = 16 bytes for "FedExPrity". The case called two-byte text has no marker, so all
    // 16 bytes are plain two-byte units, 8 characters. The unequal texts include shorter
    // beginnings of the value, which a comparison that stopped too early would accept.
    const Case cases[] = {
        {"capitals", oneByte("FEDEX PRIORITY"), "FEDEX PRIORITY", {"FedEx Priority", "fedex priority  "}, {"FedEx Priorit", "FedEx-Priority"}, false},
        {"a trailing blank", oneByte("FedEx Priorit "), "FedEx Priorit ", {"FedEx Priorit", "fedex priorit   "}, {"FedEx Priority", "FedEx Prior"}, false},
        {"two-byte units inside", {0xFF, 0xFE, 'F', 'e', 'd', 'E', 'x', 0, 'P', 0, 'r', 0, 0, 'i', 't', 'y'}, "FedExPrity",
         {"FedExPrity", "fedexprity "}, {"FedExPr", "FedEx", "FedExPrityX"}, false},
        {"two-byte units first", {0xFF, 0xFE, 0, 'F', 0, 'e', 0, 0, 'd', 'E', 'x', ' ', 'P', 'r', 'i', 'o'}, "FedEx Prio",
         {"fedex prio", "FedEx Prio "}, {"FedEx Pri", "edEx Prio"}, false},
        {"two-byte text", {'F', 0, 'e', 0, 'd', 0, 'E', 0, 'x', 0, ' ', 0, 'P', 0, 'r', 0}, "FedEx Pr", {"FEDEX PR", "FedEx Pr"}, {"FedEx P", "FedEx Pr."}, false},
        {"blanks", oneByte("              "), "              ", {"", " "}, {"x"}, true},
        {"blanks in two-byte units", {0xFF, 0xFE, 0, ' ', 0, 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, std::string(11, ' '), {"", "  "}, {"-"}, true},
        {"a blank after a two-byte letter", {0xFF, 0xFE, 0, 'x', 0, 0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}, "x" + std::string(10, ' '), {"X"}, {"", "x-"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::filesystem::path copy = dir.path() / "forms.mdb";
        {
            testsupport::FileSurgeon s(parcelon());
            const auto f = s.field("Panel", s.rowWhere("Panel", "PanelName", u"International Express"), "BD1").value();
            // The bytes are replaced in place, so the lengths must agree: a longer text would run
            // over what follows the field, and a shorter one would leave old characters at its
            // end.
            ASSERT_EQ(f.length, c.stored.size());
            for (std::size_t k = 0; k < c.stored.size(); ++k) s.at(f.page, f.offset + k) = c.stored[k];
            s.save(copy);
        }
        // The row is found by PanelName, which was not altered, so the search does not depend on
        // the form under test.
        auto panels = query(connect(copy), "Select * From [Panel] Where PanelName = 'International Express'");
        ASSERT_FALSE(panels->EndOfFile());
        platform::Field& bd1 = panels->Fields().Item("BD1");
        // Asked twice: the second answers from what the first learned.
        for (int round = 0; round < 2; ++round) {
            for (const std::string& text : c.equal) EXPECT_TRUE(bd1.TextEquals(text)) << "'" << text << "'";
            for (const std::string& text : c.unequal) EXPECT_FALSE(bd1.TextEquals(text)) << "'" << text << "'";
            EXPECT_EQ(bd1.IsNullOrBlank(), c.blank);
        }
        // Reading the value decodes it, so this has to come after the two rounds, or they would no
        // longer test the stored bytes. Here the exact text counts, with its letter case and
        // trailing blanks.
        EXPECT_EQ(text(*panels, "BD1"), c.value);
        // Decoded, the value answers the same.
        for (const std::string& text : c.equal) EXPECT_TRUE(bd1.TextEquals(text)) << "'" << text << "' decoded";
        for (const std::string& text : c.unequal) EXPECT_FALSE(bd1.TextEquals(text)) << "'" << text << "' decoded";
    }
}

// Of two damaged Text columns of a row, the one first in the query's columns
// is reported on arrival.
TEST(RecordsetRead, TheFirstDamagedTextOfARowIsReportedOnArrival) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const std::filesystem::path copy = dir.path() / "damaged.mdb";
    {
        testsupport::FileSurgeon s(parcelon());
        const jet::RowId row = s.rowWhere("Panel", "PanelName", u"International Express");
        for (const char* name : {"BD1", "BD2"}) {
            const auto f = s.field("Panel", row, name).value();
            s.at(f.page, f.offset + f.length - 2) = 0x00;  // a switch to two-byte units before the last byte
        }
        s.save(copy);
    }
    // The query names BD2 before BD1, while the loop above damaged BD1 first, so the error must
    // follow the order of the select list.
    auto panels = query(connect(copy), "Select PanelName, BD2, BD1 From [Panel]");
    ASSERT_EQ(text(*panels, "PanelName"), "Domestic Express");
    platform::Err().Clear();
    EXPECT_THROW(panels->MoveNext(), platform::Failure);
    EXPECT_EQ(platform::Err().Number(), static_cast<std::int32_t>(ErrorCode::DamagedFile));
    EXPECT_NE(platform::Err().Description().find("column 'BD2'"), std::string::npos) << platform::Err().Description();
}

// Columns other than texts are decoded when they are read: damage in one
// fails each read of it, with the error such a read has always given, and
// leaves the other columns and rows readable.
TEST(RecordsetRead, DamageInANumberFailsEachReadOfIt) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const std::filesystem::path copy = dir.path() / "damaged.mdb";
    {
        testsupport::FileSurgeon s(parcelon());
        const jet::TableDef& def = s.table("Panel").def();
        // The change is to the column's offset in the table's definition, not to a row. With 3000,
        // Position lies beyond the fixed area of the rows, so it fails in each of the two rows
        // read below.
        s.tdefPut16(def, s.columnBlock(def, "Position") + jet::layout::column::kFixedOffset, 3000);
        s.save(copy);
    }
    auto panels = query(connect(copy), "Select * From [Panel]");
    for (const char* name : {"Domestic Express", "International Express"}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(panels->EndOfFile());
        EXPECT_EQ(text(*panels, "PanelName"), name);
        // The second read must fail like the first: a failed read may not leave behind a value or
        // a null that the next one returns. Clearing the error each time shows that the second
        // read reported it itself.
        for (int read = 0; read < 2; ++read) {
            platform::Err().Clear();
            EXPECT_THROW(panels->Fields().Item("Position").Value(), platform::Failure);
            EXPECT_EQ(platform::Err().Number(), static_cast<std::int32_t>(ErrorCode::DamagedFile));
            const std::string description = platform::Err().Description();
            EXPECT_NE(description.find("column 'Position' of row"), std::string::npos) << description;
            EXPECT_NE(description.find("runs past the fixed area"), std::string::npos) << description;
        }
        EXPECT_EQ(text(*panels, "Visible"), "True");
        // Moving on does not fail, because arriving at a row checks its texts and leaves the
        // number alone until it is asked for.
        panels->MoveNext();
    }
}
