/*
 * Reads the global map straight from the file's 4096-byte pages and holds it against the pages
 * that the engine's own structures reach. The constructor copies the map's row out of page 1.
 * isFree answers from that row or, in the reference form, from bitmap pages fetched through a page
 * cache. The check first gathers the page numbers in use from an open database, then asks isFree
 * about each of them.
 */
#include "tests/support/global_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "jet/format/usage_map.h"
#include "jet/table/database.h"
#include "jet/table/table.h"

namespace testsupport {

namespace {

// The top byte is cast before its shift: as an int, a byte of 0x80 or more would be shifted into
// the sign bit.
std::uint32_t le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<std::uint32_t>(p[3]) << 24;
}

// The lowest bit of a byte comes first, so k = 10 is bit 2 of byte 1.
bool bit(const std::uint8_t* bits, std::uint32_t k) { return (bits[k / 8] >> (k % 8)) & 1u; }

}  // namespace

GlobalMapView::GlobalMapView(const std::filesystem::path& file) : in_(file, std::ios::binary) {
    pageCount_ = static_cast<std::uint32_t>(std::filesystem::file_size(file) / 4096);
    const auto& p1 = page(1);
    // The mask drops the three high bits, which are no part of the offset. Row 0 runs to the end
    // of the page, so its start is enough to cut it out.
    std::size_t start = (p1[14] | p1[15] << 8) & 0x1FFF;
    row_.assign(p1.begin() + static_cast<std::ptrdiff_t>(start), p1.end());
}

// n must be below pageCount_, since a read past the end would leave the stream failed for later
// pages too. The references stay valid while further pages are loaded, because a std::map does not
// move its elements.
const std::vector<std::uint8_t>& GlobalMapView::page(std::uint32_t n) {
    auto it = pages_.find(n);
    if (it != pages_.end())
        return it->second;
    std::vector<std::uint8_t> bytes(4096);
    in_.seekg(static_cast<std::streamoff>(n) * 4096);
    in_.read(reinterpret_cast<char*>(bytes.data()), 4096);
    return pages_.emplace(n, std::move(bytes)).first->second;
}

std::uint32_t GlobalMapView::slot(std::size_t i) const {
    // Slots follow the type byte: slot 2 is bytes 9 to 12 and needs a row of at least 13. Beyond
    // the row the answer is 0, as for an empty slot.
    return 1 + 4 * i + 4 <= row_.size() ? le32(row_.data() + 1 + 4 * i) : 0;
}

bool GlobalMapView::isFree(std::uint32_t p) {
    if (type() == 0) {
        std::uint32_t first = le32(row_.data() + 1);
        // The bits start after the type byte and the first page number, so a 69-byte row covers 64
        // * 8 = 512 pages. Testing p >= first beforehand keeps the unsigned difference from
        // wrapping.
        if (p >= first && p - first < (row_.size() - 5) * 8)
            return bit(row_.data() + 5, p - first);
        return p >= pageCount_;
    }
    std::uint32_t mapPage = slot(p / jet::kPagesPerBitmapPage);
    if (mapPage == 0)
        return p >= pageCount_;
    // The range is tested first, so that page() is not asked for a page outside the file.
    if (mapPage >= pageCount_ || page(mapPage)[0] != 0x05)
        throw std::runtime_error("the global map's slot " + std::to_string(p / jet::kPagesPerBitmapPage) + " names page " +
                                 std::to_string(mapPage) + ", no bitmap page");
    return bit(page(mapPage).data() + 4, p % jet::kPagesPerBitmapPage);
}

void expectNoPageInUseCalledFree(const std::filesystem::path& file) {
    GlobalMapView global(file);
    std::vector<std::uint32_t> inUse = {0, 1};
    // The slots looked at are those whose range begins inside the file; the 64-bit product cannot
    // wrap for a large s.
    if (global.type() == 1)
        for (std::uint32_t s = 0; s * std::uint64_t{jet::kPagesPerBitmapPage} < global.pageCount(); ++s)
            if (global.slot(s) != 0)
                inUse.push_back(global.slot(s));
    auto db = jet::Database::open(file);
    for (const auto& name : db->tableNames(true)) {
        auto table = db->table(name);
        const jet::TableDef& def = table->def();
        inUse.insert(inUse.end(), def.tdefPages.begin(), def.tdefPages.end());
        std::vector<jet::RowId> maps = {def.ownedPages, def.freePages};
        for (const auto& ri : def.realIndexes)
            maps.push_back(ri.usageMap);
        // Access 2003 files carry entries for column numbers no column has; the engine never uses them.
        for (const auto& lv : def.longValueMaps)
            if (std::any_of(def.columns.begin(), def.columns.end(), [&](const jet::ColumnDef& c) { return c.number == lv.columnNumber; }))
                maps.insert(maps.end(), {lv.ownedPages, lv.freePages});
        for (jet::RowId ref : maps) {
            // Page 0 holds the file header and no map row, so a reference to it means there is no
            // map to load.
            if (ref.page == 0)
                continue;
            inUse.push_back(ref.page);
            auto map = jet::UsageMap::load(db->pager(), ref, db->where(), "a map of table '" + name + "'");
            // next() is given the first page to consider, hence *p + 1; passing *p again would
            // find the same page for ever.
            for (auto p = map.next(db->pager(), 0); p; p = map.next(db->pager(), *p + 1))
                inUse.push_back(*p);
        }
    }
    // A slot that names no bitmap page makes isFree throw; this turns it into one test failure,
    // and the remaining pages go unchecked.
    try {
        for (std::uint32_t p : inUse)
            EXPECT_FALSE(global.isFree(p)) << "page " << p << " of " << file << " is in use";
    } catch (const std::runtime_error& e) {
        ADD_FAILURE() << file << ": " << e.what();
    }
}

}  // namespace testsupport
