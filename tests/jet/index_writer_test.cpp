// Planned index changes on a real file: constraints before any write, entries
// at their sorted place, trees that grow a level, updates and deletes. The
// plans are applied to pages in memory; the file is never written.
#include <gtest/gtest.h>

#include <map>

#include "jet/base/error.h"
#include "jet/check/tree_check.h"
#include "jet/index/index_writer.h"
#include "jet/index/key_encoding.h"
#include "jet/index/pager_fetch.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"

using namespace jet;

namespace {

// The file's pages with planned images laid over them.
struct Overlay {
    // A reference, not a copy: the Pager must outlive the Overlay. The tests pass db->pager(), and
    // the fixture keeps db open until the test ends.
    Pager& pager;
    std::map<std::uint32_t, Bytes> pages;
    // Starts at the file's page count, so the first page handed out is the one just past the end
    // and never overlaps a page of the file.
    std::uint32_t nextFree;
    // Keeps the last page taken from the pager referenced while a caller reads the span into it.
    // The next fetch that goes to the pager replaces it, so the Overlay vouches for one such span
    // at a time.
    PageRef held;

    explicit Overlay(Pager& p) : pager(p), nextFree(p.pageCount()) {}
    // The function captures this, so it must not be used after the Overlay is gone.
    index::PageFetch fetch() {
        return [this](std::uint32_t n) -> std::span<const std::uint8_t> {
            // Planned images win over the file. That is what lets a second plan build on the
            // first, and what makes newly allocated pages readable at all, since the file has no
            // such pages.
            if (auto it = pages.find(n); it != pages.end()) return it->second;
            held = pager.page(n);
            return *held;
        };
    }
    index::AllocatePage allocator() {
        // Post-increment: a number is used up as soon as it is asked for, even if the plan is
        // never applied. Two plans from one Overlay therefore cannot get the same new page.
        return [this] { return nextFree++; };
    }
    // Copies the whole images in, replacing an earlier image of the same page. A plan that is not
    // applied stays invisible to later fetches and tree checks.
    void apply(const index::IndexChanges& changes) {
        for (const auto& [n, image] : changes.pages) pages[n] = image;
    }
};

struct MasterFixture : ::testing::Test {
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so the bodies can rely on db
        // and master being set.
        if (!testsupport::haveShared()) GTEST_SKIP() << "../shared is absent: fixture test skipped";
        db = Database::open(testsupport::parcelonFixture("Parcelon.mdb"));
        master = db->table("Master");
        service = position("Service");
        carrier = position("Carrier");
        // Finds the row the tests vary. Its id and its values are kept together because updates
        // and deletes need both: the values give the old keys, the id tells which entry is meant.
        auto scan = master->scan();
        for (RowId id; scan.next(id);) {
            Row row = master->read(id);
            if (std::get<std::u16string>(row[service]) == u"DHL-INT") {
                templateId = id;
                templateRow = row;
            }
        }
        ASSERT_FALSE(templateRow.empty());
    }
    std::size_t position(const char* name) const {
        // The distance of the found column from the first one, which is also its place in a Row.
        // The name must be one the table has.
        return static_cast<std::size_t>(master->def().findColumn(name) - master->def().columns.data());
    }
    // Names belong to the logical indexes, trees to the real ones, so a name is first mapped to
    // its real index. An unknown name throws and fails the test instead of checking some other
    // tree.
    std::size_t realIndexNamed(const char* name) const {
        for (const LogicalIndexDef& l : master->def().logicalIndexes)
            if (l.name == name) return l.realIndex;
        throw std::runtime_error(name);
    }
    // Only Service differs from the template. Carrier keeps its value, so an insert of such a row
    // adds a new primary key but a repeated key in the Carrier index.
    Row withService(const std::u16string& code) const {
        Row row = templateRow;
        row[service] = code;
        return row;
    }
    std::vector<std::string> problems(Overlay& overlay, std::size_t real, check::TreeFacts* facts = nullptr) const {
        std::vector<std::string> found;
        // The root page comes from the definition read when the table was opened. The check
        // therefore also fails if a plan moves the root to another page.
        check::TreeFacts f = check::checkTree(overlay.fetch(), master->def().realIndexes[real].rootPage,
                                              master->def().tdefPage, [&](const std::string& p) { found.push_back(p); });
        if (facts) *facts = std::move(f);
        return found;
    }

    std::shared_ptr<Database> db;
    std::shared_ptr<Table> master;
    std::size_t service = 0, carrier = 0;
    RowId templateId;
    Row templateRow;
};

void expectRefused(const std::function<void()>& action, ErrorKind kind, std::initializer_list<const char*> named) {
    // An error of another type is not caught here and fails the test through the framework. With
    // an Error, the kind must match and each listed piece must occur somewhere in the message, in
    // no particular order.
    try {
        action();
        ADD_FAILURE() << "not refused";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), kind) << e.what();
        for (const char* n : named) EXPECT_NE(std::string(e.what()).find(n), std::string::npos) << e.what();
    }
}

TEST_F(MasterFixture, RefusalsComeBeforeAnyPageIsPlanned) {
    Overlay overlay(db->pager());
    const TableDef& def = master->def();
    // Text keys compare as the sort order does: another case is the same key.
    for (const char16_t* code : {u"DHL-INT", u"dhl-int", u"DHL-INT   "})
        expectRefused([&] { index::checkRowConstraints(def, withService(code), std::nullopt, overlay.fetch()); },
                      ErrorKind::Constraint, {"'Master'", "'PrimaryKey'", "Service"});
    // The row's own entry does not count when it is updated.
    EXPECT_NO_THROW(index::checkRowConstraints(def, withService(u"dhl-int"), templateId, overlay.fetch()));
    // A null in the primary key is refused as a constraint of its own, with a message that says
    // null rather than one about a duplicate.
    Row nullKey = templateRow;
    nullKey[service] = Null{};
    expectRefused([&] { index::checkRowConstraints(def, nullKey, std::nullopt, overlay.fetch()); },
                  ErrorKind::Constraint, {"null", "'PrimaryKey'"});
    // The euro sign has no supported key form, so this refusal comes from planInsert itself. The
    // message has to name the character, the column and the table.
    expectRefused([&] { index::planInsert(def, withService(u"DHL-\u20AC"), RowId{999, 0}, overlay.fetch(), overlay.allocator()); },
                  ErrorKind::Unsupported, {"U+20AC", "'Service'", "'Master'"});
    EXPECT_NO_THROW(index::checkRowConstraints(def, withService(u"DHL-INT-DOC"), std::nullopt, overlay.fetch()));
}

TEST_F(MasterFixture, InsertPutsTheEntryAtItsSortedPlaceAndCountsNewKeys) {
    Overlay overlay(db->pager());
    const TableDef& def = master->def();
    // The row's page lies beyond the end of the file, so no existing entry can carry this id and
    // the new entry can be recognised by it below.
    const RowId id{overlay.nextFree + 50, 3};
    const index::IndexChanges changes = index::planInsert(def, withService(u"DHL-INT-DOC"), id, overlay.fetch(), overlay.allocator());
    overlay.apply(changes);
    ASSERT_EQ(changes.indexes.size(), 2u);  // PrimaryKey and Carrier
    for (const index::IndexUpdate& u : changes.indexes) {
        // Both entries fit into pages the trees already have, so no page is allocated.
        EXPECT_TRUE(u.allocated.empty());
        EXPECT_EQ(u.distinctKeysAdded, u.realIndex == realIndexNamed("PrimaryKey") ? 1u : 0u);  // "DHL" was there
    }
    check::TreeFacts facts;
    const std::size_t pk = realIndexNamed("PrimaryKey");
    ASSERT_TRUE(problems(overlay, pk, &facts).empty());
    // The 40 rows of the file and the new one.
    ASSERT_EQ(facts.entries.size(), 41u);
    std::vector<std::u16string> order;
    // The new row exists in the index alone and cannot be read from the table, so its text is
    // supplied by hand. The other texts are read through their entries, which also shows that
    // those still lead to the right rows.
    for (const index::IndexEntry& e : facts.entries)
        order.push_back(e.row == id ? u"DHL-INT-DOC" : std::get<std::u16string>(master->read(e.row, {service})[service]));
    const auto at = std::find(order.begin(), order.end(), u"DHL-INT-DOC") - order.begin();
    // Guards the access to the entry before it.
    ASSERT_GT(at, 0);
    EXPECT_EQ(order[static_cast<std::size_t>(at) - 1], u"DHL-INT");
    EXPECT_EQ(order[static_cast<std::size_t>(at) + 1], u"DHL-INT-ECO");
}

TEST_F(MasterFixture, UpdateTouchesOnlyIndexesWhoseKeyChangesAndDeleteRemovesEntries) {
    Overlay overlay(db->pager());
    const TableDef& def = master->def();
    Row notes = templateRow;
    // Notes is in no index, so changing it must give an empty plan.
    notes[position("Notes")] = std::u16string(u"changed");
    EXPECT_TRUE(index::planUpdate(def, templateRow, notes, templateId, overlay.fetch(), overlay.allocator()).empty());
    Row sameKey = withService(u"dhl-int");  // other case, same key bytes
    EXPECT_TRUE(index::planUpdate(def, templateRow, sameKey, templateId, overlay.fetch(), overlay.allocator()).empty());

    Row moved = templateRow;
    moved[carrier] = std::u16string(u"ZZZ");
    const index::IndexChanges update = index::planUpdate(def, templateRow, moved, templateId, overlay.fetch(), overlay.allocator());
    ASSERT_EQ(update.indexes.size(), 1u);
    EXPECT_EQ(update.indexes[0].realIndex, realIndexNamed("Carrier"));
    EXPECT_EQ(update.indexes[0].distinctKeysAdded, 0u);
    overlay.apply(update);
    check::TreeFacts facts;
    ASSERT_TRUE(problems(overlay, realIndexNamed("Carrier"), &facts).empty());
    EXPECT_EQ(facts.entries.back().row, templateId);  // "ZZZ" sorts last

    // The delete is given the moved row, not the template: in the overlay the Carrier entry now
    // sits under "ZZZ", and the keys to remove are worked out from the values passed in.
    overlay.apply(index::planDelete(def, moved, templateId, overlay.fetch()));
    for (std::size_t real = 0; real < def.realIndexes.size(); ++real) {
        ASSERT_TRUE(problems(overlay, real, &facts).empty());
        // One less than the file's 40 rows, in each index.
        EXPECT_EQ(facts.entries.size(), 39u);
        for (const index::IndexEntry& e : facts.entries) EXPECT_NE(e.row, templateId);
    }
}

TEST_F(MasterFixture, ThousandsOfInsertsGrowTheTreeUnderTheSameRoot) {
    Overlay overlay(db->pager());
    const TableDef& def = master->def();
    const std::size_t pk = realIndexNamed("PrimaryKey");
    // Taken before the loop because nextFree moves on with each allocation, while the row ids need
    // a fixed base.
    const std::uint32_t firstNew = overlay.nextFree;
    std::set<std::uint32_t> allocated;
    // Two letters and a digit make 26 * 26 = 676 codes per digit, so 3000 rounds use the digits 0
    // to 4 without a repeat. Round 26 gives "SVC-AB-0", the key looked up in lower case at the
    // end.
    for (std::uint32_t i = 0; i < 3000; ++i) {
        // Spread over the key space, so that inner leaves split too.
        const std::u16string code = u"SVC-" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'A' + (i / 26) % 26)) + u"-" +
                                    std::u16string(1, static_cast<char16_t>(u'0' + i / 676));
        // A hundred rows to a page: round 2999 becomes page firstNew + 10029, row 99. The ids stay
        // distinct and lie far above the index pages being allocated.
        const RowId id{firstNew + 10000 + i / 100, static_cast<std::uint8_t>(i % 100)};
        const index::IndexChanges changes = index::planInsert(def, withService(code), id, overlay.fetch(), overlay.allocator());
        for (const index::IndexUpdate& u : changes.indexes) allocated.insert(u.allocated.begin(), u.allocated.end());
        // Must happen before the next plan, which would otherwise start from the old pages and
        // lose this entry.
        overlay.apply(changes);
    }
    check::TreeFacts facts;
    const std::vector<std::string> found = problems(overlay, pk, &facts);
    ASSERT_TRUE(found.empty()) << found.front();
    EXPECT_EQ(facts.entries.size(), 3040u);
    // The root has to have become an inner page, with its entries moved to pages below it.
    EXPECT_GE(facts.depth, 2u);
    // Every page of the tree but the root is one the plans allocated.
    for (std::uint32_t p : facts.pages) {
        // The root keeps its page number however far the tree grows, because the table definition
        // refers to it by that number.
        if (p != def.realIndexes[pk].rootPage) {
            EXPECT_TRUE(allocated.count(p)) << p;
        }
    }
    // A unique check still finds a key among them, in any letter case.
    EXPECT_THROW(index::checkRowConstraints(def, withService(u"svc-ab-0"), std::nullopt, overlay.fetch()), Error);
}

}  // namespace
