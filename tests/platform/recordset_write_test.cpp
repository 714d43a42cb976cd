#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>

#include "jet/format/text.h"
#include "jet/os/fault.h"
#include "platform/file_session.h"
#include "tests/platform/expect_failure.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/jet_builder.h"

using namespace platformtest;
using platform::ErrorCode;

namespace {

std::string exportTable(const std::filesystem::path& file, const std::string& table) {
    int status = -1;
    std::string out = testsupport::run("mdb-export " + testsupport::shellQuote(file.string()) + " " + table, &status);
    EXPECT_EQ(status, 0);
    return out;
}

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The first line of an export after its header that starts with `start`.
std::string lineStarting(const std::string& exported, const std::string& start) {
    const auto at = exported.find("\n" + start);
    if (at == std::string::npos) return {};
    return exported.substr(at + 1, exported.find('\n', at + 1) - at - 1);
}

// The mdb-export line of the panel with this id.
std::string panelLine(const std::filesystem::path& file, int id) {
    return lineStarting(exportTable(file, "Panel"), std::to_string(id) + ",");
}

}  // namespace

// The Master step's way: a read-only source, an updatable target on the same
// query, a new row copied field by field.
TEST(RecordsetWrite, ANewRowCopiedFromTheTemplateReachesTheFile) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    const std::string sql = "Select Master.* From [Master] Where Service = 'DHL-INT'";
    auto source = query(connect(file), sql);
    source->SetActiveConnection(nullptr);
    auto target = query(connect(file), sql, platform::adLockOptimistic);

    target->AddNew();
    for (std::int16_t i = 0; i < source->Fields().Count(); ++i) {
        const std::string name = source->Fields().Item(i).Name();
        if (name == "Service")
            target->Fields().Item(i).SetValue(platform::Variant("DHL-INT-DOC"));
        else if (name == "DESCRIPTION")
            target->Fields().Item(i).SetValue(platform::Variant("DHL International Documents"));
        else
            target->Fields().Item(i).SetValue(source->Fields().Item(i));
    }
    EXPECT_EQ(text(*target, "Service"), "DHL-INT-DOC");  // the pending row reads back
    target->Update();
    EXPECT_EQ(text(*target, "Service"), "DHL-INT-DOC");  // and is current after the save
    target->Close();
    target->SetActiveConnection(nullptr);  // lets the connection, and the file, go
    source->Close();

    // mdb-export sees the row; every column but the two equals the template's.
    const std::string master = exportTable(file, "Master");
    std::string copied = lineStarting(master, "\"DHL-INT-DOC\",");
    std::string original = lineStarting(master, "\"DHL-INT\",");
    ASSERT_FALSE(copied.empty());
    copied.replace(0, std::string("\"DHL-INT-DOC\",\"DHL International Documents\"").size(), "");
    original.replace(0, std::string("\"DHL-INT\",\"DHL International Parcels\"").size(), "");
    EXPECT_EQ(copied, original);

    // And the platform finds it through the primary key.
    EXPECT_FALSE(query(connect(file), "Select [Service] From [Master] Where [Service] = 'dhl-int-doc'")->EndOfFile());
    EXPECT_JET4_CHECK_OK(file);
}

// The Panel step's way: change fields of the current row, Update, MoveNext.
// Each save standing at once (no session) or all at the session's commit,
// the file ends with the same bytes.
TEST(RecordsetWrite, ChangedFieldsOfEachRowReachTheFile) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    std::string written[2];
    for (bool inSession : {false, true}) {
        SCOPED_TRACE(inSession ? "in a session" : "without a session");
        const auto file = dir.copy(parcelon(), inSession ? "session.mdb" : "plain.mdb");
        std::optional<platform::FileSession> session;
        if (inSession) session.emplace(file.string());
        auto rs = query(connect(file), "Select * From [Panel] Where SV2 = 'DHL-INT' Or SV3 = 'DHL-INT'",
                        platform::adLockOptimistic);
        std::string visited;
        for (; !rs->EndOfFile(); rs->MoveNext()) {
            visited += text(*rs, "PanelID") + " ";
            rs->Fields().Item("BD5").SetValue(platform::Variant("DHL Docs Only"));
            rs->Fields().Item("SV5").SetValue(platform::Variant("DHL-INT-DOC"));
            rs->Update();
        }
        EXPECT_EQ(visited, "2 3 4 ");
        rs.reset();
        if (session) session->Commit();
        session.reset();
        EXPECT_EQ(panelLine(file, 2), "2,\"International Express\",2,\"FDX-IP\",\"DHL-INT\",,,\"DHL-INT-DOC\",,,"
                                      "\"FedEx Priority\",\"DHL Intl\",,,\"DHL Docs Only\",,,1,\"05/03/23 09:00:00\"");
        EXPECT_NE(panelLine(file, 4).find("\"DHL-INT-DOC\""), std::string::npos);
        EXPECT_EQ(panelLine(file, 5).find("\"DHL-INT-DOC\""), std::string::npos);
        EXPECT_JET4_CHECK_OK(file);
        written[inSession] = bytesOf(file);
    }
    EXPECT_TRUE(written[0] == written[1]) << "the saves wrote other bytes one by one than together";
}

// A new row leaves the auto-number null; the engine numbers it, and the row
// reads back with its number as the current row.
TEST(RecordsetWrite, ANewRowGetsTheNextAutoNumber) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    auto rs = query(connect(file), "Select PanelID, PanelName From Panel Where PanelName = 'none'", platform::adLockOptimistic);
    ASSERT_TRUE(rs->EndOfFile());
    rs->AddNew();
    EXPECT_TRUE(rs->Fields().Item("PanelID").Value().IsNull());
    rs->Fields().Item("PanelName").SetValue(platform::Variant("Added"));
    rs->Update();
    EXPECT_EQ(text(*rs, "PanelID"), "26");
    EXPECT_NE(panelLine(file, 26).find("\"Added\""), std::string::npos);
}

// Rows that grow until they must move are still each visited once.
TEST(RecordsetWrite, RowsThatMoveAreNeitherLostNorVisitedTwice) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    const std::u16string wide(255, u'\u20AC');  // two bytes a character: no compression
    auto rs = query(connect(file), "Select * From Master", platform::adLockOptimistic);
    std::multiset<std::string> seen;
    for (; !rs->EndOfFile(); rs->MoveNext()) {
        seen.insert(text(*rs, "Service"));
        for (const char* name : {"DescriptionLong", "TrackingURL", "WebServiceURL"})
            rs->Fields().Item(name).SetValue(platform::Variant(wide));
        rs->Update();
    }
    EXPECT_EQ(seen.size(), 40u);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 40u);
    rs.reset();

    auto again = query(connect(file), "Select Service, TrackingURL From Master");
    std::size_t rows = 0;
    for (; !again->EndOfFile(); again->MoveNext(), ++rows)
        EXPECT_EQ(*again->Fields().Item("TrackingURL").Value().TextUnits(), wide);
    EXPECT_EQ(rows, 40u);
    again.reset();
    EXPECT_JET4_CHECK_OK(file);
}

TEST(RecordsetWrite, RefusalsLeaveTheFileAsItWas) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    const std::string before = bytesOf(file);
    {
        auto db = connect(file);
        const std::string sql = "Select * From Master Where Service = 'DHL-INT'";
        const std::string notUpdatable = "Current Recordset does not support updating. This may be a limitation of "
                                         "the provider, or of the selected locktype.";
        auto readOnly = query(db, sql);
        expectFailure([&] { readOnly->AddNew(); }, ErrorCode::NotUpdatable, notUpdatable);
        expectFailure([&] { readOnly->Fields().Item("Carrier").SetValue(platform::Variant("X")); },
                      ErrorCode::NotUpdatable, notUpdatable);

        auto rs = query(db, sql, platform::adLockOptimistic);
        expectFailure([&] { rs->Fields().Item("Service").SetValue(platform::Variant(std::string(21, 'X'))); },
                      ErrorCode::ValueTooLong,
                      "The field 'Master.Service' is too small to accept the amount of data you attempted to add. Try "
                      "inserting or pasting less data.");
        expectFailure([&] { rs->Fields().Item("LabelCopies").SetValue(platform::Variant("two")); },
                      ErrorCode::ConversionError, "Data type conversion error: field 'Master.LabelCopies' cannot hold a text.");

        rs->AddNew();
        rs->Fields().Item("Service").SetValue(platform::Variant("dhl-int"));  // the key compares without case
        expectFailure([&] { rs->Update(); }, ErrorCode::DuplicateKey,
                      "The changes you requested to the table 'Master' were not successful because they would create "
                      "duplicate values in the index, primary key, or relationship ('PrimaryKey'). Change the data in "
                      "the field or fields that contain duplicate data, remove the index, or redefine the index to "
                      "permit duplicate entries and try again.");
        rs->Close();  // drops the refused row

        auto missingKey = query(db, sql, platform::adLockOptimistic);
        missingKey->AddNew();
        missingKey->Fields().Item("Carrier").SetValue(platform::Variant("DHL"));
        expectFailure([&] { missingKey->Update(); }, ErrorCode::RequiredValue,
                      "The field 'Master.Service' cannot contain a Null value because the Required property for this "
                      "field is set to True. Enter a value in this field.");

        // A detached updatable recordset reads on but writes no more.
        auto detached = query(db, "Select * From Panel Where SV1 = 'DHL-INT'", platform::adLockOptimistic);
        detached->SetActiveConnection(nullptr);
        EXPECT_EQ(text(*detached, "PanelID"), "7");
        expectFailure([&] { detached->Fields().Item("BD7").SetValue(platform::Variant("x")); },
                      ErrorCode::ConnectionUnusable,
                      "The connection cannot be used to perform this operation. It is either closed or invalid in "
                      "this context.");
    }
    EXPECT_EQ(bytesOf(file), before);
}

// A pending row or change reaches the file only through Update (or a move,
// which stores it first); closing or letting the recordset go drops it.
TEST(RecordsetWrite, PendingChangesAreStoredByUpdateOrMoveAndDroppedByClose) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    const std::string before = bytesOf(file);
    const std::string sql = "Select * From Panel Where SV1 = 'DHL-INT' Or SV2 = 'DHL-INT'";
    {
        auto rs = query(connect(file), sql, platform::adLockOptimistic);
        rs->AddNew();
        rs->Fields().Item("PanelName").SetValue(platform::Variant("Never"));
        rs->Close();
        rs = query(connect(file), sql, platform::adLockOptimistic);
        rs->Fields().Item("BD7").SetValue(platform::Variant("Never"));
    }
    EXPECT_EQ(bytesOf(file), before);

    {
        auto rs = query(connect(file), sql, platform::adLockOptimistic);
        rs->Fields().Item("BD7").SetValue(platform::Variant("Moved on"));
        EXPECT_EQ(text(*rs, "BD7"), "Moved on");
        rs->MoveNext();
    }
    EXPECT_NE(panelLine(file, 2).find("\"Moved on\""), std::string::npos);
}

// A row changed through the recordset reads back what was set, before the
// Update, after it and from the file; the columns left alone read as stored.
// NULL, the empty text and blanks stay apart: only NULL equals no text, and
// each of them is "null or blank", unlike a text that holds more.
TEST(RecordsetWrite, AChangedRowReadsBackAsSet) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    const std::string sql = "Select * From Panel Where PanelName = 'Worldwide Parcels'";
    struct Case {
        const char* column;
        std::optional<std::u16string> value;  // nullopt: NULL
        bool nullOrBlank;
    };
    // As stored: SV1 'TNT-INT', SV2 three blanks, SV5 and SV6 NULL, BD1 'TNT Global'.
    const Case cases[] = {
        {"SV1", u"", true},
        {"SV2", std::nullopt, true},
        {"SV5", u"  ", true},
        {"SV6", u" \u20AC ", false},  // two-byte units between blanks
        {"BD1", u"DHL Docs", false},
    };
    auto expectAsSet = [&](platform::Recordset& rs) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.column);
            platform::Field& field = rs.Fields().Item(c.column);
            const platform::Variant value = field.Value();
            if (c.value)
                EXPECT_EQ(value, platform::Variant(*c.value));
            else
                EXPECT_TRUE(value.IsNull());
            EXPECT_EQ(field.IsNullOrBlank(), c.nullOrBlank);
            EXPECT_EQ(field.TextEquals(c.value ? jet::toUtf8(*c.value) : ""), c.value.has_value());
        }
        // The columns no case changes.
        EXPECT_TRUE(rs.Fields().Item("SV3").TextEquals("dhl-int"));
        EXPECT_FALSE(rs.Fields().Item("SV4").IsNullOrBlank());
        EXPECT_TRUE(rs.Fields().Item("SV7").IsNullOrBlank());
        EXPECT_EQ(text(rs, "BD3"), "DHL Intl");
    };

    auto rs = query(connect(file), sql, platform::adLockOptimistic);
    ASSERT_FALSE(rs->EndOfFile());
    // Read before the change: some decoded, some only tested where stored.
    EXPECT_EQ(text(*rs, "SV1"), "TNT-INT");
    EXPECT_TRUE(rs->Fields().Item("SV2").IsNullOrBlank());
    EXPECT_TRUE(rs->Fields().Item("SV2").TextEquals(""));  // trailing blanks do not count
    EXPECT_FALSE(rs->Fields().Item("BD1").IsNullOrBlank());
    for (const Case& c : cases)
        rs->Fields().Item(c.column).SetValue(c.value ? platform::Variant(*c.value) : platform::Variant::Null());
    {
        SCOPED_TRACE("pending");
        expectAsSet(*rs);
    }
    rs->Update();
    {
        SCOPED_TRACE("saved");
        expectAsSet(*rs);
    }
    rs->Close();
    auto again = query(connect(file), sql);
    SCOPED_TRACE("read again");
    expectAsSet(*again);
}

// A row is read as it was when the cursor arrived on it, though its columns
// are decoded only when read: a change made meanwhile through another
// recordset is seen by the next visit.
TEST(RecordsetWrite, AVisitedRowReadsAsItWasOnArrival) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    const std::string sql = "Select * From Panel Where PanelName = 'Worldwide Parcels'";
    auto db = connect(file);
    // Opened first, the writer's database is the one the reader shares.
    auto writer = query(db, sql, platform::adLockOptimistic);
    auto reader = query(db, sql);
    writer->Fields().Item("Position").SetValue(platform::Variant(std::int16_t{40}));
    writer->Fields().Item("BD1").SetValue(platform::Variant("Changed"));
    writer->Fields().Item("SV5").SetValue(platform::Variant("DHL-INT-DOC"));
    writer->Update();
    EXPECT_EQ(text(*reader, "Position"), "4");
    EXPECT_EQ(text(*reader, "BD1"), "TNT Global");
    EXPECT_TRUE(reader->Fields().Item("SV5").IsNullOrBlank());
    EXPECT_FALSE(reader->Fields().Item("SV5").TextEquals("DHL-INT-DOC"));
    auto again = query(db, sql);
    EXPECT_EQ(text(*again, "Position"), "40");
    EXPECT_EQ(text(*again, "BD1"), "Changed");
    EXPECT_TRUE(again->Fields().Item("SV5").TextEquals("DHL-INT-DOC"));
}

// A memo lives on pages of its own: it reads the same before and after a
// change of another column of its row, and as set after a change of its own.
TEST(RecordsetWrite, AMemoReadsBackAroundChangesOfItsRow) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    const std::string sql = "Select Master.* From [Master] Where Service = 'DHL-INT'";
    auto rs = query(connect(file), sql, platform::adLockOptimistic);
    const std::u16string terms = *rs->Fields().Item("Terms").Value().TextUnits();
    ASSERT_EQ(terms.size(), 6871u);
    rs->Fields().Item("DESCRIPTION").SetValue(platform::Variant("Changed"));
    rs->Update();
    EXPECT_EQ(*rs->Fields().Item("Terms").Value().TextUnits(), terms);

    const std::u16string longer = terms + u"\u20AC" + terms;
    rs->Fields().Item("Terms").SetValue(platform::Variant(longer));
    EXPECT_EQ(*rs->Fields().Item("Terms").Value().TextUnits(), longer);
    rs->Update();
    EXPECT_EQ(*rs->Fields().Item("Terms").Value().TextUnits(), longer);
    EXPECT_FALSE(rs->Fields().Item("Terms").IsNullOrBlank());
    rs->Close();
    rs->SetActiveConnection(nullptr);  // lets the file go

    auto again = query(connect(file), sql);
    EXPECT_EQ(*again->Fields().Item("Terms").Value().TextUnits(), longer);
    EXPECT_EQ(text(*again, "DESCRIPTION"), "Changed");
    again.reset();
    EXPECT_JET4_CHECK_OK(file);
}

// In a session, saves of rows that others follow may wait to go out with
// theirs. A write that then fails is reported by the save of the last row,
// or by the move past it when the last row is not saved; the file keeps what
// it had.
TEST(RecordsetWrite, AHeldSaveThatCannotBeWrittenFailsTheVisit) {
    REQUIRE_SHARED();
    for (bool saveLast : {true, false}) {
        SCOPED_TRACE(saveLast ? "the last row saved" : "the last row left alone");
        testsupport::TempDir dir;
        const auto file = dir.copy(parcelon());
        const std::string before = bytesOf(file);
        {
            platform::FileSession session(file.string());
            jet::os::FaultScope faults(jet::os::failFrom(1));
            auto rs = query(connect(file), "Select * From [Panel] Where SV2 = 'DHL-INT' Or SV3 = 'DHL-INT'",
                            platform::adLockOptimistic);
            std::string step;
            try {
                for (; !rs->EndOfFile(); rs->MoveNext()) {
                    const std::string id = text(*rs, "PanelID");
                    step = "save of " + id;
                    if (saveLast || id != "4") {
                        rs->Fields().Item("SV5").SetValue(platform::Variant("DHL-INT-DOC"));
                        rs->Update();
                    }
                    step = "move on from " + id;
                }
                ADD_FAILURE() << "every step succeeded";
            } catch (const platform::Failure&) {
                EXPECT_NE(platform::Err().Description().find("refused the write"), std::string::npos)
                    << platform::Err().Description();
            }
            EXPECT_EQ(step, saveLast ? "save of 4" : "move on from 4");
        }
        EXPECT_EQ(bytesOf(file), before);
    }
}

// Without a session each saved row stands as it is saved, whatever comes
// after; in a session only the session's commit makes saved rows stand, and
// an exception that unwinds past it leaves the file as it was.
TEST(RecordsetWrite, SavedRowsStandAtOnceOrByTheSessionsCommit) {
    REQUIRE_SHARED();
    const std::string sql = "Select * From Panel Where SV1 = 'DHL-INT'";
    for (bool inSession : {false, true}) {
        SCOPED_TRACE(inSession ? "in a session" : "without a session");
        testsupport::TempDir dir;
        const auto file = dir.copy(parcelon());
        const std::string before = bytesOf(file);
        const std::filesystem::path journal = file.string() + "-journal";
        try {
            std::optional<platform::FileSession> session;
            if (inSession) session.emplace(file.string());
            auto rs = query(connect(file), sql, platform::adLockOptimistic);
            ASSERT_FALSE(rs->EndOfFile());
            rs->Fields().Item("BD7").SetValue(platform::Variant("saved"));
            rs->Update();
            if (!inSession) {
                EXPECT_NE(bytesOf(file), before);
                EXPECT_FALSE(std::filesystem::exists(journal)) << "the save did not stand at once";
            }
            throw std::runtime_error("after the save");
        } catch (const std::runtime_error&) {
        }
        EXPECT_FALSE(std::filesystem::exists(journal));
        if (inSession) {
            EXPECT_EQ(bytesOf(file), before);
        } else {
            EXPECT_EQ(text(*query(connect(file), sql), "BD7"), "saved");
            EXPECT_JET4_CHECK_OK(file);
        }
    }
}

// A session holds the file for writing: connections in this process share it,
// another process finds the file in use.
TEST(FileSession, HoldsTheLockForItsLifetime) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    // Another process (jet4) reading the file: 0 when it could, 1 when refused.
    auto otherProcessReads = [&](bool expectInUse) {
        int status = -1;
        const std::string out =
            testsupport::run(std::string(JET4_TOOL) + " tables " + testsupport::shellQuote(file.string()) + " 2>&1", &status);
        EXPECT_EQ(out.find("is in use by another program") != std::string::npos, expectInUse) << out;
        return status;
    };
    {
        platform::FileSession session(file.string());
        EXPECT_EQ(otherProcessReads(true), 1);
        auto rs = query(connect(file), "Select * From Panel Where SV1 = 'DHL-INT'", platform::adLockOptimistic);
        rs->Fields().Item("BD7").SetValue(platform::Variant("held"));
        rs->Update();
        rs.reset();
        EXPECT_EQ(otherProcessReads(true), 1);  // still held after the recordset and its connection are gone
        EXPECT_EQ(text(*query(connect(file), "Select * From Panel Where SV1 = 'DHL-INT'"), "BD7"), "held");
    }
    EXPECT_EQ(otherProcessReads(false), 0);

    const auto none = (dir.path() / "none.mdb").string();
    expectFailure([&] { platform::FileSession session(none); }, ErrorCode::FileNotFound,
                  "Could not find file '" + none + "'.");
}

// A session taken before anything is asked, a session of its own inside it:
// what the inner one changes stands only at its commit and goes at its
// rollback, and the outer one reads what stands; the outer one's end changes
// nothing. It is not taken where a journal lies beside the file (a file held
// by another program: the console's outcomes show it).
TEST(FileSession, AQuietSessionAroundAnInstallationsOwn) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const auto file = dir.copy(parcelon());
    const std::string where = "Select * From Panel Where SV1 = 'DHL-INT'";
    const std::string original = text(*query(connect(file), where), "BD7");
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        const std::string mark = commit ? "kept" : "undone";
        {
            const std::unique_ptr<platform::FileSession> outer = platform::QuietSession(file.string());
            ASSERT_NE(outer, nullptr);
            {
                platform::FileSession inner(file.string());
                auto rs = query(connect(file), where, platform::adLockOptimistic);
                rs->Fields().Item("BD7").SetValue(platform::Variant(mark));
                rs->Update();
                rs.reset();
                if (commit) inner.Commit();
                else inner.Rollback();
            }
            EXPECT_EQ(text(*query(connect(file), where), "BD7"), commit ? "kept" : original);
        }
        EXPECT_EQ(text(*query(connect(file), where), "BD7"), commit ? "kept" : original);
    }

    const std::string before = bytesOf(file);
    const auto journal = std::filesystem::path(file.string() + "-journal");
    std::ofstream(journal).put('\0');
    EXPECT_EQ(platform::QuietSession(file.string()), nullptr) << "a journal beside it";
    EXPECT_TRUE(std::filesystem::exists(journal)) << "left for the opens that follow";
    EXPECT_EQ(bytesOf(file), before);
}
