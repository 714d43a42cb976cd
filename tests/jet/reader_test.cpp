// The reader on real files: values of known rows, long values in each storage
// form, moved rows, indexes in key order, the bounded cache, encoded pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>

#include "jet/base/error.h"
#include "jet/format/header.h"
#include "jet/format/text.h"
#include "jet/pager/pager.h"
#include "jet/pager/rc4.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"
#include "tests/support/read_all.h"

namespace fs = std::filesystem;
using testsupport::parcelonFixture;

namespace {

// Gives the index of a column in the table's definition, which is also its index in a Row. Names
// are compared with jet::sameName. The column has to exist: a miss is recorded as a failure
// without ending the test, and the index is then one past the last column.
std::size_t position(const jet::Table& t, const char* column) {
    const auto& cols = t.def().columns;
    auto it = std::find_if(cols.begin(), cols.end(), [&](const jet::ColumnDef& c) { return jet::sameName(c.name, column); });
    EXPECT_NE(it, cols.end()) << column;
    return static_cast<std::size_t>(it - cols.begin());
}

// The rows of a table whose column `key` holds `value`.
std::vector<jet::Row> rowsWhere(jet::Table& t, const char* key, const std::u16string& value) {
    // Goes through the whole table without using an index. The comparison is between whole values,
    // so a null or a value of another type in the key column does not match, and text must agree
    // in case too. No match gives an empty result, which is why callers check the size before they
    // take the first row.
    std::vector<jet::Row> out;
    std::size_t k = position(t, key);
    auto scanner = t.scan();
    jet::RowId id;
    while (scanner.next(id)) {
        jet::Row row = t.read(id);
        if (row[k] == jet::Value(value))
            out.push_back(row);
    }
    return out;
}

// Counts the row ids that the scan hands out and decodes no row, so pages that only long values
// need are not asked for here.
std::size_t countRows(jet::Table& t) {
    std::size_t n = 0;
    auto scanner = t.scan();
    jet::RowId id;
    while (scanner.next(id))
        ++n;
    return n;
}

TEST(Reader, TemplateRowHoldsEveryKindOfValue) {
    REQUIRE_SHARED();
    auto db = jet::Database::open(parcelonFixture("Parcelon.mdb"));
    auto master = db->table("Master");
    auto rows = rowsWhere(*master, "Service", u"DHL-INT");
    ASSERT_EQ(rows.size(), 1u);
    const jet::Row& r = rows[0];
    // Fetches a text column of the row. std::get throws when the value is null or of another type,
    // so each use also checks that the column came back as text.
    auto text = [&](const char* c) { return std::get<std::u16string>(r[position(*master, c)]); };
    EXPECT_EQ(text("DESCRIPTION"), u"DHL International Parcels");
    // Long values: a chain, one long-value row, inline.
    EXPECT_EQ(text("Terms").size(), 6871u);
    EXPECT_EQ(text("LabelLayout").size(), 1539u);
    EXPECT_EQ(text("Notes").size(), 55u);
    const auto& logo = std::get<jet::Bytes>(r[position(*master, "Logo")]);
    ASSERT_EQ(logo.size(), 246u);
    // The bytes must come back as stored, from the first one on: a bitmap file opens with the
    // letters BM.
    EXPECT_EQ(logo[0], 'B');
    EXPECT_EQ(logo[1], 'M');
    // Stored uncompressed because of the en dash and the euro sign.
    std::u16string longDescription = text("DescriptionLong");
    EXPECT_NE(longDescription.find(u'\u2013'), std::u16string::npos);
    EXPECT_NE(longDescription.find(u'\u20AC'), std::u16string::npos);
    // A date is a count of days, so a time alone is a fraction of one: half past five in the
    // afternoon is 17.5 hours of 24, with no whole days before it.
    EXPECT_DOUBLE_EQ(std::get<jet::DateTime>(r[position(*master, "CutOffTime")]).days, 17.5 / 24);
    const auto& guid = std::get<jet::Guid>(r[position(*master, "ServiceGUID")]).bytes;
    EXPECT_EQ(guid[3], 0x6F);  // {6F1D2A3B-...}: the first group little-endian
    EXPECT_EQ(guid[0], 0x3B);
    // A column without a value has to come back as null, not as an empty text or a zero.
    for (const char* c : {"LabelPrinter", "LabelOffsetY", "ConsignmentTo", "CodFee", "ValidTo", "CreditLimit",
                          "WebServiceURL", "OriginDepot", "Stamp"})
        EXPECT_TRUE(jet::isNull(r[position(*master, c)])) << c;
}

TEST(Reader, EmptyTextIsNotNull) {
    REQUIRE_SHARED();
    auto db = jet::Database::open(parcelonFixture("Parcelon.mdb"));
    auto panel = db->table("Panel");
    auto rows = rowsWhere(*panel, "PanelName", u"Documents");
    ASSERT_EQ(rows.size(), 1u);
    // Comparing with a Value that holds an empty string checks the type as well as the length: a
    // null would not be equal to it. The same row has a real null in SV4, so both cases are told
    // apart within one row.
    EXPECT_EQ(rows[0][position(*panel, "SV2")], jet::Value(std::u16string()));
    EXPECT_EQ(rows[0][position(*panel, "BD2")], jet::Value(std::u16string()));
    EXPECT_TRUE(jet::isNull(rows[0][position(*panel, "SV4")]));
}

TEST(Reader, ReadsOnlyTheColumnsAskedFor) {
    REQUIRE_SHARED();
    auto db = jet::Database::open(parcelonFixture("Parcelon.mdb"));
    auto master = db->table("Master");
    auto scanner = master->scan();
    jet::RowId id;
    ASSERT_TRUE(scanner.next(id));
    std::size_t service = position(*master, "Service");
    // The row keeps its full width when only some columns are asked for, so the indexes from
    // position() still hold. The columns left out are null, which looks the same as a stored null,
    // so a caller must remember what it asked for.
    jet::Row row = master->read(id, {service});
    EXPECT_TRUE(std::holds_alternative<std::u16string>(row[service]));
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i != service) {
            EXPECT_TRUE(jet::isNull(row[i]));
        }
    }
}

TEST(Reader, MovedRowsAppearOnceAtTheirHeaderSlot) {
    REQUIRE_SHARED();
    // The install grew panel rows, which moved elsewhere in the file.
    auto db = jet::Database::open(parcelonFixture("Parcelon-installed.mdb"));
    auto panel = db->table("Panel");
    // A moved row has a slot where it was first placed and its bytes somewhere else. Counting both
    // places would give more than 26, and skipping the moved ones fewer.
    EXPECT_EQ(countRows(*panel), 26u);
    auto rows = rowsWhere(*panel, "PanelName", u"Europe Road");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][position(*panel, "SV1")], jet::Value(std::u16string(u"DHL-INT-DOC")));
    EXPECT_EQ(countRows(*db->table("Master")), 41u);
}

TEST(Reader, TablesAreFoundWithoutRegardToCase) {
    REQUIRE_SHARED();
    auto db = jet::Database::open(parcelonFixture("Parcelon.mdb"));
    EXPECT_EQ(db->table("mASTER")->def().name, "Master");
    EXPECT_EQ(db->table("msysobjects")->def().name, "MSysObjects");
    // Both results live until the end of the statement, so equal pointers mean one shared table
    // object, whatever case the name was asked in, and not an address used twice.
    EXPECT_EQ(db->table("Master").get(), db->table("master").get());
    try {
        db->table("Masters");
        FAIL() << "no error";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::NotFound);
        // The message has to repeat the name as the caller gave it, and name the file as well.
        EXPECT_NE(std::string(e.what()).find("'Masters'"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Parcelon.mdb"), std::string::npos) << e.what();
    }
}

TEST(Reader, SystemTablesOnlyWhenAsked) {
    REQUIRE_SHARED();
    auto db = jet::Database::open(parcelonFixture("Parcelon.mdb"));
    auto user = db->tableNames();
    auto all = db->tableNames(true);
    // The whole list is compared, so its order counts too, and a system table that slipped in
    // would fail here.
    EXPECT_EQ(user, (std::vector<std::string>{"Master", "Panel", "Settings", "Shipment"}));
    EXPECT_NE(std::find(all.begin(), all.end(), "MSysObjects"), all.end());
    EXPECT_EQ(std::find(user.begin(), user.end(), "MSysObjects"), user.end());
}

// Every index of every table: entries in ascending (key, row) order, each
// naming a live row, one per row unless the index leaves nulls out.
class EveryIndex : public ::testing::TestWithParam<fs::path> {};

TEST_P(EveryIndex, WalksInKeyOrderOverLiveRows) {
    auto db = jet::Database::open(GetParam());
    for (const auto& name : db->tableNames(true)) {
        SCOPED_TRACE(name);
        auto table = db->table(name);
        std::size_t rows = countRows(*table);
        for (std::size_t i = 0; i < table->def().realIndexes.size(); ++i) {
            // The walk follows the real indexes by their position in the definition, and
            // ignoresNulls below takes the same number.
            auto walk = table->walkIndex(i);
            jet::index::IndexEntry entry;
            std::optional<jet::index::IndexEntry> previous;
            std::size_t entries = 0;
            while (walk.next(entry)) {
                ++entries;
                // An entry that names a deleted or missing row would make this read throw.
                EXPECT_NO_THROW(table->read(entry.row, {}));
                if (previous) {
                    // Entries with equal keys are ordered by their packed row id. The order is
                    // strict: an entry that came up twice, with the same key and the same row,
                    // would fail as well.
                    bool ordered = previous->key < entry.key ||
                                   (previous->key == entry.key && previous->row.packed() < entry.row.packed());
                    EXPECT_TRUE(ordered) << "index " << i << " entry " << entries;
                }
                previous = entry;
            }
            // An index that leaves nulls out may have fewer entries than the table has rows, but
            // never more. Any other index must have exactly one for each row, so an entry lost or
            // given twice shows up in the count.
            if (!jet::index::ignoresNulls(table->def(), i)) {
                EXPECT_EQ(entries, rows) << "index " << i;
            } else {
                EXPECT_LE(entries, rows) << "index " << i;
            }
        }
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, and each must be unique,
// so a path cannot be used as it is.
std::string nameOf(const ::testing::TestParamInfo<fs::path>& info) { return testsupport::testNameOf(info.param); }
INSTANTIATE_TEST_SUITE_P(Jet4Fixtures, EveryIndex, ::testing::ValuesIn(testsupport::jet4Fixtures()), nameOf);
// Where no fixture files are found the list is empty and no test is made from it, which GoogleTest
// would otherwise report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EveryIndex);

TEST(Reader, CacheStaysWithinItsBound) {
    REQUIRE_SHARED();
    jet::OpenOptions options;
    options.cachePages = 8;
    auto db = jet::Database::open(testsupport::accessFixture("testV2000.mdb"), options);
    std::size_t most = 0;
    for (const auto& name : db->tableNames(true)) {
        auto table = db->table(name);
        auto scanner = table->scan();
        jet::RowId id;
        while (scanner.next(id)) {
            table->read(id);
            // The size is taken after every row and the largest is kept, because a cache that grew
            // and shrank again would pass a single check at the end.
            most = std::max(most, db->pager().cachedPages());
        }
    }
    EXPECT_LE(most, 8u);
    // More pages came from the file than the cache may hold. Without this, a database of a few
    // pages would keep within the bound by itself.
    EXPECT_GT(db->pager().fileReads(), 8u);
}

// The cache reuses the buffers of pages it lets go, never one still held.
TEST(Reader, APageHeldAfterTheCacheLetItGoKeepsItsBytes) {
    REQUIRE_SHARED();
    jet::OpenOptions options;
    options.cachePages = 8;
    auto db = jet::Database::open(testsupport::accessFixture("testV2000.mdb"), options);
    jet::Pager& pager = db->pager();
    // The loop below starts its last round at page 38 and reads three pages from there, up to page
    // 40, so the file needs at least 41 pages.
    ASSERT_GT(pager.pageCount(), 40u);
    const jet::PageRef held = pager.page(1);
    // A copy of the bytes, not a second reference: if the buffer under `held` were reused, a
    // reference would change along with it and the comparison would prove nothing.
    const jet::PageBytes copy = *held;
    for (std::uint32_t p = 2; p < 40; p += 3) {
        pager.readAhead(p, 3);
        pager.page(p);
    }
    // The test depends on page 1 being gone from the cache, which has room for 8 pages while 39
    // others went through it. Only then could its buffer have been given to another page.
    EXPECT_FALSE(pager.cached(1));
    EXPECT_TRUE(*held == copy);
    EXPECT_TRUE(*pager.page(1) == copy);
}

TEST(Reader, PagesReadCountsWhatATableTouched) {
    REQUIRE_SHARED();
    auto db = jet::Database::open(parcelonFixture("Parcelon.mdb"));
    auto settings = db->table("Settings");
    // Fetching the table leaves its count at zero, so the count taken after the scan belongs to
    // the scan alone.
    EXPECT_EQ(settings->pagesRead(), 0u);
    EXPECT_EQ(countRows(*settings), 12u);
    std::uint64_t scanned = settings->pagesRead();
    EXPECT_GE(scanned, 2u);  // the map and at least one data page
    EXPECT_LT(scanned, 10u);
}

// Pages a scan will visit, close together in the file (the pages of the
// table's index among them, as inserts leave them), come from the file in one
// read, encoded files decoded page by page; so do the pages of rows opened
// one by one in ascending order, each told what follows (as a recordset
// visits what its query selected).
TEST(Reader, AScanAndAnOrderedVisitReadRunsOfPagesAtOnce) {
    testsupport::TempDir dir;
    const jet::create::TableSpec spec{
        "Parcels", {testsupport::textColumn("Code", 60)}, {testsupport::indexOn("ByCode", {"Code"})}};
    std::vector<jet::Row> rows;
    // Each text is different, so a row read from the wrong place is noticed. The longest ones have
    // 55 characters, within the 60 given for the column, and 2000 of them fill the 30 pages or
    // more that expectRuns wants.
    for (int n = 0; n < 2000; ++n)
        rows.push_back({jet::toUtf16("parcel " + std::to_string(n) + " of a run of pages that a scan reads at once")});
    // Runs `read` and takes the difference of two counters of the pager: the pages that came from
    // the file, and the calls that fetched them. Work done on the same database before the call
    // does not count.
    auto expectRuns = [](jet::Database& db, const std::string& what, const std::function<void()>& read) {
        const std::uint64_t pagesBefore = db.pager().fileReads();
        const std::uint64_t readsBefore = db.pager().fileReadCalls();
        read();
        const std::uint64_t pages = db.pager().fileReads() - pagesBefore;
        const std::uint64_t reads = db.pager().fileReadCalls() - readsBefore;
        EXPECT_GE(pages, 30u) << what;
        // Each call must bring in more than four pages on average. For 40 pages, 9 calls pass (36
        // is less than 40) and 10 do not. Multiplying avoids the rounding of a division.
        EXPECT_LT(reads * 4, pages) << what << ": " << reads << " reads for " << pages << " pages";
    };
    for (bool encoded : {false, true}) {
        testsupport::DatabaseBuilder builder;
        builder.table(spec).rows("Parcels", rows);
        if (encoded) builder.encoded();
        const fs::path file = builder.build(dir.path() / (encoded ? "encoded.mdb" : "plain.mdb"));
        const std::string how = encoded ? " (encoded)" : "";
        std::vector<jet::RowId> ids;
        {
            auto db = jet::Database::open(file);
            auto table = db->table("Parcels");
            expectRuns(*db, "scan" + how, [&] {
                auto scan = table->scan();
                for (jet::RowId id; scan.next(id);) {
                    // The number of ids gathered so far is the number of the row expected now, so
                    // this also checks that the scan gives the rows in the order they were added.
                    // The id must therefore be stored after the comparison.
                    ASSERT_EQ(table->read(id)[0], jet::Value{std::get<std::u16string>(rows[ids.size()][0])});
                    ids.push_back(id);
                }
            });
            EXPECT_EQ(ids.size(), rows.size());
        }
        // Opened anew so that the cache starts empty: the pages left by the scan would otherwise
        // serve the visit, and nothing would be read from the file.
        auto db = jet::Database::open(file);
        auto table = db->table("Parcels");
        expectRuns(*db, "visit of every third row" + how, [&] {
            std::vector<jet::RowId> third;
            for (std::size_t i = 0; i < ids.size(); i += 3) third.push_back(ids[i]);
            for (std::size_t i = 0; i < third.size(); ++i) {
                // The span starts with the row about to be opened and holds all that are still to
                // come. It gets one shorter each time, so the table sees from every row what
                // follows it.
                table->readAheadFor(std::span(third).subspan(i));
                // Every third id was kept, so the row at place i of the visit is row 3 * i of
                // those added.
                ASSERT_EQ(table->open(third[i]).value(0), jet::Value{std::get<std::u16string>(rows[3 * i][0])});
            }
        });
    }
}

// Changes the decoded header region of a copy (0x18..0x97, masked in the file).
void editHeader(const fs::path& file, const std::function<void(jet::PageBytes&)>& edit) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    jet::PageBytes page{};
    f.read(reinterpret_cast<char*>(page.data()), page.size());
    std::array<std::uint8_t, 4> maskKey{0xC7, 0xDA, 0x39, 0x6B};
    std::span<std::uint8_t> masked(page.data() + 0x18, 128);
    // RC4 undoes itself when applied again with the same key, so this call unmasks the region and
    // the one after `edit` masks it again. The span views the page itself, so `edit` sees and
    // changes the plain bytes, using offsets from the start of the page.
    jet::rc4Apply(maskKey, masked);
    edit(page);
    jet::rc4Apply(maskKey, masked);
    // The read left the position at the end of the page. The seek goes back to the start, and a
    // file stream also needs one between reading and writing.
    f.seekp(0);
    f.write(reinterpret_cast<const char*>(page.data()), page.size());
}

// An encoded copy: every page but the header RC4-encoded with a database key.
fs::path encodedCopy(const testsupport::TempDir& dir, const fs::path& from, std::uint32_t key) {
    fs::path to = dir.copy(from, "encoded.mdb");
    // The key lies in the masked region of the header, so it has to be written through editHeader.
    // It is stored low byte first: 0x5A17C3E9 becomes E9 C3 17 5A at 0x3E to 0x41.
    editHeader(to, [&](jet::PageBytes& page) {
        for (std::size_t i = 0; i < 4; ++i)
            page[0x3E + i] = static_cast<std::uint8_t>(key >> (8 * i));
    });
    std::fstream f(to, std::ios::in | std::ios::out | std::ios::binary);
    jet::PageBytes page{};
    std::uintmax_t pages = fs::file_size(to) / jet::kPageSize;
    // Starts at page 1, because the header must stay as it is: the key is read from there before
    // any other page can be decoded.
    for (std::uint32_t n = 1; n < pages; ++n) {
        f.seekg(static_cast<std::streamoff>(n) * 4096);
        f.read(reinterpret_cast<char*>(page.data()), page.size());
        std::array<std::uint8_t, 4> pageKey{};
        // Each page has its own key, the database key XORed with the page number, low byte first.
        // For 0x5A17C3E9, page 1 gets 0x5A17C3E8, so the bytes are E8 C3 17 5A.
        for (std::size_t i = 0; i < 4; ++i)
            pageKey[i] = static_cast<std::uint8_t>(((key ^ n) >> (8 * i)) & 0xFF);
        jet::rc4Apply(pageKey, page);
        f.seekp(static_cast<std::streamoff>(n) * 4096);
        f.write(reinterpret_cast<const char*>(page.data()), page.size());
    }
    return to;
}

TEST(Reader, PasswordIsUnmaskedWithTheCreationDate) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    fs::path file = dir.copy(parcelonFixture("Parcelon.mdb"));
    EXPECT_EQ(jet::Database::open(file)->header().password, u"");
    editHeader(file, [](jet::PageBytes& page) {
        double created;
        std::memcpy(&created, page.data() + 0x72, sizeof created);
        // The creation date is a number of days with the time as its fraction. The conversion
        // drops the fraction, so only the whole days make up the mask.
        auto mask = static_cast<std::uint32_t>(created);
        const std::u16string password = u"s3cr\u00e9t";
        // The field is 40 bytes, 20 UTF-16 units with the low byte first, and the four mask bytes
        // repeat over it. The password has 6 units, so bytes 0 to 11 carry it and the other 28 are
        // zeros, which are masked too. Byte 8, for example, is the low byte of unit 4, 0xE9, XORed
        // with mask byte 0.
        for (std::size_t b = 0; b < 40; ++b) {
            std::size_t unit = b / 2;
            std::uint8_t plain = unit < password.size() ? static_cast<std::uint8_t>(password[unit] >> (8 * (b % 2))) : std::uint8_t{0};
            page[0x42 + b] = static_cast<std::uint8_t>(plain ^ ((mask >> (8 * (b % 4))) & 0xFF));
        }
    });
    auto db = jet::Database::open(file);
    EXPECT_EQ(db->header().password, u"s3cr\u00e9t");
    // A password guards opening in Access; it does not encode the pages.
    EXPECT_EQ(db->tableNames().size(), 4u);
}

TEST(Reader, EncodedPagesReadAsPlainOnes) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    fs::path plain = parcelonFixture("Parcelon.mdb");
    fs::path encoded = encodedCopy(dir, plain, 0x5A17C3E9);
    auto a = jet::Database::open(plain);
    auto b = jet::Database::open(encoded);
    EXPECT_EQ(b->pager().encodingKey(), 0x5A17C3E9u);
    ASSERT_EQ(a->tableNames(true), b->tableNames(true));
    for (const auto& name : a->tableNames()) {
        auto ta = a->table(name);
        auto tb = b->table(name);
        auto sa = ta->scan();
        auto sb = tb->scan();
        jet::RowId ia, ib;
        std::size_t rows = 0;
        while (sa.next(ia)) {
            // The two scans go step by step: the encoded copy must have a row wherever the plain
            // file has one, under the same id. The check after the loop makes sure it has no more.
            ASSERT_TRUE(sb.next(ib));
            ASSERT_EQ(ia, ib);
            EXPECT_EQ(ta->read(ia), tb->read(ib));
            ++rows;
        }
        EXPECT_FALSE(sb.next(ib));
        // An empty table would make the comparison pass without comparing anything.
        EXPECT_GT(rows, 0u) << name;
    }
}

// Every table of every fixture reads in full, system tables included.
TEST(Reader, EveryFixtureReadsInFull) {
    std::size_t values = 0;
    for (const auto& file : testsupport::jet4Fixtures()) {
        SCOPED_TRACE(file.string());
        testsupport::ReadSummary s;
        ASSERT_NO_THROW(s = testsupport::readEverything(file));
        EXPECT_GT(s.tables, 0u);
        values += s.values;
    }
    // The lower bound holds only with the shared fixtures. Without them the list of files may be
    // short or empty, and the sum with it.
    if (testsupport::haveShared()) {
        EXPECT_GT(values, 30000u);
    }
}

}  // namespace
