#include "jet/format/page_allocator.h"

#include <algorithm>
#include <string>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/format/data_page_writer.h"
#include "jet/format/usage_map_writer.h"
#include "jet/layout/data_page.h"
#include "jet/layout/usage_map.h"
#include "jet/pager/pager.h"
#include "jet/pager/write_batch.h"

namespace jet {

namespace {

namespace data_page = layout::data_page;
namespace usage_map = layout::usage_map;

ErrorContext fileOf(WriteBatch& batch) { return ErrorContext{}.withFile(batch.pager().pathText()); }

}  // namespace

std::uint32_t PageAllocator::allocate() {
    auto page1 = batch_.read(kGlobalMapPage);
    if (page1[layout::page::kType] != layout::page::kDataPage || rowEntries(page1) < 1)
        fileOf(batch_).damaged("page 1 holds no page map");
    UsageMapWriter map(batch_, {kGlobalMapPage, 0}, {}, "the global page map", UsageMapWriter::Lists::FreePages);
    // The map's own bitmap pages come from the end of the file too; the map
    // calls them in use when it makes them.
    auto endPage = [this] { return batch_.append(); };
    for (;;) {
        std::uint32_t pageNo = batch_.pageCount();
        if (pageNo >= kMaxPages)
            fileOf(batch_).fail(ErrorKind::Unsupported, "it has reached 2 GB, the most a Jet 4 database can hold");
        widenInlineMap(pageNo);
        if (!map.contains(pageNo))
            fileOf(batch_).damaged("its page map calls page " + std::to_string(pageNo) +
                                   ", past the end of the file, in use");
        map.remove(pageNo, endPage);
        if (batch_.pageCount() == pageNo)
            return batch_.append();
        // The map made a bitmap page there: the next page is ours.
    }
}

// Access widens the inline map as the file grows: bitmap bytes = the larger
// of 64 and the page count / 8 rounded up to a multiple of 4. Page 1 is
// rebuilt with the longer row 0 at its end and row 1 (kept byte for byte)
// below it; every page from `pageNo` on is marked free. A map that is not of
// that shape, or would no longer fit on page 1, is left for the map writer to
// turn into a reference map.
void PageAllocator::widenInlineMap(std::uint32_t pageNo) {
    auto old = batch_.read(kGlobalMapPage);
    std::size_t entries = rowEntries(old);
    RowExtent e0 = rowExtent(old, 0);
    if (e0.end - e0.start < usage_map::kInlineBitmap || old[e0.start + usage_map::kType] != usage_map::kInline ||
        wr::get32(old, e0.start + usage_map::kStartPage) != 0 || entries > 2)
        return;
    std::size_t oldBits = (e0.end - e0.start - usage_map::kInlineBitmap) * 8;
    if (pageNo < oldBits)
        return;
    Bytes row1;
    std::uint16_t flags1 = 0;
    if (entries == 2) {
        RowExtent e1 = rowExtent(old, 1);
        row1.assign(old.begin() + static_cast<std::ptrdiff_t>(e1.start), old.begin() + static_cast<std::ptrdiff_t>(e1.end));
        flags1 = e1.flags;
    }
    std::size_t bytes = std::max<std::size_t>(64, ((pageNo + 1 + 7) / 8 + 3) / 4 * 4);
    Bytes row0(usage_map::kInlineBitmap + bytes, 0);
    if (data_page::entryAt(2) + row0.size() + row1.size() > kPageSize)
        return;
    std::copy(old.begin() + static_cast<std::ptrdiff_t>(e0.start),
              old.begin() + static_cast<std::ptrdiff_t>(e0.end), row0.begin());
    // Pages between the old window and the end of the file are in the file
    // and were never called free; only those from the end on are.
    for (std::size_t k = std::max<std::size_t>(oldBits, pageNo); k < bytes * 8; ++k)
        row0[usage_map::kInlineBitmap + k / 8] = static_cast<std::uint8_t>(row0[usage_map::kInlineBitmap + k / 8] | (1u << (k % 8)));
    auto edit = batch_.edit(kGlobalMapPage, WritePhase::Unreferenced);
    PageBytes header{};
    std::copy(edit.begin(), edit.begin() + data_page::kRowCount, header.begin());
    initDataPage(edit, wr::get32(header, data_page::kOwner));
    std::copy(header.begin() + data_page::kUnknown8, header.begin() + data_page::kRowCount,
              edit.begin() + data_page::kUnknown8);
    appendRow(edit, row0);
    if (entries == 2)
        appendRow(edit, row1, flags1);
}

}  // namespace jet
