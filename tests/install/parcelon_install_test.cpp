// The whole installation on copies of the Parcelon fixtures, checked through
// mdbtools and through our own reader.
#include <gtest/gtest.h>

#include <map>

#include "db/Connection.h"
#include "install/UPS.h"
#include "platform/errors.h"
#include "tests/install/install_run.h"
#include "tests/install/table_export.h"
#include "tests/support/fixtures.h"
#include "util/recording_windowing.h"

namespace {

using unitsupport::ExportedTable;
using unitsupport::ExportTable;
using unitsupport::Install;
using unitsupport::MasterProgress;
using unitsupport::Outcome;
using util::BoxAnswer;

namespace fs = std::filesystem;

const std::string kMasterHeadline = "Failed to add DHL 'DHL-INT-DOC' service to Master table...";

// The slot each panel of the standard file receives; every other panel stays.
const std::map<std::string, int> kFilledSlots = {{"2", 3}, {"3", 1}, {"4", 2}, {"6", 4},
                                                 {"7", 3}, {"8", 2}, {"10", 2}};

fs::path Fixture(const std::string& name) { return testsupport::sharedDir() / "fixtures" / "parcelon" / name; }

// A writable copy of one fixture, next to the untouched original.
struct FixtureCopy {
    explicit FixtureCopy(const std::string& name) : original(Fixture(name)), copy(dir.copy(original)) {}
    testsupport::TempDir dir;
    fs::path original;
    fs::path copy;
};

// Panel rows before and after: exactly the filled slots differ.
void ExpectPanelsFilled(const ExportedTable& before, const ExportedTable& after) {
    ASSERT_EQ(after.rows.size(), before.rows.size());
    ASSERT_EQ(after.columns, before.columns);
    const std::size_t id = before.column("PanelID");
    for (std::size_t r = 0; r < before.rows.size(); ++r) {
        std::vector<std::string> expected = before.rows[r];
        const auto filled = kFilledSlots.find(expected[id]);
        if (filled != kFilledSlots.end()) {
            expected[before.column("SV" + std::to_string(filled->second))] = "DHL-INT-DOC";
            expected[before.column("BD" + std::to_string(filled->second))] = "DHL Docs Only";
        }
        const auto match = after.where("PanelID", expected[id]);
        ASSERT_EQ(match.size(), 1u) << "panel " << expected[id];
        EXPECT_EQ(match[0], expected) << "panel " << expected[id];
    }
}

void ExpectUnchanged(const fs::path& original, const fs::path& copy, const std::string& table) {
    const ExportedTable before = ExportTable(original, table);
    const ExportedTable after = ExportTable(copy, table);
    EXPECT_EQ(after.columns, before.columns) << table;
    EXPECT_EQ(after.rows, before.rows) << table;
}

// Every Master row of `before` is still there, plus exactly the new one,
// equal to the template but for the code and the description.
void ExpectMasterRowAdded(const ExportedTable& before, const ExportedTable& after) {
    ASSERT_EQ(after.rows.size(), before.rows.size() + 1);
    for (const auto& row : before.rows)
        EXPECT_EQ(after.where("Service", row[0]).size(), 1u) << row[0];
    const auto added = after.where("Service", "DHL-INT-DOC");
    const auto templ = before.where("Service", "DHL-INT");
    ASSERT_EQ(added.size(), 1u);
    ASSERT_EQ(templ.size(), 1u);
    std::vector<std::string> expected = templ[0];
    expected[after.column("Service")] = "DHL-INT-DOC";
    expected[after.column("DESCRIPTION")] = "DHL International Documents";
    EXPECT_EQ(added[0], expected);
}

// The same comparison through our reader, value for value (memo and OLE
// values in full, dates to the bit).
void ExpectSameSettingsThroughReader(const fs::path& file) {
    auto read = [&](const std::string& code) {
        db::RecordsetHandle rs = std::make_shared<platform::Recordset>();
        std::string description;
        std::int32_t number = 0;
        EXPECT_TRUE(db::OpenRecordset(file.string(), "Select * From [Master] Where [Service] = '" + code + "'", rs,
                                     description, number, true))
            << description;
        std::vector<std::pair<std::string, platform::Variant>> values;
        EXPECT_FALSE(rs->EndOfFile());
        for (std::int16_t i = 0; i < rs->Fields().Count(); ++i)
            values.emplace_back(rs->Fields().Item(i).Name(), rs->Fields().Item(i).Value());
        db::CloseRecordset(rs);
        return values;
    };
    const auto templ = read("DHL-INT");
    const auto added = read("DHL-INT-DOC");
    ASSERT_EQ(added.size(), templ.size());
    ASSERT_EQ(added.size(), 66u);
    EXPECT_EQ(added[0].second, platform::Variant("DHL-INT-DOC"));
    EXPECT_EQ(added[1].second, platform::Variant("DHL International Documents"));
    for (std::size_t i = 2; i < added.size(); ++i)
        EXPECT_TRUE(added[i].second == templ[i].second) << added[i].first;
}

class StandardInstall : public ::testing::TestWithParam<const char*> {};

TEST_P(StandardInstall, AddsTheRowFillsThePanelsAndASecondRunWritesNothing) {
    REQUIRE_SHARED();
    const FixtureCopy f(GetParam());
    const fs::path& original = f.original;
    const fs::path& copy = f.copy;

    const Outcome first = Install(copy);
    EXPECT_TRUE(first.result);
    ASSERT_EQ(first.boxes.size(), 1u) << "no box but the confirmation";
    EXPECT_EQ(first.status, MasterProgress(66));

    ExpectMasterRowAdded(ExportTable(original, "Master"), ExportTable(copy, "Master"));
    ExpectPanelsFilled(ExportTable(original, "Panel"), ExportTable(copy, "Panel"));
    ExpectUnchanged(original, copy, "Settings");
    ExpectUnchanged(original, copy, "Shipment");
    ExpectSameSettingsThroughReader(copy);
    std::string report;
    EXPECT_EQ(unitsupport::Jet4Check(copy, &report), 0) << report;

    const std::string bytes = unitsupport::FileBytes(copy);
    const Outcome second = Install(copy);
    EXPECT_TRUE(second.result);
    EXPECT_EQ(second.boxes.size(), 1u);
    EXPECT_TRUE(second.status.empty());
    EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes) << "the second run changed the file";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StandardInstall, ::testing::Values("Parcelon.mdb", "Parcelon-2003.mdb"),
                         [](const auto& tc) { return std::string(tc.param) == "Parcelon.mdb" ? "Access2000" : "Access2003"; });

TEST(ParcelonInstall, AlreadyInstalledFileIsLeftByteForByte) {
    REQUIRE_SHARED();
    const FixtureCopy f("Parcelon-installed.mdb");
    const fs::path& copy = f.copy;
    const std::string bytes = unitsupport::FileBytes(copy);
    const Outcome run = Install(copy);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(run.status.empty());
    EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes);
}

TEST(ParcelonInstall, WithoutTemplateTheMasterStepFailsAndThePanelsAreStillFilled) {
    REQUIRE_SHARED();
    const FixtureCopy f("Parcelon-notemplate.mdb");
    const fs::path& original = f.original;
    const fs::path& copy = f.copy;

    const Outcome run = Install(copy);
    EXPECT_FALSE(run.result);
    const std::string noRow = platform::describe(platform::ErrorCode::NoCurrentRecord);
    ASSERT_EQ(run.boxes.size(), 2u);
    EXPECT_EQ(run.boxes[1].text, unitsupport::ErrorBoxText(kMasterHeadline, noRow));
    // Service and DESCRIPTION are set; the first settings column has nothing to copy from.
    EXPECT_EQ(run.status, (std::vector<std::string>{"Adding service settings 0 of 66",
                                                    "Adding service settings 1 of 66",
                                                    "Adding service settings 2 of 66", noRow}));
    ExpectUnchanged(original, copy, "Master");
    ExpectPanelsFilled(ExportTable(original, "Panel"), ExportTable(copy, "Panel"));
}

TEST(ParcelonInstall, WithoutTemplatePanelsTheMasterRowIsAddedAndTheResultIsFalse) {
    REQUIRE_SHARED();
    const FixtureCopy f("Parcelon-nopanel.mdb");
    const fs::path& original = f.original;
    const fs::path& copy = f.copy;

    const Outcome run = Install(copy);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.boxes.size(), 1u) << "finding no panel is no error";
    EXPECT_EQ(run.status, MasterProgress(66));
    ExpectMasterRowAdded(ExportTable(original, "Master"), ExportTable(copy, "Master"));
    ExpectUnchanged(original, copy, "Panel");
}

TEST(ParcelonInstall, ServiceOnlyInMasterWritesOnlyThePanels) {
    REQUIRE_SHARED();
    const FixtureCopy f("Parcelon-masteronly.mdb");
    const fs::path& original = f.original;
    const fs::path& copy = f.copy;

    const Outcome run = Install(copy);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.boxes.size(), 1u);
    EXPECT_TRUE(run.status.empty());
    ExpectUnchanged(original, copy, "Master");
    ExpectPanelsFilled(ExportTable(original, "Panel"), ExportTable(copy, "Panel"));
}

TEST(ParcelonInstall, DeclinedConfirmationLeavesTheFileAlone) {
    REQUIRE_SHARED();
    const FixtureCopy f("Parcelon.mdb");
    const fs::path& copy = f.copy;
    const std::string bytes = unitsupport::FileBytes(copy);
    util::RecordingWindowing toolkit({BoxAnswer::Cancel});
    util::ScopedToolkit installed(toolkit);
    EXPECT_FALSE(install::InstallService(install::BuiltInService(), copy.string()));
    EXPECT_EQ(toolkit.Calls().size(), 1u);
    EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes);
}

}  // namespace
