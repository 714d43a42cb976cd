// A table's updates check its page maps once and then trust them while they
// stay as checked; a map changed by anything but the writer that checked it
// is checked again, and its damage refused before the update writes a byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "jet/base/error.h"
#include "jet/format/usage_map_writer.h"
#include "jet/pager/write_batch.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;
namespace fs = std::filesystem;

namespace {

// Panel: 5 SV3, 12 BD3, empty on full pages: filling them moves the rows.
constexpr std::size_t kSv3 = 5, kBd3 = 12;

std::vector<RowId> scanIds(Table& table) {
    std::vector<RowId> ids;
    auto scan = table.scan();
    for (RowId id; scan.next(id);)
        ids.push_back(id);
    return ids;
}

// Lists a page past the end of the file in the map, as a write that is not
// the table's own might: through a batch of its own on the same file.
std::uint32_t listPastTheEnd(Table& table, RowId map) {
    WriteBatch batch(table.pager());
    const std::uint32_t page = batch.pageCount() + 3;
    UsageMapWriter(batch, map, ErrorContext{}, "the map").add(page, {});
    batch.commit();
    return page;
}

TEST(MapTrust, AMapChangedByAnotherWriteIsCheckedAgain) {
    struct Case {
        const char* name;
        std::function<RowId(const TableDef&)> map;
        const char* named;  // how the refusal names the map
    };
    const std::vector<Case> cases = {
        {"page map", [](const TableDef& d) { return d.ownedPages; }, "its page map: "},
        {"free-page map", [](const TableDef& d) { return d.freePages; }, "its free-page map: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path file = testsupport::parcelonBuilder()
                                  .rows("Panel", testsupport::emptySlotPanels({}, 600))
                                  .build(dir.path() / "panels.mdb");
        auto db = Database::open(file, {OpenMode::Write});
        auto panel = db->table("Panel");
        const std::vector<RowId> ids = scanIds(*panel);
        ASSERT_GE(ids.size(), 600u);
        const auto sizeBefore = fs::file_size(file);
        // Rows move: the maps are checked, then trusted.
        for (std::size_t i = 0; i < 200; ++i)
            panel->update(ids[i], {{kSv3, std::u16string(u"DHL-INT-DOC")}, {kBd3, std::u16string(u"DHL Docs Only")}});
        db->commit();
        ASSERT_GT(fs::file_size(file), sizeBefore) << "no row moved";

        const std::uint32_t listed = listPastTheEnd(*panel, c.map(panel->def()));
        const std::string expected =
            std::string(c.named) + "it lists page " + std::to_string(listed) + ", past the end of the file";
        std::string refused;
        for (std::size_t i = 200; i < ids.size() && refused.empty(); ++i) {
            const std::string before = testsupport::fileDigest(file);
            try {
                panel->update(ids[i], {{kSv3, std::u16string(u"DHL-INT-DOC")}, {kBd3, std::u16string(u"DHL Docs Only")}});
            } catch (const Error& e) {
                refused = e.what();
                EXPECT_EQ(e.kind(), ErrorKind::Damaged) << refused;
                EXPECT_EQ(testsupport::fileDigest(file), before) << "the refused update wrote";
            }
        }
        EXPECT_NE(refused.find(expected), std::string::npos) << "refused with: " << refused;
        EXPECT_NE(refused.find("Panel"), std::string::npos) << refused;
    }
}

}  // namespace
