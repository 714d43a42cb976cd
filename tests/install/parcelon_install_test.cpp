// The whole installation on copies of the Parcelon fixtures, checked through
// mdbtools and through our own reader.
#include <gtest/gtest.h>

#include <map>

#include "db/Connection.h"
#include "platform/errors.h"
#include "tests/install/install_run.h"
#include "tests/install/table_export.h"
#include "tests/support/fixtures.h"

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

// What an install leaves in the file.
enum class Effect {
    Installed,   // the Master row added, the panels filled, nothing else changed; a second run writes nothing
    MasterOnly,  // the Master row added, Panel as it was
    PanelsOnly,  // Master as it was, the panels filled
    None,        // every byte as it was
};

struct Case {
    const char* name;
    const char* fixture;
    BoxAnswer confirmation;
    bool result;
    std::vector<std::string> errorBoxes;  // the boxes after the confirmation
    std::vector<std::string> status;
    Effect effect;
};

std::vector<Case> Cases() {
    const std::string noRow = platform::describe(platform::ErrorCode::NoCurrentRecord);
    return {
        {"Access2000", "Parcelon.mdb", BoxAnswer::Ok, true, {}, MasterProgress(66), Effect::Installed},
        {"Access2003", "Parcelon-2003.mdb", BoxAnswer::Ok, true, {}, MasterProgress(66), Effect::Installed},
        {"AlreadyInstalled", "Parcelon-installed.mdb", BoxAnswer::Ok, true, {}, {}, Effect::None},
        // Service and DESCRIPTION are set; the first settings column has nothing to copy from.
        {"WithoutTemplateTheMasterStepFailsAndThePanelsAreStillFilled", "Parcelon-notemplate.mdb", BoxAnswer::Ok, false,
         {unitsupport::ErrorBoxText(kMasterHeadline, noRow)},
         {"Adding service settings 0 of 66", "Adding service settings 1 of 66", "Adding service settings 2 of 66", noRow},
         Effect::PanelsOnly},
        // Finding no panel is no error, but the result is false.
        {"WithoutTemplatePanelsTheMasterRowIsAdded", "Parcelon-nopanel.mdb", BoxAnswer::Ok, false, {}, MasterProgress(66),
         Effect::MasterOnly},
        {"ServiceOnlyInMasterWritesOnlyThePanels", "Parcelon-masteronly.mdb", BoxAnswer::Ok, true, {}, {},
         Effect::PanelsOnly},
        {"DeclinedConfirmationLeavesTheFileAlone", "Parcelon.mdb", BoxAnswer::Cancel, false, {}, {}, Effect::None},
    };
}

class ParcelonInstall : public ::testing::TestWithParam<Case> {};

TEST_P(ParcelonInstall, Outcome) {
    REQUIRE_SHARED();
    const Case& c = GetParam();
    const FixtureCopy f(c.fixture);
    const fs::path& original = f.original;
    const fs::path& copy = f.copy;
    const std::string bytes = unitsupport::FileBytes(copy);

    const Outcome run = Install(copy, c.confirmation);
    EXPECT_EQ(run.result, c.result);
    ASSERT_EQ(run.boxes.size(), 1 + c.errorBoxes.size());
    for (std::size_t i = 0; i < c.errorBoxes.size(); ++i) EXPECT_EQ(run.boxes[1 + i].text, c.errorBoxes[i]);
    EXPECT_EQ(run.status, c.status);
    // Declined: the confirmation is all the install does, the pointer untouched.
    if (c.confirmation == BoxAnswer::Cancel) {
        EXPECT_EQ(run.calls, 1u);
    }

    if (c.effect == Effect::None) {
        EXPECT_TRUE(unitsupport::FileBytes(copy) == bytes);
        return;
    }
    if (c.effect == Effect::PanelsOnly)
        ExpectUnchanged(original, copy, "Master");
    else
        ExpectMasterRowAdded(ExportTable(original, "Master"), ExportTable(copy, "Master"));
    if (c.effect == Effect::MasterOnly)
        ExpectUnchanged(original, copy, "Panel");
    else
        ExpectPanelsFilled(ExportTable(original, "Panel"), ExportTable(copy, "Panel"));
    std::string report;
    EXPECT_EQ(unitsupport::Jet4Check(copy, &report), 0) << report;
    if (c.effect != Effect::Installed) return;

    ExpectUnchanged(original, copy, "Settings");
    ExpectUnchanged(original, copy, "Shipment");
    ExpectSameSettingsThroughReader(copy);
    const std::string installed = unitsupport::FileBytes(copy);
    const Outcome second = Install(copy);
    EXPECT_TRUE(second.result);
    EXPECT_EQ(second.boxes.size(), 1u);
    EXPECT_TRUE(second.status.empty());
    EXPECT_TRUE(unitsupport::FileBytes(copy) == installed) << "the second run changed the file";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ParcelonInstall, ::testing::ValuesIn(Cases()),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
