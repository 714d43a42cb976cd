// The install on a damaged Parcelon file: whatever the damage in the catalog,
// Master or Panel, and wherever the install meets it (its checks, the Master
// add, the Panel step), it fails with the error box and leaves every byte of
// the file as it was. The damage the install's writes rely on is refused by
// the checks before the first write, not found by a scan of whole tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "jet/layout/table_definition.h"
#include "tests/hardness/cli_run.h"
#include "tests/support/damage_rules.h"
#include "tests/support/file_surgeon.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FileSurgeon;

const jet::TableDef& Def(FileSurgeon& s, const char* table) { return s.table(table).def(); }

void List(FileSurgeon& s, jet::RowId map, std::uint32_t page) { s.setMapBit(map, page, true); }

// The first root page of a table's real indexes: a lone leaf in these files.
std::uint32_t IndexRoot(FileSurgeon& s, const char* table) { return Def(s, table).realIndexes.at(0).rootPage; }

struct Damage {
    const char* name;
    const char* fixture;  // under fixtures/
    void (*apply)(FileSurgeon& s);
};

constexpr const char* kParcelon = "parcelon/Parcelon.mdb";
// Master holds the service already: the Panel step makes the first write.
constexpr const char* kMasterDone = "parcelon/Parcelon-masteronly.mdb";
constexpr std::uint32_t kPastTheEnd = 8;  // pages past the last one

// The data page of Master that the new row goes to: the highest its free
// pages list, which has room for the template's copy.
std::uint32_t MasterRowPage(FileSurgeon& s) { return s.rows("Master").back().page; }

// Damage on the pages the install's writes use, most of which no read on its
// way there meets.
const Damage kWriteDamage[] = {
    {"MasterMapListsItsBitmapPage", kParcelon,
     [](FileSurgeon& s) { List(s, Def(s, "Master").ownedPages, s.firstBitmapPage(Def(s, "Master").ownedPages)); }},
    {"PanelMapListsItsBitmapPage", kMasterDone,
     [](FileSurgeon& s) { List(s, Def(s, "Panel").ownedPages, s.firstBitmapPage(Def(s, "Panel").ownedPages)); }},
    {"PanelMapNamesPagePastTheEnd", kMasterDone,
     [](FileSurgeon& s) { List(s, Def(s, "Panel").ownedPages, s.pageCount() + kPastTheEnd); }},
    {"MasterMapNamesPagePastTheEnd", kParcelon,
     [](FileSurgeon& s) { List(s, Def(s, "Master").ownedPages, s.pageCount() + kPastTheEnd); }},
    {"MasterFreeMapNamesPagePastTheEnd", kParcelon,
     [](FileSurgeon& s) { List(s, Def(s, "Master").freePages, s.pageCount() + kPastTheEnd); }},
    {"MasterFreeMapNamesAPanelPage", kParcelon,
     [](FileSurgeon& s) { List(s, Def(s, "Master").freePages, s.rows("Panel").back().page); }},
    {"MasterFreeMapNamesAPanelIndexPage", kParcelon,
     [](FileSurgeon& s) { List(s, Def(s, "Master").freePages, IndexRoot(s, "Panel")); }},
    {"MasterRowPageRowsOutOfOrder", kParcelon,
     [](FileSurgeon& s) {
         const std::uint32_t page = MasterRowPage(s);
         s.put16(page, 16, static_cast<std::uint16_t>(s.slot(page, 0).start + 10));
     }},
    {"MasterRowPageRowInOffsetTable", kParcelon, [](FileSurgeon& s) { s.put16(MasterRowPage(s), 14, 6); }},
    {"MasterIndexLeafLinksToItself", kParcelon,
     [](FileSurgeon& s) {
         const std::uint32_t root = IndexRoot(s, "Master");
         s.put32(root, 12, root);
         s.put32(root, 16, root);
     }},
    {"MasterIndexRootHasANeighbour", kParcelon,
     [](FileSurgeon& s) { s.put32(IndexRoot(s, "Master"), 16, Def(s, "Master").realIndexes.at(1).rootPage); }},
    {"MasterIndexPageOfAnotherTable", kParcelon,
     [](FileSurgeon& s) { s.put32(IndexRoot(s, "Master"), 4, Def(s, "Panel").tdefPage); }},
    {"MasterIndexRootIsADataPage", kParcelon,
     [](FileSurgeon& s) {
         auto& d = Def(s, "Master");
         s.tdefPut32(d, s.layout(d).realAt + jet::layout::real_index::kRootPage, s.rows("Master").front().page);
     }},
};

void ExpectRefusedUnchanged(const char* name, const char* fixture, void (*apply)(FileSurgeon&)) {
    testsupport::TempDir dir;
    FileSurgeon surgeon(testsupport::sharedDir() / "fixtures" / fixture);
    apply(surgeon);
    const fs::path file = dir.path() / "Parcelon.mdb";
    surgeon.save(file);
    const std::string before = hardness::Bytes(file);

    const hardness::CliResult r = hardness::RunCli("--yes " + testsupport::shellQuote(file.string()));
    EXPECT_FALSE(r.crashed) << name << "\n" << r.err;
    EXPECT_EQ(r.status, 1) << name << "\n" << r.out << r.err;
    EXPECT_TRUE(hardness::IsFailureLine(r.out, file)) << name << "\n" << r.out;
    EXPECT_NE(hardness::Said(r).find(file.string()), std::string::npos) << name << ": the error does not name the file\n" << r.err;
    EXPECT_TRUE(hardness::Bytes(file) == before) << name << ": the file changed\n" << r.err;
}

class DamageBeforeAWrite : public ::testing::TestWithParam<Damage> {};

TEST_P(DamageBeforeAWrite, IsRefusedAndNoByteChanges) {
    REQUIRE_SHARED();
    const Damage& d = GetParam();
    ExpectRefusedUnchanged(d.name, d.fixture, d.apply);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamageBeforeAWrite, ::testing::ValuesIn(kWriteDamage),
                         [](const ::testing::TestParamInfo<Damage>& p) { return std::string(p.param.name); });

// Damage on pages the install neither reads nor writes: a Master data page
// other than the one the new row goes to, and Master's map of its pages,
// which only a scan of the whole table would read. `jet4 check` finds them.
constexpr std::string_view kNotMet[] = {"MapListsAnotherTablesPage", "MapListsAnIndexPage", "RowStartsOutOfOrder",
                                        "RowStartsInOffsetTable"};

// Every rule of the reader's corpus that damages a Parcelon file. (A column
// type the engine does not know is no damage: the Panel step runs on.)
std::vector<testsupport::DamageRule> ParcelonRules() {
    std::vector<testsupport::DamageRule> rules;
    for (const testsupport::DamageRule& r : testsupport::DamageRules())
        if (std::string_view(r.fixture).starts_with("parcelon/") && r.kind == jet::ErrorKind::Damaged &&
            std::find(std::begin(kNotMet), std::end(kNotMet), r.name) == std::end(kNotMet))
            rules.push_back(r);
    return rules;
}

class ReaderDamage : public ::testing::TestWithParam<testsupport::DamageRule> {};

TEST_P(ReaderDamage, IsRefusedAndNoByteChanges) {
    REQUIRE_SHARED();
    const testsupport::DamageRule& rule = GetParam();
    ExpectRefusedUnchanged(rule.name, rule.fixture, rule.damage);
}

INSTANTIATE_TEST_SUITE_P(Rules, ReaderDamage, ::testing::ValuesIn(ParcelonRules()),
                         [](const ::testing::TestParamInfo<testsupport::DamageRule>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
