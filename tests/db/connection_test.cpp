// The query helpers on copies of the Parcelon fixtures.
#include "db/Connection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/constants.h"
#include "platform/error_state.h"
#include "tests/install/table_export.h"
#include "tests/support/fixtures.h"
#include "util/recording_windowing.h"

using namespace db;

namespace {

namespace fs = std::filesystem;

// Each test that uses this path opens a copy of it in its own TempDir, never the shared file, so
// rows written by one test cannot reach another.
fs::path Standard() { return testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb"; }

// What one OpenRecordset call leaves behind: its return value and the three out-parameters it was
// given.
struct Opened {
    bool result;
    RecordsetHandle recordset;
    std::string description;
    std::int32_t number;
};

Opened Open(const fs::path& file, const std::string& sql, bool readOnly) {
    // "unset" and -7 are values a successful open does not report, so a test that expects "" and 0
    // afterwards proves that the helper wrote both. The recordset starts as a new, closed object,
    // not as a null handle.
    Opened o{false, std::make_shared<platform::Recordset>(), "unset", -7};
    o.result = OpenRecordset(file.string(), sql, o.recordset, o.description, o.number, readOnly);
    return o;
}

TEST(JetConnectionString, PutsThePathLastUnquoted) {
    // The blank in "My Data" gets no quotes around it. The doubled backslashes are C++ escapes;
    // the string itself holds single ones.
    EXPECT_EQ(JetConnectionString("C:\\Parcelon\\My Data\\Parcelon.mdb"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Parcelon\\My Data\\Parcelon.mdb");
    EXPECT_EQ(JetConnectionString(""), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
}

TEST(OpenRecordset, PathNamingNoFileFailsWithTheProvidersMessage) {
    testsupport::TempDir dir;
    const fs::path missing = dir.path() / "nothing here.mdb";
    for (bool readOnly : {true, false}) {
        Opened o = Open(missing, "Select * From [Master]", readOnly);
        EXPECT_FALSE(o.result);
        EXPECT_NE(o.number, 0);
        EXPECT_NE(o.description.find(missing.string()), std::string::npos) << o.description;
        EXPECT_EQ(o.recordset->State(), platform::adStateClosed);
        // The failure has already been handed over in number and description; an error left in
        // Err() would be taken by later code for one of its own.
        EXPECT_EQ(platform::Err().Number(), 0) << "the helper handled its failure";
        CloseRecordset(o.recordset);
        EXPECT_EQ(o.recordset, nullptr);
    }
}

TEST(OpenRecordset, MissingTableOrColumnIsNamedAndTheConnectionReleased) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Standard());
    struct Case {
        std::string sql, named;
    };
    // The two missing columns stand in different places, the select list and the Where condition,
    // which makePlan binds in separate steps. Either one must end in an error that carries the
    // name as the query wrote it.
    for (const Case& c : {Case{"Select * From [NoSuchTable]", "NoSuchTable"},
                          Case{"Select [NoSuchColumn] From [Master]", "NoSuchColumn"},
                          Case{"Select * From [Master] Where [Nope] = 'x'", "Nope"}}) {
        for (bool readOnly : {true, false}) {
            Opened o = Open(copy, c.sql, readOnly);
            EXPECT_FALSE(o.result) << c.sql;
            EXPECT_NE(o.number, 0) << c.sql;
            EXPECT_NE(o.description.find(c.named), std::string::npos) << o.description;
            // A failed open leaves the caller a usable but closed recordset, in both modes, so the
            // handle can still be asked for its state and then closed.
            EXPECT_EQ(o.recordset->State(), platform::adStateClosed);
            EXPECT_EQ(o.recordset->ActiveConnection(), nullptr) << "nothing holds the connection";
            CloseRecordset(o.recordset);
        }
    }
}

TEST(OpenRecordset, ReadOnlyRecordsetIsDetachedAndStillReadable) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Standard());
    // Success must overwrite the starting values of number and description, which is why both are
    // checked after the open and not the return value alone.
    Opened o = Open(copy, "Select [Service], [DESCRIPTION] From [Master] Where [Carrier] = 'dhl'", true);
    ASSERT_TRUE(o.result) << o.description;
    EXPECT_EQ(o.number, 0);
    EXPECT_EQ(o.description, "");
    EXPECT_EQ(o.recordset->ActiveConnection(), nullptr) << "no connection left to read through";
    std::vector<std::string> services;
    while (!o.recordset->EndOfFile()) {
        // The query selects [Service] but the field is asked for as "service": the lookup must
        // ignore case.
        services.push_back(o.recordset->Fields().Item("service").Value().ToString());
        o.recordset->MoveNext();
    }
    EXPECT_EQ(services.size(), 10u);
    EXPECT_NE(std::find(services.begin(), services.end(), "DHL-INT"), services.end());
    CloseRecordset(o.recordset);
    EXPECT_EQ(o.recordset, nullptr);
}

TEST(OpenRecordset, UpdatableRecordsetWritesEachUpdateToTheFile) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Standard());
    Opened panel = Open(copy, "Select * From [Panel] Where [PanelName] = 'Spare'", false);
    ASSERT_TRUE(panel.result) << panel.description;
    EXPECT_NE(panel.recordset->ActiveConnection(), nullptr) << "stays attached";
    ASSERT_FALSE(panel.recordset->EndOfFile());
    // SetValue changes the field of the current row, hence the check for EndOfFile before it;
    // Update is the step that has to bring the change to the file.
    panel.recordset->Fields().Item("SV1").SetValue(platform::Variant("NEW-1"));
    panel.recordset->Update();
    CloseRecordset(panel.recordset);

    // The condition is meant to match no row: the recordset opens at its end and still accepts
    // AddNew, so a row can be added without first reading the existing ones.
    Opened settings = Open(copy, "Select * From [Settings] Where [Name] = 'none'", false);
    ASSERT_TRUE(settings.result) << settings.description;
    EXPECT_TRUE(settings.recordset->EndOfFile());
    settings.recordset->AddNew();
    settings.recordset->Fields().Item("Name").SetValue(platform::Variant("Added"));
    settings.recordset->Fields().Item("Value").SetValue(platform::Variant("by a test"));
    settings.recordset->Update();
    CloseRecordset(settings.recordset);

    // The results are read back from the file after both recordsets are closed, so a value held
    // only in a recordset's memory would not pass.
    const auto panels = unitsupport::ExportTable(copy, "Panel");
    EXPECT_EQ(panels.where("PanelName", "Spare").at(0)[panels.column("SV1")], "NEW-1");
    const auto rows = unitsupport::ExportTable(copy, "Settings");
    // The 13 rows are the fixture's 12 and the one added above; a change to the fixture's Settings
    // table changes this number.
    ASSERT_EQ(rows.rows.size(), 13u);
    const auto added = rows.where("Name", "Added");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0][rows.column("Value")], "by a test");
    // The new row was given only Name and Value. A column left unset is stored as NULL, not as an
    // empty text or a current date.
    EXPECT_EQ(added[0][rows.column("Changed")], unitsupport::kNull);
    std::string report;
    EXPECT_EQ(unitsupport::Jet4Check(copy, &report), 0) << report;
}

TEST(OpenRecordset, PathWithBlanksSemicolonsAndEqualSignsOpensThatFile) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    // A decoy that the name would point at if the text were cut at ';'.
    dir.copy(testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon-nopanel.mdb", "a b");
    // The name holds what has a meaning in a connection string: a semicolon, a second Provider=
    // and Data Source=, one more equal sign, and both kinds of quote. All of it must be taken as
    // part of the path.
    const fs::path copy = dir.copy(Standard(), "a b;Provider=x;Data Source=y=z 'q\".mdb");
    Opened o = Open(copy, "Select * From [Master] Where [Service] = 'DHL-INT'", true);
    ASSERT_TRUE(o.result) << o.description;
    EXPECT_FALSE(o.recordset->EndOfFile());
    CloseRecordset(o.recordset);
}

// Callers may close a handle without looking at it first: a null one is accepted, and so is a
// recordset that was never opened. The handle is null afterwards in either case.
TEST(CloseRecordset, EmptyHandleAndClosedRecordset) {
    RecordsetHandle empty;
    CloseRecordset(empty);
    EXPECT_EQ(empty, nullptr);
    RecordsetHandle closed = std::make_shared<platform::Recordset>();
    CloseRecordset(closed);
    EXPECT_EQ(closed, nullptr);
}

// RecordExists returns false both when no row matches and when the open fails; only `failed` tells
// the two apart. It starts as true here, so the first call has to clear it.
TEST(RecordExists, RowsNoRowsAndAFailedOpen) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Standard());
    // Messages are recorded by this toolkit and read back through Calls(). It is declared before
    // `installed`, so it is destroyed after it.
    util::RecordingWindowing toolkit;
    util::ScopedToolkit installed(toolkit);
    bool failed = true;

    EXPECT_TRUE(RecordExists(copy.string(), "Select [Service] From [Master] Where [Service] = 'DHL-INT'", "", failed));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(RecordExists(copy.string(), "Select [Service] From [Master] Where [Service] = 'DHL-INT-DOC'", "",
                              failed));
    EXPECT_FALSE(failed);
    // Finding a row and finding none are both ordinary answers, so neither may show a message.
    EXPECT_TRUE(toolkit.Calls().empty());

    const std::string missing = (dir.path() / "gone.mdb").string();
    EXPECT_FALSE(RecordExists(missing, "Select * From [Master]", "", failed));
    EXPECT_TRUE(failed);
    ASSERT_EQ(toolkit.Calls().size(), 1u);
    const std::string& text = toolkit.Calls()[0].text;
    // rfind with position 0 can match only at the start, so this tests a prefix. An empty headline
    // is replaced by the standard one, and the lines are parted by a bare \r.
    EXPECT_EQ(text.rfind("Process has failed !\r\rThe following error has occurred:\r", 0), 0u);
    EXPECT_NE(text.find("gone.mdb"), std::string::npos) << text;
    EXPECT_EQ(platform::Err().Number(), 0);

    EXPECT_FALSE(RecordExists(copy.string(), "Select * From [Nowhere]", "My headline", failed));
    EXPECT_TRUE(failed);
    ASSERT_EQ(toolkit.Calls().size(), 2u);
    EXPECT_EQ(toolkit.Calls()[1].text.rfind("My headline\r\r", 0), 0u);
}

TEST(GetFieldValue, SubstitutesNullByTypeGroupAndTrimsText) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Standard());
    // A text of length zero, not a null Variant. Variant's equality compares the kind of value
    // too, so the two differ, and an int16 zero equals neither a Currency zero nor a double zero.
    const platform::Variant empty{std::u16string()};
    auto value = [&](const std::string& sql, const std::string& column) {
        Opened o = Open(copy, sql, true);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda that
        // returns a Variant cannot do.
        EXPECT_TRUE(o.result) << o.description;
        platform::Variant v = GetFieldValue(o.recordset->Fields().Item(column), empty, true);
        CloseRecordset(o.recordset);
        return v;
    };
    const std::string templ = "Select * From [Master] Where [Service] = 'DHL-INT'";

    // The caller's default stands in only for null text. Null currency, decimal and OLE fields
    // give an int16 zero whatever the default is, and a null date gives the current time.
    EXPECT_EQ(value(templ, "LabelPrinter"), empty) << "null text";
    EXPECT_EQ(value(templ, "CodFee"), platform::Variant(std::int16_t{0})) << "null currency";
    EXPECT_EQ(value(templ, "CreditLimit"), platform::Variant(std::int16_t{0})) << "null decimal";
    EXPECT_EQ(value(templ, "Stamp"), platform::Variant(std::int16_t{0})) << "null OLE";
    const platform::Variant now = value(templ, "ValidTo");
    const auto* date = std::get_if<jet::DateTime>(&now.value());
    ASSERT_NE(date, nullptr) << "null date gives a date";
    const platform::Variant reference = platform::Now();
    // The two clocks are read a moment apart, so they are compared within 1/24/60 of a day, about
    // 0.0007, which is one minute.
    EXPECT_NEAR(date->days, std::get<jet::DateTime>(reference.value()).days, 1.0 / 24 / 60);

    const platform::Variant copies = value(templ, "LabelCopies");
    EXPECT_TRUE(std::holds_alternative<std::int16_t>(copies.value())) << "a number stays a number";
    EXPECT_TRUE(std::holds_alternative<bool>(value(templ, "Active").value()));
    EXPECT_TRUE(value(templ, "ServiceGUID").IsText()) << "GUIDs read as text";

    const std::string panel4 = "Select * From [Panel] Where [PanelName] = 'Worldwide Parcels'";
    // Trimming turns a field of blanks into a text of length zero, so it can no longer be told
    // from a null text.
    EXPECT_EQ(value(panel4, "SV2"), empty) << "blanks only";
    EXPECT_EQ(value(panel4, "SV1"), platform::Variant("TNT-INT"));
}

TEST(GetFieldValue, TrimsOnlyOuterBlanks) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Standard());
    const std::string sql = "Select * From [Panel] Where [PanelName] = 'Spare'";
    {
        // The writing recordset is closed within this block, before the same row is opened again
        // read-only.
        Opened o = Open(copy, sql, false);
        ASSERT_TRUE(o.result) << o.description;
        o.recordset->Fields().Item("BD1").SetValue(platform::Variant("  two  words "));
        o.recordset->Update();
        CloseRecordset(o.recordset);
    }
    Opened o = Open(copy, sql, true);
    ASSERT_TRUE(o.result);
    platform::Field& field = o.recordset->Fields().Item("BD1");
    EXPECT_EQ(GetFieldValue(field, platform::Variant(std::u16string()), true), platform::Variant("two  words"));
    // Without trimming the blanks come back as written, so they are in the file and trimming
    // happens only on reading.
    EXPECT_EQ(GetFieldValue(field, platform::Variant(std::u16string()), false), platform::Variant("  two  words "));
    CloseRecordset(o.recordset);
}

// IsBlankText answers what GetFieldValue's trimmed text would: on every
// field of every row of both tables (every type, NULL and not), on texts
// written to be blank or not, and past the last row.
TEST(IsBlankText, AgreesWithTheTrimmedValueOnEveryField) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(Standard());
    {
        Opened o = Open(copy, "Select * From [Panel] Where [PanelName] = 'Spare'", false);
        ASSERT_TRUE(o.result) << o.description;
        // Text n goes to column BDn. The first three are blank and the last three are not; the
        // euro sign checks that a character outside ASCII counts as text, alone or between blanks.
        const char16_t* texts[] = {u"", u" ", u"   ", u" x ", u"\u20AC", u"  \u20AC  "};
        for (int n = 1; n <= 6; ++n)
            o.recordset->Fields().Item("BD" + std::to_string(n)).SetValue(platform::Variant(std::u16string(texts[n - 1])));
        o.recordset->Update();
        CloseRecordset(o.recordset);
    }
    const platform::Variant empty{std::u16string()};
    for (const char* table : {"Master", "Panel"}) {
        SCOPED_TRACE(table);
        Opened o = Open(copy, std::string("Select * From [") + table + "]", true);
        ASSERT_TRUE(o.result) << o.description;
        std::size_t blank = 0;
        for (; !o.recordset->EndOfFile(); o.recordset->MoveNext()) {
            for (std::int16_t i = 0; i < o.recordset->Fields().Count(); ++i) {
                platform::Field& field = o.recordset->Fields().Item(i);
                SCOPED_TRACE(field.Name());
                // For a NULL the answer depends on the column's type: NULL text becomes `empty`
                // and is blank, while a NULL number becomes zero and a NULL date the current time,
                // so neither of these is blank.
                const bool expected = GetFieldValue(field, empty, true) == empty;
                EXPECT_EQ(IsBlankText(field), expected);
                blank += expected;
            }
        }
        // Without one blank field in each table, an IsBlankText that always said false would pass
        // the loop.
        EXPECT_GT(blank, 0u);
        EXPECT_TRUE(IsBlankText(o.recordset->Fields().Item(std::int16_t{0}))) << "past the last row, as the default";
        // Asking for a value past the last row must leave no error behind either.
        EXPECT_EQ(platform::Err().Number(), 0);
        CloseRecordset(o.recordset);
    }
}

}  // namespace
