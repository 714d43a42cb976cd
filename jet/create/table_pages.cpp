/*
 * Gives a laid-out table its pages and puts their contents into the write batch. Page numbers are
 * allocated first, then the usage maps and empty index roots are written, and the definition goes
 * last because it records all those numbers and map rows.
 */
#include "jet/create/table_pages.h"

#include <algorithm>

#include "jet/base/bytes.h"
#include "jet/create/table_layout.h"
#include "jet/format/data_page_writer.h"
#include "jet/format/page_allocator.h"
#include "jet/index/index_page.h"
#include "jet/pager/write_batch.h"

namespace jet::create {

namespace {

// 1 type byte, 4 start-page bytes and a 64-byte bitmap: 512 pages.
constexpr std::size_t kMapRowLength = 69;

Bytes inlineMap(std::optional<std::uint32_t> listed) {
    Bytes row(kMapRowLength, 0);
    if (listed) {
        // The start is rounded down to a multiple of 8. Page 29 gives start 24 and k 5, so byte 5
        // of the row becomes 0x20. Without a listed page the row stays all zero.
        std::uint32_t start = *listed / 8 * 8;
        wr::put32(row, 1, start);
        std::uint32_t k = *listed - start;
        row[5 + k / 8] = static_cast<std::uint8_t>(1u << (k % 8));
    }
    return row;
}

}  // namespace

TableDef writeTablePages(WriteBatch& batch, PageAllocator& allocator, TableDef def) {
    // Page references are still blank, but they have fixed widths, so this size equals that of the
    // final encoding below.
    std::size_t tdefCount = tdefPagesNeeded(encodeTableDef(def).size());
    def.tdefPages.clear();
    for (std::size_t i = 0; i < tdefCount; ++i)
        def.tdefPages.push_back(allocator.allocate());
    def.tdefPage = def.tdefPages.front();
    std::uint32_t mapPage = allocator.allocate();
    for (RealIndexDef& r : def.realIndexes)
        r.rootPage = allocator.allocate();

    auto map = batch.edit(mapPage, WritePhase::Unreferenced);
    initDataPage(map, 0);
    def.ownedPages = {mapPage, appendRow(map, inlineMap(std::nullopt))};
    def.freePages = {mapPage, appendRow(map, inlineMap(std::nullopt))};
    for (RealIndexDef& r : def.realIndexes)
        r.usageMap = {mapPage, appendRow(map, inlineMap(r.rootPage))};
    for (LongValueMaps& m : def.longValueMaps) {
        m.ownedPages = {mapPage, appendRow(map, inlineMap(std::nullopt))};
        m.freePages = {mapPage, appendRow(map, inlineMap(std::nullopt))};
    }

    // Each root names the definition's first page as its owner, so tdefPage must be set by now.
    for (const RealIndexDef& r : def.realIndexes) {
        index::IndexPage root;
        root.number = r.rootPage;
        root.leaf = true;
        root.owner = def.tdefPage;
        Bytes image = index::encodeIndexPage(root, true);
        auto page = batch.edit(r.rootPage, WritePhase::Unreferenced);
        std::copy(image.begin(), image.end(), page.begin());
    }

    std::vector<PageBytes> images = tdefPageImages(encodeTableDef(def), def.tdefPages);
    for (std::size_t i = 0; i < images.size(); ++i) {
        auto page = batch.edit(def.tdefPages[i], WritePhase::Unreferenced);
        std::copy(images[i].begin(), images[i].end(), page.begin());
    }
    return def;
}

}  // namespace jet::create
