// `jet4 check`: clean on every Jet 4 fixture, and naming the fault in copies
// whose index pages, rows or page map were damaged on purpose.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "jet/index/index_page.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/file_surgeon.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"

using namespace jet;
namespace fs = std::filesystem;

namespace {

// One run of the tool as the tests judge it. The status starts at -1, which no test here expects,
// so a run that never set it cannot pass for a result.
struct CheckRun {
    int status = -1;
    std::string output;
    // The verdict, which the tool prints after any problems it names. Trailing newlines go first,
    // since otherwise the text after the last newline would be empty: "a\nOK\n" gives "OK". Output
    // of a single line comes back whole, and empty output gives an empty string.
    std::string lastLine() const {
        std::string s = output;
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s.substr(s.rfind('\n') == std::string::npos ? 0 : s.rfind('\n') + 1);
    }
};

// Runs the built tool as a separate process, so the tests see its exit status and printed report
// as a user would. Standard error is not redirected here; the test that needs it builds its own
// command.
CheckRun check(const fs::path& file) {
    CheckRun r;
    r.output = testsupport::run(std::string(JET4_TOOL) + " check " + testsupport::shellQuote(file.string()), &r.status);
    return r;
}

TEST(Check, EveryJet4FixtureIsOk) {
    REQUIRE_SHARED();
    for (const fs::path& file : testsupport::jet4Fixtures()) {
        const CheckRun r = check(file);
        EXPECT_EQ(r.status, 0) << file << "\n" << r.output;
        // rfind with position 0 can match only at the very start, so this asks whether the verdict
        // begins with "OK tables=", whatever the counts after it.
        EXPECT_EQ(r.lastLine().rfind("OK tables=", 0), 0u) << file << "\n" << r.output;
    }
}

TEST(Check, CountsTablesRowsIndexesAndEntries) {
    REQUIRE_SHARED();
    // 4 tables with system ones, 24 rows, 7 real indexes, 32 entries walked.
    EXPECT_EQ(check(testsupport::accessFixture("emptyJet4.mdb")).lastLine(), "OK tables=4 rows=24 indexes=7 entries=32");
}

// Damage that stops the open is one problem; a file that is not a Jet 4
// database, or not there, is an error of the run: "jet4:" on standard error,
// nothing on standard output.
TEST(Check, DamageThatStopsTheOpenIsOneProblemAnotherFormatAnError) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path cut = dir.copy(testsupport::accessFixture("emptyJet4.mdb"), "cut.mdb");
    // 100 bytes is less than one 4096-byte page, so the cut leaves the last page incomplete
    // instead of removing whole pages.
    fs::resize_file(cut, fs::file_size(cut) - 100);
    const CheckRun damaged = check(cut);
    // Damage and a failed run both exit with 1. What tells them apart is where the message goes:
    // here the report is on standard output, while below that stream must stay empty.
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.lastLine(), "FAIL problems=1") << damaged.output;
    EXPECT_NE(damaged.output.find("cut.mdb"), std::string::npos) << damaged.output;

    for (const fs::path& file : {testsupport::accessFixture("testV1997.mdb"), testsupport::accessFixture("testV2007.accdb"),
                                 dir.path() / "missing.mdb"}) {
        const fs::path err = dir.path() / "err.txt";
        int status = -1;
        // The shell's 2> truncates err.txt on each round, so the one file can serve all three
        // inputs and never shows an earlier message.
        const std::string out = testsupport::run(std::string(JET4_TOOL) + " check " + testsupport::shellQuote(file.string()) +
                                                     " 2>" + testsupport::shellQuote(err.string()),
                                                 &status);
        const std::string said = testsupport::run("cat " + testsupport::shellQuote(err.string()));
        EXPECT_EQ(status, 1) << file;
        EXPECT_EQ(out, "") << file;
        EXPECT_EQ(said.rfind("jet4: ", 0), 0u) << said;
        EXPECT_NE(said.find(file.filename().string()), std::string::npos) << said;
        // The first newline must also be the last character. An empty message would pass this line
        // alone, because npos equals 0 - 1 wrapped around, but the prefix check above rules that
        // out.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    }
}

// Facts about a fixture that a damage needs: the pages of one index.
struct Target {
    std::uint32_t root = 0;
    std::uint32_t firstLeaf = 0;  // leftmost leaf (the root in a one-page tree)
    RowId firstRow;               // row of the index's first entry
};

// Goes from the logical index's name to the real index it uses, then down the tree to the leftmost
// leaf. It needs an undamaged file and an index with at least one entry, so callers run it before
// they change anything.
Target targetOf(Database& db, const std::string& table, const std::string& logical) {
    auto t = db.table(table);
    for (const LogicalIndexDef& l : t->def().logicalIndexes) {
        if (l.name != logical) continue;
        Target target;
        target.root = t->def().realIndexes[l.realIndex].rootPage;
        auto page = index::decodeIndexPage(*db.pager().page(target.root), target.root);
        target.firstLeaf = target.root;
        // The first entry's child is the leftmost subtree; a node without entries has just its
        // tail child to follow. When the root is itself a leaf the loop does not run and firstLeaf
        // stays the root.
        while (!page.leaf) {
            target.firstLeaf = page.entries.empty() ? page.tail : page.entries.front().child;
            page = index::decodeIndexPage(*db.pager().page(target.firstLeaf), target.firstLeaf);
        }
        target.firstRow = page.entries.front().row;
        return target;
    }
    // A misspelt index name ends the test here, so no damage lands on page 0 by way of a default
    // Target.
    throw std::runtime_error("no index " + logical);
}

// Changes one page of a copy as the file stores it (encoded files included).
using PageEdit = std::function<void(PageBytes&)>;
// The edit sees the page as the pager hands it out, and transcode then turns the edited copy into
// the form the file stores. The page is written straight to the file, past the database's own
// write path, so nothing there can refuse or repair the damage.
void damagePage(const fs::path& file, std::uint32_t pageNo, const PageEdit& edit) {
    PageBytes bytes;
    {
        // The database lives just for this block, so it is closed before the file is opened for
        // writing below.
        auto db = Database::open(file);
        bytes = *db->pager().page(pageNo);
        edit(bytes);
        db->pager().transcode(pageNo, bytes);
    }
    // Opening with both in and out keeps the existing contents; out alone would truncate the file.
    // Page n starts at n * 4096, so page 3 is at byte 12288.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp(static_cast<std::streamoff>(pageNo) * 4096);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Which page of the target a damage changes.
enum class PageOf { Root, FirstLeaf, FirstRow };

struct DamageCase {
    const char* what;
    const char* fixture;  // under fixtures/
    const char* table;
    const char* index;
    PageOf page;
    // Gets the Target as well, because some damages depend on which row of the page the first
    // entry points to.
    std::function<void(PageBytes&, const Target&)> edit;
    const char* named;  // what the report must say
};

// Offset of a row within its data page. The row table starts at byte 14 with two bytes per row,
// low byte first, so row 2 has its entry at byte 18. The top three bits are flags, not part of the
// offset: 0x4F34 gives 0x0F34.
std::size_t rowStart(const PageBytes& b, std::uint8_t row) {
    const std::size_t at = 14 + 2 * std::size_t{row};
    return (b[at] | (b[at + 1] << 8)) & 0x1FFF;
}

TEST(Check, DamagedIndexPagesAndRowsAreNamed) {
    REQUIRE_SHARED();
    // Edits that use XOR change the byte whatever it held, so they cannot turn out to be no damage
    // at all. The deleted row is marked by setting the two top flag bits in the high byte of its
    // row table entry, at 15 + 2 * row, which leaves its offset as it was.
    const DamageCase cases[] = {
        {"free space field", "parcelon/Parcelon.mdb", "Master", "PrimaryKey", PageOf::Root,
         [](PageBytes& p, const Target&) { p[2] ^= 0x10; }, "free space says"},
        {"a key byte of the first entry", "parcelon/Parcelon.mdb", "Master", "PrimaryKey", PageOf::Root,
         [](PageBytes& p, const Target&) { p[481] ^= 0x01; }, "the row's key is"},
        {"owner of the index page", "parcelon/Parcelon.mdb", "Panel", "PrimaryKey", PageOf::Root,
         [](PageBytes& p, const Target&) { p[4] ^= 0x01; }, "owner is page"},
        {"page type", "parcelon/Parcelon.mdb", "Panel", "PanelName", PageOf::Root,
         [](PageBytes& p, const Target&) { p[0] = 0x01; }, "is not an index page"},
        {"entry bitmap beyond the entry area", "parcelon/Parcelon.mdb", "Panel", "PanelName", PageOf::Root,
         [](PageBytes& p, const Target&) { p[479] = 0x80; }, "beyond the entry area"},
        {"separator in the root of a two-level tree", "access/compIndexTestV2000.mdb", "Table1", "CD_AGENTE",
         PageOf::Root, [](PageBytes& p, const Target&) { p[482] ^= 0x01; }, "is not that child's last entry"},
        {"leaf link", "access/compIndexTestV2000.mdb", "Table1", "CD_AGENTE", PageOf::FirstLeaf,
         [](PageBytes& p, const Target&) { p[16] = p[17] = p[18] = p[19] = 0; }, "next leaf link is 0"},
        {"row deleted under its entry", "parcelon/Parcelon.mdb", "Master", "PrimaryKey", PageOf::FirstRow,
         [](PageBytes& p, const Target& t) { p[15 + 2 * std::size_t{t.firstRow.row}] |= 0xC0; },
         "which is not a live row"},
        {"row's column count", "parcelon/Parcelon.mdb", "Panel", "PrimaryKey", PageOf::FirstRow,
         [](PageBytes& p, const Target& t) {
             // The row begins with its column count, low byte first. These two bytes make it
             // 0x7FFF, or 32767 columns, far more than a 4096-byte page could hold.
             const std::size_t start = rowStart(p, t.firstRow.row);
             p[start] = 0xFF;
             p[start + 1] = 0x7F;
         },
         "cannot be read"},
    };
    for (const DamageCase& c : cases) {
        testsupport::TempDir dir;
        const fs::path copy = dir.copy(testsupport::sharedDir() / "fixtures" / c.fixture);
        Target target;
        {
            // The target is looked up while the copy is still intact, since the damage may break
            // the very tree that targetOf walks.
            auto db = Database::open(copy);
            target = targetOf(*db, c.table, c.index);
        }
        // FirstRow leads to the data page that holds the row; the other two choices are pages of
        // the index.
        const std::uint32_t page = c.page == PageOf::Root        ? target.root
                                   : c.page == PageOf::FirstLeaf ? target.firstLeaf
                                                                 : target.firstRow.page;
        damagePage(copy, page, [&](PageBytes& b) { c.edit(b, target); });
        const CheckRun r = check(copy);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
        // The number of problems is left open, because one damaged structure may be reported from
        // more than one side.
        EXPECT_EQ(r.lastLine().rfind("FAIL problems=", 0), 0u) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(std::string("table '") + c.table + "'"), std::string::npos) << c.what << "\n" << r.output;
    }
}

// The next writer would take such a page for something else.
TEST(Check, APageInUseThatTheGlobalMapCallsFreeIsNamed) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    const fs::path copy = dir.copy(testsupport::parcelonFixture("Parcelon.mdb"));
    std::uint32_t rowsPage = 0;
    {
        auto db = Database::open(copy);
        // A page certainly in use: it holds the row that the first primary key entry points to.
        rowsPage = targetOf(*db, "Panel", "PrimaryKey").firstRow.page;
    }
    // The global page map is row 0 of page 1.
    damagePage(copy, 1, [&](PageBytes& b) {
        const std::size_t row = rowStart(b, 0);
        // A failed ASSERT returns from this lambda alone. The page is then written back unchanged,
        // and the checks after the run fail too.
        ASSERT_EQ(b[row], 0x00) << "the fixture's global map is inline";
        // An inline map is a type byte, then the number of the first page it covers in four bytes,
        // then one bit per page from byte 5.
        const std::uint32_t first = le32(b.data() + row + 1);
        const std::uint32_t bit = rowsPage - first;
        // In the global map a set bit means free. With first 0 and page 37, bit 37 lies in byte 5
        // + 4 = 9 of the row, under mask 1 << 5 = 0x20.
        b[row + 5 + bit / 8] = static_cast<std::uint8_t>(b[row + 5 + bit / 8] | (1u << (bit % 8)));
    });
    const CheckRun r = check(copy);
    EXPECT_EQ(r.status, 1) << r.output;
    // One flipped bit must give exactly one problem, with no further reports following from it.
    EXPECT_EQ(r.lastLine(), "FAIL problems=1") << r.output;
    EXPECT_NE(r.output.find("table 'Panel': page " + std::to_string(rowsPage) +
                            " (listed by its owned-pages map) is in use, but the global page map calls it free"),
              std::string::npos)
        << r.output;
}

// Page maps that name pages they may not: past the end of the file, their
// own pages, pages of another kind or table; and the global map calling a
// page of a map free.
TEST(Check, PageMapsNamingPagesTheyMayNotAreNamed) {
    REQUIRE_SHARED();
    using testsupport::FileSurgeon;
    struct MapCase {
        const char* what;
        const char* table;  // the table the report names
        // A plain function pointer takes only lambdas without captures, which is why the two
        // helpers below are static: the cases can then use them without capturing.
        void (*damage)(FileSurgeon& s);
        const char* named;
    };
    static const auto def = [](FileSurgeon& s, const char* table) -> const TableDef& { return s.table(table).def(); };
    // The long-value pages map of a column that has one.
    static const auto longValueMap = [](FileSurgeon& s) {
        // at(0) throws if the table has no long-value column, so the case cannot quietly damage
        // nothing.
        const TableDef& d = def(s, "Master");
        return d.longValueMaps.at(0).ownedPages;
    };
    // Pages count from 0, so pageCount() + 3 is beyond the last one, pageCount() - 1. The map {1,
    // 0} in the last case is the global map, row 0 of page 1, where setting a bit calls the page
    // free; in a table's own maps it lists the page.
    const MapCase cases[] = {
        {"owned map past the end", "Panel",
         [](FileSurgeon& s) { s.setMapBit(def(s, "Panel").ownedPages, s.pageCount() + 3, true); },
         "the owned-pages map: it lists page"},
        {"free map past the end", "Panel",
         [](FileSurgeon& s) { s.setMapBit(def(s, "Panel").freePages, s.pageCount() + 3, true); },
         ", past the end of the file ("},
        {"owned map lists its own bitmap page", "Panel",
         [](FileSurgeon& s) {
             s.setMapBit(def(s, "Panel").ownedPages, s.firstBitmapPage(def(s, "Panel").ownedPages), true);
         },
         "which holds the map itself"},
        {"free map lists another table's page", "Master",
         [](FileSurgeon& s) { s.setMapBit(def(s, "Master").freePages, s.rows("Panel").front().page, true); },
         "its free-space map lists page"},
        {"free map lists an index page", "Master",
         [](FileSurgeon& s) { s.setMapBit(def(s, "Master").freePages, def(s, "Master").realIndexes[0].rootPage, true); },
         "which is not a data page (its type is 4)"},
        {"long-value map lists a row page", "Master",
         [](FileSurgeon& s) { s.setMapBit(longValueMap(s), s.rows("Master").front().page, true); },
         "which belongs to another object"},
        {"global map calls a bitmap page free", "Master",
         [](FileSurgeon& s) { s.setMapBit({1, 0}, s.firstBitmapPage(def(s, "Master").ownedPages), true); },
         "(a bitmap page of its owned-pages map) is in use, but the global page map calls it free"},
    };
    for (const MapCase& c : cases) {
        testsupport::TempDir dir;
        // Each case starts again from the fixture and saves under a new name, so damages do not
        // add up and the fixture keeps its bytes.
        FileSurgeon surgeon(testsupport::parcelonFixture("Parcelon.mdb"));
        c.damage(surgeon);
        const fs::path copy = dir.path() / "damaged.mdb";
        surgeon.save(copy);
        const CheckRun r = check(copy);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.output;
        EXPECT_EQ(r.lastLine().rfind("FAIL problems=", 0), 0u) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.named), std::string::npos) << c.what << "\n" << r.output;
        // The report must also place the fault: a right message under another table's name is a
        // failure.
        EXPECT_NE(r.output.find(std::string("table '") + c.table + "'"), std::string::npos) << c.what << "\n" << r.output;
    }
}

}  // namespace
