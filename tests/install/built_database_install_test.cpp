// The installation on small databases our engine creates for one case each:
// other table shapes, indexes on the slots, full pages, an encoded file, and
// the failures the fixtures cannot show.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "install/UPS.h"
#include "jet/table/database.h"
#include "platform/errors.h"
#include "tests/install/built_database.h"
#include "tests/install/install_run.h"
#include "tests/install/table_export.h"
#include "tests/support/fixtures.h"
#include "util/recording_windowing.h"

namespace {

namespace fs = std::filesystem;
using namespace unitsupport;
using install::AddToMasterTable;
using install::AddToPanelTable;
using jet::ColumnType;

// Both headlines open the error box of their own step. In a box text the parts are joined with
// '\r', so the tests add "\r\r" after a headline before comparing further.
const std::string kMasterHeadline = "Failed to add DHL 'DHL-INT-DOC' service to Master table...";
const std::string kPanelHeadline = "Failed to add DHL 'DHL-INT-DOC' service to Panel table...";

// The two rows carry different rates on purpose. A new row made from the template DHL-INT must
// show 42, and one copied from the wrong row would show 7. The primary key on Service also makes a
// second row with the same code impossible.
TableData ThreeColumnMaster() {
    TableData master{{"Master", {Text("Service", 20), Text("DESCRIPTION"), Column("Rate", ColumnType::Long)}, {}}, {}};
    master.spec.indexes = {PrimaryKey("Service")};
    master.rows = {{T("DHL-EXP"), T("DHL Express"), std::int32_t{7}}, {T("DHL-INT"), T("DHL Intl"), std::int32_t{42}}};
    return master;
}

// Slot 1 holds the template, so the first free slot is 2. Tests that use this panel therefore look
// for the new service in SV2 and its caption in BD2.
TableData OnePanel() { return {PanelSpec(), {PanelRow("P", {"DHL-INT"}, {"DHL Intl"})}}; }

// `dir` has to stay declared before `file`, because members are initialised in declaration order
// and `file` is built from `dir.path()`. Keep the object alive for as long as the database is
// used. A key of 0 gives a plain file whose bytes a test can read directly.
struct Built {
    testsupport::TempDir dir;
    fs::path file;
    explicit Built(const std::vector<TableData>& tables, std::uint32_t key = 0) : file(dir.path() / "built.mdb") {
        BuildDatabase(file, tables, key);
    }
};

// Runs one step operation directly with a recording toolkit.
template <class Step>
Outcome RunStep(Step step) {
    // The toolkit is declared before the object that installs it, so it is destroyed last and
    // stays valid while installed. A step run this way skips the confirmation and the checks of a
    // whole installation, so a successful step leaves no box, where a successful Install leaves
    // one.
    util::RecordingWindowing toolkit;
    util::ScopedToolkit installed(toolkit);
    const bool result = step();
    return {result, toolkit.Boxes(), toolkit.StatusLines(), toolkit.Calls().size()};
}

// The progress text counts columns from 0, so three columns give "0 of 3" to "2 of 3" and then the
// closing text. Service and DESCRIPTION get new values while Rate keeps the template's 42.
TEST(BuiltDatabase, ThreeColumnMasterShowsEachColumnThenSuccess) {
    Built db({ThreeColumnMaster(), OnePanel()});
    const Outcome run = Install(db.file);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.status, (std::vector<std::string>{"Adding service settings 0 of 3", "Adding service settings 1 of 3",
                                                    "Adding service settings 2 of 3",
                                                    "Finished adding service successfully!"}));
    const auto master = ExportTable(db.file, "Master");
    EXPECT_EQ(master.where("Service", "DHL-INT-DOC"),
              (std::vector<std::vector<std::string>>{{"DHL-INT-DOC", "DHL International Documents", "42"}}));
    const auto panel = ExportTable(db.file, "Panel");
    EXPECT_EQ(panel.rows.at(0)[panel.column("SV2")], "DHL-INT-DOC");
    EXPECT_EQ(panel.rows.at(0)[panel.column("BD2")], "DHL Docs Only");
    std::string report;
    EXPECT_EQ(Jet4Check(db.file, &report), 0) << report;
}

// Service_Group, ServiceType and OldDescription contain the key names without being the key
// columns. They must be copied as they are, while sERVICE and description are recognised in spite
// of their letter case.
TEST(BuiltDatabase, KeyColumnsInOtherLetterCasesAndDecoyNames) {
    TableData master{{"MASTER",
                      {Text("Service_Group"), Text("sERVICE", 20), Text("OldDescription"), Text("description"),
                       Text("ServiceType"), Column("Notes", ColumnType::Memo)},
                      {PrimaryKey("sERVICE")}},
                     {}};
    // The last value is a null memo, which has to arrive in the new row as null and not as an
    // empty text.
    master.rows = {{T("Intl"), T("DHL-INT"), T("was DHL Intl"), T("DHL Intl"), T("PAR"), jet::Value{}}};
    TableData panel{PanelSpec(), {PanelRow("P", {"x", "DHL-INT"})}};
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, and plain char may be signed.
    for (auto& c : panel.spec.columns)
        for (auto& ch : c.name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    panel.spec.name = "panel";
    Built db({master, panel});

    const Outcome run = Install(db.file);
    EXPECT_TRUE(run.result);
    // The single box is the confirmation. A failure would have added a second one.
    EXPECT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.status, MasterProgress(6));
    const auto rows = ExportTable(db.file, "MASTER");
    EXPECT_EQ(rows.where("sERVICE", "DHL-INT-DOC"),
              (std::vector<std::vector<std::string>>{
                  {"Intl", "DHL-INT-DOC", "was DHL Intl", "DHL International Documents", "PAR", kNull}}));
    const auto panels = ExportTable(db.file, "panel");
    // Slots 1 and 2 are taken by "x" and the template, so the code lands in slot 3.
    EXPECT_EQ(panels.rows.at(0)[panels.column("sv3")], "DHL-INT-DOC");
}

// Puts one index on each of the seven SV and seven BD columns, so that filling a slot also has to
// change two indexes. A stale entry would show in the Jet4Check result or in the second run.
TEST(BuiltDatabase, IndexedSlotColumnsStayConsistent) {
    TableData panel{PanelSpec(), {}};
    for (int n = 1; n <= 7; ++n) {
        panel.spec.indexes.push_back(Index("SV" + std::to_string(n), "SV" + std::to_string(n)));
        panel.spec.indexes.push_back(Index("BD" + std::to_string(n), "BD" + std::to_string(n)));
    }
    // The code's slot moves on with i and the slot after it is taken too, which varies the first
    // free slot. With i = 7, SV1 is DHL-INT and SV2 is GLS-7, so SV3 is free. With i = 8 the codes
    // sit in SV2 and SV3, so SV1 is free. The captions stay in the first three slots whatever the
    // codes, so an empty slot can have an old caption.
    for (int i = 0; i < 40; ++i) {
        std::vector<std::string> codes(7);
        codes[static_cast<std::size_t>(i % 7)] = i % 3 ? "DHL-INT" : "TNT-" + std::to_string(i);
        codes[static_cast<std::size_t>((i + 1) % 7)] = "GLS-" + std::to_string(i);
        panel.rows.push_back(PanelRow("P" + std::to_string(i), codes, {"old", "old", "old"}));
    }
    Built db({ThreeColumnMaster(), panel});
    const auto before = ExportTable(db.file, "Panel");

    EXPECT_TRUE(Install(db.file).result);
    const auto after = ExportTable(db.file, "Panel");
    std::size_t filled = 0;
    for (std::size_t r = 0; r < before.rows.size(); ++r) {
        const bool holdsTemplate =
            std::find(before.rows[r].begin(), before.rows[r].end(), "DHL-INT") != before.rows[r].end();
        // Rows are matched by name and not by position, since a row that grows may be stored
        // elsewhere and come out in another order.
        const auto now = after.where("PanelName", before.rows[r][0]);
        ASSERT_EQ(now.size(), 1u);
        const auto codes = std::count(now[0].begin(), now[0].end(), "DHL-INT-DOC");
        EXPECT_EQ(codes, holdsTemplate ? 1 : 0) << before.rows[r][0];
        filled += static_cast<std::size_t>(codes);
    }
    // Of the numbers 0 to 39, 14 are divisible by 3 and give a TNT code instead of the template.
    // The other 26 panels are to be filled.
    EXPECT_EQ(filled, 26u);
    std::string report;
    EXPECT_EQ(Jet4Check(db.file, &report), 0) << report;

    // The second run's check is answered through those indexes.
    const std::string bytes = FileBytes(db.file);
    const Outcome again = Install(db.file);
    EXPECT_TRUE(again.result);
    // Identical bytes show that the second run found the code and wrote nothing at all, not even a
    // page with equal rows.
    EXPECT_TRUE(FileBytes(db.file) == bytes);
}

// Free bytes on each data page of a table, read from the (unencoded) file.
std::vector<std::uint16_t> DataPageFreeSpace(const fs::path& file, const std::string& table) {
    // Data pages name their table by the page number of its definition, so that number is what the
    // owner field is compared with.
    const std::uint32_t tdef = jet::Database::open(file)->table(table)->def().tdefPage;
    const std::string bytes = FileBytes(file);
    std::vector<std::uint16_t> free;
    // Walks the file in pages of 4096 bytes. The bound leaves out a last piece shorter than a
    // page, so the header reads below stay inside the string.
    for (std::size_t at = 0; at + 4096 <= bytes.size(); at += 4096) {
        std::uint32_t owner = 0;
        std::memcpy(&owner, bytes.data() + at + 4, 4);
        // A first byte of 0x01 marks a data page, and bytes 4 to 7 give its owner. The free space
        // is in bytes 2 and 3, low byte first: 0x34 followed by 0x01 is 0x0134, or 308 bytes.
        if (bytes[at] == 0x01 && owner == tdef)
            free.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at + 2]) |
                                                      static_cast<unsigned char>(bytes[at + 3]) << 8));
    }
    return free;
}

// Slot 1 is free in all 300 panels, as the template sits in slot 7. Its caption column is 200 wide
// so that a caption of 180 characters is accepted and the rows outgrow their pages.
TEST(BuiltDatabase, FilledRowsThatNoLongerFitTheirPageMove) {
    TableData panel{PanelSpec({200}), {}};
    for (int i = 0; i < 300; ++i)
        panel.rows.push_back(PanelRow(std::to_string(i), {"", "", "", "", "", "", "DHL-INT"}));
    Built db({ThreeColumnMaster(), panel});
    // A caption far longer than any row: no filled row fits where it was.
    const std::string caption(180, 'c');
    const auto freeBefore = DataPageFreeSpace(db.file, "Panel");
    ASSERT_GE(freeBefore.size(), 3u);
    // Checks the precondition of the test. With fewer than 180 bytes free, a row cannot grow by
    // 180 characters in place even at one byte each. The last page is left out because it may be
    // only partly filled.
    for (std::size_t p = 0; p + 1 < freeBefore.size(); ++p)
        ASSERT_LT(freeBefore[p], caption.size()) << "page " << p << " is not full";

    // The step is called directly because the caption of a whole installation is fixed and too
    // short to force rows off their pages.
    const Outcome run = RunStep([&] { return AddToPanelTable(caption, "DHL-INT-DOC", "DHL", "DHL-INT", db.file.string()); });
    EXPECT_TRUE(run.result);
    EXPECT_TRUE(run.boxes.empty());
    const auto after = ExportTable(db.file, "Panel");
    ASSERT_EQ(after.rows.size(), 300u) << "no row lost";
    for (const auto& row : after.rows) {
        EXPECT_EQ(row[after.column("SV1")], "DHL-INT-DOC") << row[0];
        EXPECT_EQ(row[after.column("BD1")], caption) << row[0];
        // A moved row could turn up again later in the same scan. It still holds the template, so
        // a second visit that filled it again would use slot 2.
        EXPECT_EQ(row[after.column("SV2")], kNull) << "visited once: " << row[0];
    }
    std::string report;
    EXPECT_EQ(Jet4Check(db.file, &report), 0) << report;
}

TEST(BuiltDatabase, EncodedFileIsInstalledAndStaysEncoded) {
    // A non-zero key makes BuildDatabase write an encoded file. The pages written by the
    // installation must be encoded with it too, so the new texts may not be found in the raw
    // bytes, while the exports below still read them.
    Built db({ThreeColumnMaster(), OnePanel()}, 0x5EC0DE42u);
    EXPECT_TRUE(Install(db.file).result);
    const std::string bytes = FileBytes(db.file);
    EXPECT_EQ(bytes.find("DHL Docs Only"), std::string::npos) << "caption stored in the clear";
    EXPECT_EQ(bytes.find("DHL International Documents"), std::string::npos);
    const auto master = ExportTable(db.file, "Master");
    EXPECT_EQ(master.where("Service", "DHL-INT-DOC").size(), 1u);
    const auto panel = ExportTable(db.file, "Panel");
    EXPECT_EQ(panel.rows.at(0)[panel.column("SV2")], "DHL-INT-DOC");
    std::string report;
    EXPECT_EQ(Jet4Check(db.file, &report), 0) << report;
}

TEST(BuiltDatabase, PanelThatAlreadyHoldsTheCodeIsLeftAlone) {
    // As an overlapping run would leave it: the global check said "absent".
    TableData panel{PanelSpec(), {PanelRow("done", {"DHL-INT", "", "", "", "dhl-int-doc "}),
                                  PanelRow("todo", {"DHL-INT"})}};
    Built db({ThreeColumnMaster(), panel});
    const Outcome run =
        RunStep([&] { return AddToPanelTable("DHL Docs Only", "DHL-INT-DOC", "DHL", "DHL-INT", db.file.string()); });
    EXPECT_TRUE(run.result);
    const auto rows = ExportTable(db.file, "Panel");
    EXPECT_EQ(rows.where("PanelName", "done").at(0)[rows.column("SV2")], kNull);
    EXPECT_EQ(rows.where("PanelName", "todo").at(0)[rows.column("SV2")], "DHL-INT-DOC");
}

// The Panel step is undone as one: the panel saved before the failure loses
// the service again, the Master row stays.
TEST(BuiltDatabase, PanelFailureAfterASavedPanelUndoesTheStepButKeepsMaster) {
    // The second panel's free slot is 2, whose caption column is too short.
    TableData panel{PanelSpec({30, 5}), {PanelRow("first", {"", "DHL-INT"}), PanelRow("second", {"DHL-INT"})}};
    // The caption "DHL Docs Only" has 13 characters. It fits the 30 of BD1, so "first" is filled
    // and saved, and then fails on the 5 of BD2 in "second".
    Built db({ThreeColumnMaster(), panel});
    const Outcome run = Install(db.file);
    EXPECT_FALSE(run.result);
    ASSERT_EQ(run.boxes.size(), 2u);
    const std::string& box = run.boxes[1].text;
    // A result of 0 from rfind with position 0 means that the text starts with the given string.
    // boxes[0] is the confirmation, so the error is in boxes[1].
    EXPECT_EQ(box.rfind(kPanelHeadline + "\r\rThe following error has occurred:\r", 0), 0u) << box;
    // The description is the part after the last '\r'. The same words must also be the last status
    // text.
    const std::string description = box.substr(box.rfind('\r') + 1);
    EXPECT_NE(description.find("BD2"), std::string::npos) << description;
    ASSERT_FALSE(run.status.empty());
    EXPECT_EQ(run.status.back(), description);
    const auto rows = ExportTable(db.file, "Panel");
    EXPECT_EQ(rows.where("PanelName", "first").at(0)[rows.column("SV1")], kNull);
    EXPECT_EQ(rows.where("PanelName", "second").at(0)[rows.column("SV2")], kNull);
    const auto master = ExportTable(db.file, "Master");
    EXPECT_EQ(master.where("Service", "DHL-INT-DOC").size(), 1u);
    // The journal beside the database must be gone once the step has been undone, or the file
    // would still look like one with an unfinished change.
    EXPECT_FALSE(fs::exists(db.file.string() + "-journal"));
    EXPECT_EQ(rows.where("PanelName", "second").at(0)[rows.column("BD2")], kNull);
}

// Both columns get new values, so nothing would be copied from a template here. The step must
// still fail without one: the two progress texts come first, then the error, and the table keeps
// its single row.
TEST(BuiltDatabase, TwoColumnMasterWithoutTemplateAddsNothing) {
    TableData master{{"Master", {Text("Service", 20), Text("DESCRIPTION")}, {PrimaryKey("Service")}},
                     {{T("DHL-EXP"), T("DHL Express")}}};
    Built db({master, OnePanel()});
    const Outcome run = RunStep(
        [&] { return AddToMasterTable("DHL International Documents", "DHL-INT-DOC", "DHL", "DHL-INT", db.file.string()); });
    EXPECT_FALSE(run.result);
    const std::string noRow = platform::describe(platform::ErrorCode::NoCurrentRecord);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, ErrorBoxText(kMasterHeadline, noRow));
    EXPECT_EQ(run.status,
              (std::vector<std::string>{"Adding service settings 0 of 2", "Adding service settings 1 of 2", noRow}));
    EXPECT_EQ(ExportTable(db.file, "Master").rows.size(), 1u);
}

// Under a Turkish locale the C library never upper-cases 'i' to 'I' (its
// capital is the dotted one). The window runs in the user's locale (the toolkit
// sets it from the environment). Built with localedef into `scratch` where the
// system has none installed.
bool UseTurkishCharacters(const fs::path& scratch) {
    // setlocale returns null and leaves the locale unchanged when a name is not available. The
    // second name is therefore tried only after the first has failed, and a hit is already in
    // force on return.
    if (std::setlocale(LC_CTYPE, "tr_TR.UTF-8") || std::setlocale(LC_CTYPE, "tr_TR.ISO-8859-9"))
        return true;
    const char* const name = "tr_TR.ISO-8859-9";
    testsupport::run("localedef -i tr_TR -f ISO-8859-9 " + testsupport::shellQuote((scratch / name).string()) +
                     " >/dev/null 2>&1");
    ::setenv("LOCPATH", scratch.c_str(), 1);
    // glibc searches LOCPATH for compiled locales, so it must be set for this call. It is removed
    // right after, so later lookups use the system's own directories.
    const bool set = std::setlocale(LC_CTYPE, name) != nullptr;
    ::unsetenv("LOCPATH");
    return set;
}

TEST(BuiltDatabase, KeyColumnsAreRecognisedWhateverTheLocale) {
    Built db({ThreeColumnMaster(), OnePanel()});
    // The name is kept in a string of its own because a later setlocale call may overwrite the
    // text the returned pointer refers to.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    if (!UseTurkishCharacters(db.dir.path()))
        GTEST_SKIP() << "no Turkish locale to run under";
    const Outcome run = RunStep(
        [&] { return AddToMasterTable("DHL International Documents", "DHL-INT-DOC", "DHL", "DHL-INT", db.file.string()); });
    // The locale belongs to the whole process, so it is put back before the expectations. The
    // export and the tests that follow then run under the former one, even if a check fails.
    std::setlocale(LC_CTYPE, previous.c_str());
    EXPECT_TRUE(run.result);
    EXPECT_TRUE(run.boxes.empty());
    // Service and DESCRIPTION both contain an i, in different cases. A comparison that follows the
    // locale could miss them, and the new row would then not carry both new values.
    EXPECT_EQ(ExportTable(db.file, "Master").where("Service", "DHL-INT-DOC"),
              (std::vector<std::vector<std::string>>{{"DHL-INT-DOC", "DHL International Documents", "42"}}));
}

TEST(BuiltDatabase, RefusedSaveLeavesMasterUnchanged) {
    TableData master = ThreeColumnMaster();
    // With the code already in the table, the insert breaks the primary key. The step is called
    // directly because a whole installation would check for the code first and not try to add it.
    master.rows.push_back({T("DHL-INT-DOC"), T("by hand"), std::int32_t{1}});
    Built db({master, OnePanel()});
    const std::string bytes = FileBytes(db.file);
    const Outcome run = RunStep(
        [&] { return AddToMasterTable("DHL International Documents", "DHL-INT-DOC", "DHL", "DHL-INT", db.file.string()); });
    EXPECT_FALSE(run.result);
    const std::string duplicate = platform::describe(platform::ErrorCode::DuplicateKey);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text.rfind(kMasterHeadline + "\r\r", 0), 0u);
    EXPECT_EQ(run.status.back(), run.boxes[0].text.substr(run.boxes[0].text.rfind('\r') + 1));
    // The refused row must leave no trace, not even in pages that hold no rows, so the whole file
    // is compared.
    EXPECT_TRUE(FileBytes(db.file) == bytes);
}

TEST(BuiltDatabase, SeveralTemplateRowsGiveOneCopyOfTheFirst) {
    // This table has no primary key, since two rows share the code DHL-INT. The rate tells which
    // one was copied: 1 for the first, 2 for the second.
    TableData master{{"Master", {Text("Service", 20), Text("DESCRIPTION"), Column("Rate", ColumnType::Long)}, {}},
                     {{T("DHL-INT"), T("first"), std::int32_t{1}}, {T("DHL-INT"), T("second"), std::int32_t{2}}}};
    Built db({master, OnePanel()});
    EXPECT_TRUE(Install(db.file).result);
    const auto rows = ExportTable(db.file, "Master").where("Service", "DHL-INT-DOC");
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"DHL-INT-DOC", "DHL International Documents", "1"}}));
}

TEST(BuiltDatabase, MasterCheckThatCannotBeAnsweredFailsTheStepButPanelsAreFilled) {
    // The database has no Master table, so the question whether the service is there ends in an
    // error. That makes the result false and skips the adding, hence no status text, but the Panel
    // step still runs.
    Built db({OnePanel()});
    const Outcome run = Install(db.file);
    EXPECT_FALSE(run.result);
    ASSERT_EQ(run.boxes.size(), 2u) << "the check's box only: no add was tried";
    EXPECT_EQ(run.boxes[1].text.rfind("Process has failed !\r\r", 0), 0u);
    EXPECT_NE(run.boxes[1].text.find("Master"), std::string::npos) << run.boxes[1].text;
    EXPECT_TRUE(run.status.empty());
    const auto panel = ExportTable(db.file, "Panel");
    EXPECT_EQ(panel.rows.at(0)[panel.column("SV2")], "DHL-INT-DOC");
}

}  // namespace
