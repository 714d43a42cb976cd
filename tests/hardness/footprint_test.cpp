// The fuzzer reads and checks again only the tables (and the page-map check)
// that a damaged copy's changed pages reach (read_and_check.h). That is sound
// only when a step depends on no page outside its footprint: with any one
// page of a fixture damaged, every step it does not reach must come out as on
// the original, to the letter.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "jet/base/error.h"
#include "jet/catalog/catalog.h"
#include "jet/check/checker.h"
#include "jet/check/page_map_check.h"
#include "jet/pager/page.h"
#include "jet/table/database.h"
#include "tests/hardness/read_and_check.h"
#include "tests/support/fixtures.h"
#include "tests/support/read_all.h"

namespace {

namespace fs = std::filesystem;

// What the reader and the checker make of each table, as text; empty when the file does not open.
std::vector<std::string> Outcomes(const fs::path& file) {
    std::shared_ptr<jet::Database> db;
    try {
        db = jet::Database::open(file, {jet::OpenMode::Read, 16});
    } catch (const jet::Error&) {
        return {};
    }
    std::vector<std::string> out;
    for (const jet::CatalogEntry& entry : db->catalog().tables()) {
        std::ostringstream s;
        try {
            testsupport::ReadSummary read;
            testsupport::readTable(*db, entry.name, read);
            s << read.tables << ' ' << read.rows << ' ' << read.values << ' ' << read.indexEntries;
        } catch (const jet::Error& e) {
            s << "read: " << e.what();
        }
        jet::check::CheckResult checked;
        try {
            jet::check::checkTable(db->pager(), entry, db->where(), checked);
        } catch (const jet::Error& e) {
            s << "\ncheck: " << e.what();
        }
        for (const std::string& line : checked.problems) s << "\nproblem: " << line;
        for (const std::string& line : checked.notes) s << "\nnote: " << line;
        out.push_back(s.str());
    }
    // Last, the page-map check.
    jet::check::CheckResult checked;
    std::ostringstream s;
    try {
        jet::check::checkPageMap(db->pager(), db->catalog(), db->where(), checked);
    } catch (const jet::Error& e) {
        s << "check: " << e.what();
    }
    for (const std::string& line : checked.problems) s << "\nproblem: " << line;
    out.push_back(s.str());
    return out;
}

TEST(Footprint, TablesADamagedPageDoesNotReachComeOutAsOnTheOriginal) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path original = dir.copy(testsupport::sharedDir() / "fixtures/parcelon/Parcelon.mdb", "original.mdb");
    std::ifstream in(original, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const hardness::Footprint footprint = hardness::MeasureFootprint(original);
    const std::vector<std::string> expected = Outcomes(original);
    ASSERT_EQ(expected.size(), footprint.tables.size() + 1);

    const fs::path damaged = dir.path() / "damaged.mdb";
    std::size_t compared = 0;
    for (std::uint32_t page = 1; page < bytes.size() / jet::kPageSize; ++page) {
        const hardness::Steps reached = hardness::StepsReaching(footprint, {page});
        if (!reached.tables) continue;  // opening reads it: every step may differ
        std::vector<char> copy = bytes;
        for (std::size_t at = page * jet::kPageSize; at < (page + 1) * jet::kPageSize; ++at) copy[at] = static_cast<char>(~copy[at]);
        std::ofstream(damaged, std::ios::binary | std::ios::trunc).write(copy.data(), static_cast<std::streamsize>(copy.size()));
        const std::vector<std::string> got = Outcomes(damaged);
        ASSERT_EQ(got.size(), expected.size()) << "page " << page;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (i < footprint.tables.size() ? reached.tables(i) : reached.pageMap) continue;
            ++compared;
            EXPECT_EQ(got[i], expected[i]) << "page " << page << ", step " << i;
        }
    }
    EXPECT_GT(compared, 100u);  // most damaged pages leave most tables alone
}

}  // namespace
