// Byte flips at every structural offset the reader relies on, in fixtures
// that cover each structure (catalog, multi-page definitions, both map forms,
// moved rows, long-value chains, a two-level index): the reader either reads
// the file or reports damage naming it; it never crashes, hangs or throws
// anything but jet::Error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <set>
#include <unistd.h>

#include "jet/base/error.h"
#include "jet/format/text.h"
#include "tests/support/file_surgeon.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/read_all.h"

namespace fs = std::filesystem;
using testsupport::FileSurgeon;

namespace {

using Offsets = std::set<std::size_t>;  // absolute file offsets

// The end is left out, and the range is cut at the page end so callers need not check: page 2 from
// 4090 to 4100 gives file offsets 12282 to 12287. The page is widened before multiplying, so a
// high page number cannot overflow 32 bits. Being a set, out keeps one copy of an offset that
// several structures share.
void addRange(Offsets& out, std::uint32_t page, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to && i < 4096; ++i)
        out.insert(static_cast<std::size_t>(page) * 4096 + i);
}

// Here from and to count within the definition, which may run over several pages. Each byte is
// therefore placed on its page separately; adding to a single start would go wrong where the
// definition crosses to its next page.
void addTdefRange(FileSurgeon& s, const jet::TableDef& def, Offsets& out, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        auto [page, off] = s.tdefByte(def, i);
        out.insert(static_cast<std::size_t>(page) * 4096 + off);
    }
}

// A usage-map row: its type, start page or slots, and the first bitmap bytes.
void addMapRow(FileSurgeon& s, jet::RowId ref, Offsets& out) {
    // Page 0 holds the file header and cannot hold a map row, and a page past the end of the file
    // has no slot to look up.
    if (ref.page == 0 || ref.page >= s.pageCount())
        return;
    auto slot = s.slot(ref.page, ref.row);
    // A row shorter than 13 bytes is taken whole, without running into its neighbour.
    addRange(out, ref.page, slot.start, std::min(slot.end, slot.start + 13));
}

// The page header and offset table of a data page, and each row's column
// count and trailer.
void addDataPage(FileSurgeon& s, std::uint32_t page, Offsets& out) {
    // The row count stands at byte 12 and the offset table follows at 14, two bytes a row: three
    // rows give bytes 0 to 19.
    std::uint16_t rows = s.get16(page, 12);
    addRange(out, page, 0, 14 + 2u * rows);
    for (std::uint16_t r = 0; r < rows; ++r) {
        auto slot = s.slot(page, r);
        // Slots flagged 0x8000 and slots without bytes offer no row content to flip; their entries
        // in the offset table are already included above.
        if (slot.flags & 0x8000 || slot.end <= slot.start)
            continue;
        addRange(out, page, slot.start, slot.start + 4);
        // The check keeps the unsigned subtraction from wrapping when a row ends within the first
        // 12 bytes. In a short row this range may overlap the one before, which the set absorbs.
        addRange(out, page, slot.end >= 12 ? slot.end - 12 : 0, slot.end);
    }
}

void addIndexPage(std::uint32_t page, Offsets& out) {
    addRange(out, page, 0, 40);
    addRange(out, page, 0x1E0, 0x1E0 + 24);
}

// Collects the offsets from the undamaged file. A first pass over the tables takes definitions,
// maps, data pages and indexes; a second follows the long values.
Offsets structuralOffsets(FileSurgeon& s) {
    Offsets out;
    addRange(out, 1, 0, 40);  // the global map
    // The catalog is named by hand, so it is covered whether or not tableNames lists it.
    std::vector<std::string> tables = {"MSysObjects"};
    auto& catalog = s.table("MSysObjects");
    (void)catalog;
    for (const auto& name : jet::Database::open(s.original())->tableNames())
        tables.push_back(name);
    for (const auto& name : tables) {
        const jet::TableDef& def = s.table(name).def();
        auto layout = s.layout(def);
        addTdefRange(s, def, out, 0, layout.columnsAt);
        for (std::size_t i = 0; i < def.columns.size(); ++i) {
            // Each column has a record of 25 bytes, so column 2 begins 50 bytes after columnsAt.
            // Only the chosen bytes of the record are taken.
            std::size_t b = layout.columnsAt + 25 * i;
            for (std::size_t k : {0u, 5u, 6u, 7u, 8u, 15u, 21u, 22u, 23u, 24u})
                addTdefRange(s, def, out, b + k, b + k + 1);
        }
        addTdefRange(s, def, out, layout.namesAt, layout.namesAt + 2);
        // One range runs from the real indexes to the end of the logical ones, 28 bytes each, and
        // so takes in whatever lies between.
        addTdefRange(s, def, out, layout.realAt, layout.logicalAt + 28 * def.logicalIndexes.size());
        addTdefRange(s, def, out, layout.longMapsAt, layout.longMapsAt + 10 * def.longValueMaps.size() + 2);
        // The start of a continuation page exists only when the definition spans more than one
        // page.
        if (def.tdefPages.size() > 1)
            addRange(out, def.tdefPages[1], 0, 16);
        addMapRow(s, def.ownedPages, out);
        addMapRow(s, def.freePages, out);
        // Many rows share a page, so the set reduces them to distinct pages in ascending order;
        // the first two stand for the table.
        std::set<std::uint32_t> pages;
        for (jet::RowId id : s.rows(name))
            pages.insert(id.page);
        std::size_t taken = 0;
        for (std::uint32_t p : pages)
            if (taken++ < 2)
                addDataPage(s, p, out);
        for (const auto& ri : def.realIndexes) {
            addMapRow(s, ri.usageMap, out);
            addIndexPage(ri.rootPage, out);
            // For a root page of type 0x03, the page number at byte 20 is followed too, so a tree
            // of more than one level has a second page covered.
            if (s.at(ri.rootPage, 0) == 0x03)
                addIndexPage(s.get32(ri.rootPage, 20), out);
        }
        for (const auto& lv : def.longValueMaps)
            addMapRow(s, lv.ownedPages, out);
    }
    // The long-value pages the first rows point to.
    for (const auto& name : tables) {
        const jet::TableDef& def = s.table(name).def();
        for (jet::RowId id : s.rows(name)) {
            for (const auto& c : def.columns) {
                if (!c.isLongValue())
                    continue;
                auto f = s.field(name, id, c.name);
                // A null or a field too short for a 12-byte long-value reference has nothing to
                // follow.
                if (!f || f->length < 12)
                    continue;
                addRange(out, f->page, f->offset, f->offset + 12);
                // The low byte is shifted out to leave the page number: 0x00001203 gives page
                // 0x12.
                std::uint32_t lval = s.get32(f->page, f->offset + 4) >> 8;
                if (lval > 0 && lval < s.pageCount() && !(s.at(f->page, f->offset + 3) & 0x80))
                    addDataPage(s, lval, out);
            }
            // The first row of each table is enough; further rows would mostly add more of the
            // same structure.
            break;
        }
    }
    return out;
}

// pwrite takes its own offset, so no seek is needed between flips. A failed ASSERT leaves this
// helper but not the test that called it.
void writeByte(int fd, std::size_t offset, std::uint8_t b) {
    ASSERT_EQ(::pwrite(fd, &b, 1, static_cast<off_t>(offset)), 1);
}

class Flips : public ::testing::TestWithParam<const char*> {};

TEST_P(Flips, NeverCrashOnlyReportDamage) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    fs::path original = testsupport::sharedDir() / "fixtures" / GetParam();
    // The surgeon keeps the original bytes, which serve both to find the offsets and to undo each
    // flip; the damage goes into the copy.
    FileSurgeon surgeon(original);
    Offsets offsets = structuralOffsets(surgeon);
    fs::path copy = dir.copy(original, "flipped.mdb");
    int fd = ::open(copy.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    auto& bytes = surgeon.bytes();
    // An even sample of at most kMaxFlips offsets keeps the run short; three
    // masks in turn: the low bit, the high bit, every bit.
    constexpr std::size_t kMaxFlips = 700;
    // Rounded up, so the limit holds: 1500 offsets give a stride of 3 and 500 flips, while up to
    // 700 give a stride of 1. With no offsets the stride is 0, but then the loop that divides by
    // it does not run.
    std::size_t stride = (offsets.size() + kMaxFlips - 1) / kMaxFlips;
    const std::uint8_t masks[] = {0x01, 0x80, 0xFF};
    std::size_t n = 0, clean = 0, reported = 0;
    for (std::size_t offset : offsets) {
        if (n++ % stride != 0)
            continue;
        // n has already been raised past the chosen offset. With a stride of 3 it is 1, 4, 7 here,
        // which divides to 0, 1, 2 and so takes the masks in turn.
        std::uint8_t mask = masks[(n / stride) % 3];
        // No mask is zero, so the exclusive or changes the byte every time.
        writeByte(fd, offset, static_cast<std::uint8_t>(bytes[offset] ^ mask));
        try {
            testsupport::readEverything(copy);
            // Reading without complaint is allowed, since not every flipped bit makes a file
            // invalid.
            ++clean;
        } catch (const jet::Error& e) {
            ++reported;
            std::string m = e.what();
            EXPECT_NE(m.find(copy.string()), std::string::npos) << "offset " << offset << ": " << m;
            EXPECT_TRUE(e.kind() == jet::ErrorKind::Damaged || e.kind() == jet::ErrorKind::Unsupported ||
                        e.kind() == jet::ErrorKind::NotFound)
                << "offset " << offset << ": " << m;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "offset " << offset << " mask " << int(mask) << ": not a jet::Error: " << e.what();
        }
        // The byte is put back before the next flip, so each read meets one damaged byte and a
        // report can be traced to its offset.
        writeByte(fd, offset, bytes[offset]);
    }
    ::close(fd);
    // If nothing was reported, the flips missed every check in the reader and the test would prove
    // nothing.
    EXPECT_GT(reported, 0u);
    std::cout << GetParam() << ": " << clean + reported << " flips of " << offsets.size() << " offsets, " << clean
              << " read, " << reported << " reported\n";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Flips,
                         ::testing::Values("parcelon/Parcelon.mdb", "parcelon/Parcelon-installed.mdb",
                                           "access/testV2000.mdb", "access/compIndexTestV2000.mdb",
                                           "access/test2V2000.mdb", "access/testV2003.mdb"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                             // googletest allows letters, digits and underscores in these names,
                             // so the path cannot be used as it is.
                             return testsupport::testNameOf(i.param);
                         });

}  // namespace
