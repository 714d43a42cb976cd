// Index keys and seeks on files Access wrote: re-encoding every entry's key
// from its row gives Access's bytes, and a seek reads only the path.
#include <gtest/gtest.h>

#include <iostream>

#include "jet/index/hex_bytes.h"
#include "jet/index/btree.h"
#include "jet/index/index_page.h"
#include "jet/index/key_encoding.h"
#include "jet/index/pager_fetch.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"

using namespace jet;

namespace {

// A logical index refers to a real one by its position, so the first logical index with a matching
// position lends its name. When none matches, the position itself is shown, so real index 2
// appears as "#2".
std::string indexName(const TableDef& def, std::size_t real) {
    for (const LogicalIndexDef& l : def.logicalIndexes)
        if (l.realIndex == real) return l.name;
    return "#" + std::to_string(real);
}

TEST(IndexFixtures, EveryEntryKeyReEncodedFromItsRowIsAccessBytes) {
    // The whole test depends on fixtures kept outside the source tree, so this check comes before
    // any file is touched.
    REQUIRE_SHARED();
    std::size_t total = 0;
    for (const auto& file : testsupport::jet4Fixtures()) {
        if (file.parent_path().filename() != "access") continue;  // Access wrote these
        auto db = Database::open(file);
        std::size_t compared = 0;
        for (const std::string& name : db->tableNames(true)) {
            auto table = db->table(name);
            const TableDef& def = table->def();
            for (std::size_t real = 0; real < def.realIndexes.size(); ++real) {
                // The tree is opened on the real index's root page and reads through the
                // database's own pager, below the table layer, so the stored keys arrive untouched
                // by any seek logic.
                index::BTreeReader tree(index::pagerFetch(db->pager()), def.realIndexes[real].rootPage);
                tree.forEach([&](const index::IndexEntry& entry) {
                    // The entry supplies only a row id. The row is read back through the table and
                    // encoded again from its values, so an error in either the row reader or the
                    // encoder shows up as a difference in bytes.
                    const Bytes ours = index::encodeRowKey(def, def.realIndexes[real], table->read(entry.row));
                    // Inside the lambda a failed ASSERT returns from this one call only. The walk
                    // goes on with the next entry, and the failed one is not counted.
                    ASSERT_EQ(index::hexBytes(ours), index::hexBytes(entry.key))
                        << file.filename() << " table '" << name << "' index '" << indexName(def, real) << "' row "
                        << entry.row.page << ":" << int(entry.row.row) << " (ours, then Access's)";
                    ++compared;
                });
            }
        }
        std::cout << "[ keys     ] " << file.filename().string() << ": " << compared << " entries compared\n";
        total += compared;
    }
    std::cout << "[ keys     ] all Access files: " << total << " entries compared\n";
    // The loops above would also pass if they visited nothing, so the total is fixed: a skipped
    // file, table or index makes it fall short.
    EXPECT_EQ(total, 7206u);  // every entry of the 34 Jet 4 files
}

TEST(IndexFixtures, SeekThroughTwoLevelTreeReadsAtMostDepthPlusOne) {
    REQUIRE_SHARED();
    for (const char* name : {"compIndexTestV2000.mdb", "compIndexTestV2003.mdb"}) {
        auto db = Database::open(testsupport::accessFixture(name));
        auto table = db->table("Table1");
        const TableDef& def = table->def();
        // With exactly one logical index, the position 0 given to each seek below can only mean
        // the index whose depth is measured here.
        ASSERT_EQ(def.logicalIndexes.size(), 1u);
        const RealIndexDef& index = def.realIndexes[def.logicalIndexes[0].realIndex];
        index::BTreeReader tree(index::pagerFetch(db->pager()), index.rootPage);
        const std::size_t depth = tree.depth();
        ASSERT_EQ(depth, 2u) << name;

        // The rows by a full scan, to compare the seeks with.
        std::map<std::int32_t, std::vector<RowId>> byKey;
        // findColumn returns a pointer into def.columns, so subtracting the start of the vector
        // turns it into the column's position.
        const auto column = static_cast<std::size_t>(def.findColumn("CD_AGENTE") - def.columns.data());
        std::vector<RowId> nulls;
        auto scan = table->scan();
        for (RowId id; scan.next(id);) {
            // Only one column is asked for, yet the result is still indexed by the column's
            // position in the table.
            const Value v = table->read(id, {column})[column];
            // Nulls are set apart because std::get for a 32-bit integer throws on a value that
            // holds a null.
            if (isNull(v))
                nulls.push_back(id);
            else
                byKey[std::get<std::int32_t>(v)].push_back(id);
        }
        ASSERT_EQ(byKey.size(), 510u);
        // Null is a key that can be looked up like another. Vectors compare in order, so the seek
        // must also return equal keys in the order of the scan.
        EXPECT_EQ(table->seek(0, {Value{Null{}}}), nulls);

        // The probes are the 1st, 256th, 509th and last of the 510 distinct keys, which covers
        // both edges of the tree and its middle.
        for (std::int32_t key : {byKey.begin()->first, std::next(byKey.begin(), 255)->first,
                                 std::next(byKey.begin(), 508)->first, byKey.rbegin()->first}) {
            // pagesRead is a running count that the scan has already raised, so only the
            // difference belongs to this seek.
            const std::uint64_t before = table->pagesRead();
            const std::vector<RowId> rows = table->seek(0, {Value{key}});
            const std::uint64_t pages = table->pagesRead() - before;
            EXPECT_EQ(rows, byKey[key]) << name << " key " << key;
            // With depth 2 the limit is 3 pages: the root, one leaf, and one more leaf when equal
            // keys may run on past the first.
            EXPECT_LE(pages, depth + 1) << name << " key " << key;
        }
        // A key that no row holds gives an empty result, not an error.
        EXPECT_TRUE(table->seek(0, {Value{std::int32_t{-999999}}}).empty());
    }
}

TEST(IndexFixtures, SeekOnTextKeyIgnoresCaseAndFindsOnlyEqualKeys) {
    REQUIRE_SHARED();
    auto db = Database::open(testsupport::parcelonFixture("Parcelon.mdb"));
    auto master = db->table("Master");
    const TableDef& def = master->def();
    // The number of logical indexes is no valid position, so it stands for "not found" until the
    // loop sets it, and the ASSERT_LT below rejects it.
    std::size_t primaryKey = def.logicalIndexes.size();
    for (std::size_t i = 0; i < def.logicalIndexes.size(); ++i)
        if (def.logicalIndexes[i].type == LogicalIndexType::PrimaryKey) primaryKey = i;
    ASSERT_LT(primaryKey, def.logicalIndexes.size());
    const auto service = static_cast<std::size_t>(def.findColumn("Service") - def.columns.data());

    // Letter case and trailing blanks leave no trace in a text key, so all three probes must reach
    // the one row stored as "DHL-INT".
    for (const std::u16string& probe : {std::u16string(u"DHL-INT"), std::u16string(u"dhl-int"), std::u16string(u"DHL-INT  ")}) {
        const std::vector<RowId> rows = master->seek(primaryKey, {Value{probe}});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(std::get<std::u16string>(master->read(rows[0], {service})[service]), u"DHL-INT");
    }
    // A longer text that begins with a stored key must not match it.
    EXPECT_TRUE(master->seek(primaryKey, {Value{std::u16string(u"DHL-INT-DOC")}}).empty());
    // The hyphen adds nothing to the main codes of a key, only to its trailer, so this probe fails
    // if a seek compares the main codes alone.
    EXPECT_TRUE(master->seek(primaryKey, {Value{std::u16string(u"DHLINT")}}).empty());
}

}  // namespace

namespace {

// Every index page Access wrote, decoded and encoded again, gives Access's
// bytes up to the end of its entries (what follows is left-over garbage in
// some Access pages, and zero in ours).
TEST(IndexFixtures, IndexPagesEncodeBackToAccessBytes) {
    REQUIRE_SHARED();
    std::size_t pages = 0;
    for (const auto& file : testsupport::jet4Fixtures()) {
        if (file.parent_path().filename() != "access") continue;
        auto db = Database::open(file);
        for (const std::string& name : db->tableNames(true)) {
            auto table = db->table(name);
            for (const RealIndexDef& real : table->def().realIndexes) {
                // The list works as a stack of page numbers still to visit. It starts with the
                // root and runs empty once the whole tree has been seen.
                std::vector<std::uint32_t> todo{real.rootPage};
                while (!todo.empty()) {
                    const std::uint32_t n = todo.back();
                    todo.pop_back();
                    const PageRef original = db->pager().page(n);
                    const index::IndexPage page = index::decodeIndexPage(*original, n);
                    for (const index::IndexEntry& e : page.entries)
                        if (!page.leaf) todo.push_back(e.child);
                    // The last child of an upper page is held in tail and not among the entries.
                    // Without this line the rightmost branch of each tree would go unvisited. Zero
                    // means there is no tail.
                    if (page.tail != 0) todo.push_back(page.tail);
                    // The encoder has to be told whether the page is the root, which the walk
                    // knows by comparing page numbers.
                    const Bytes ours = index::encodeIndexPage(page, n == real.rootPage);
                    // storedBytes counts from the start of the entry area, so adding kEntryStart
                    // gives the offset in the page where the comparison stops.
                    const std::size_t end = layout::index_page::kEntryStart + page.storedBytes;
                    ASSERT_TRUE(std::equal(ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(end), original->begin()))
                        << file.filename() << " table '" << name << "' page " << n;
                    ++pages;
                }
            }
        }
    }
    EXPECT_EQ(pages, 521u);  // every index page of the 34 files
}

}  // namespace
