#include "jet/format/page_allocator.h"

#include <algorithm>
#include <string>

#include "jet/error.h"
#include "jet/format/data_page_writer.h"
#include "jet/format/write_bytes.h"
#include "jet/pager/pager.h"
#include "jet/pager/write_batch.h"

namespace jet {

namespace {

constexpr std::uint32_t kGlobalMapPage = 1;

std::string fileText(WriteBatch& batch) { return "'" + batch.pager().path().string() + "'"; }

}  // namespace

std::uint32_t PageAllocator::allocate() {
    auto map = batch_.read(kGlobalMapPage);
    if (map[0] != 0x01 || rowEntries(map) < 1)
        throw Error(ErrorKind::Damaged, "The database " + fileText(batch_) + " is damaged: page 1 holds no page map.");
    RowExtent e = rowExtent(map, 0);
    if (e.end - e.start < 5 || map[e.start] != 0x00)
        throw Error(ErrorKind::Unsupported, "The database " + fileText(batch_) +
                                                " keeps its page map in a form this engine does not extend.");
    std::uint32_t pageNo = batch_.pageCount();
    std::uint32_t first = wr::get32(map, e.start + 1);
    std::size_t window = (e.end - e.start - 5) * 8;
    if (pageNo < first)
        throw Error(ErrorKind::Damaged, "The database " + fileText(batch_) + " is damaged: its page map starts at page " +
                                            std::to_string(first) + ".");
    if (pageNo - first >= window) {
        widenGlobalMap(pageNo);
    } else {
        std::size_t k = pageNo - first;
        std::uint8_t byte = map[e.start + 5 + k / 8];
        if (!((byte >> (k % 8)) & 1u))
            throw Error(ErrorKind::Damaged, "The database " + fileText(batch_) + " is damaged: its page map calls page " +
                                                std::to_string(pageNo) + ", past the end of the file, in use.");
        auto edit = batch_.edit(kGlobalMapPage, WritePhase::Unreferenced);
        edit[e.start + 5 + k / 8] = static_cast<std::uint8_t>(byte & ~(1u << (k % 8)));
    }
    std::uint32_t got = batch_.append();
    if (got != pageNo)
        throw Error(ErrorKind::Usage, "Pages were appended to " + fileText(batch_) + " behind the allocator's back.");
    return got;
}

// Access widens the inline map as the file grows: bitmap bytes = the larger
// of 64 and the page count / 8 rounded up to a multiple of 4. Page 1 is
// rebuilt with the longer row 0 at its end and row 1 (kept byte for byte)
// below it; every page past the end of the file is marked free.
void PageAllocator::widenGlobalMap(std::uint32_t pageNo) {
    auto old = batch_.read(kGlobalMapPage);
    std::size_t entries = rowEntries(old);
    if (entries > 2)
        throw Error(ErrorKind::Unsupported, "The database " + fileText(batch_) +
                                                " keeps more than two rows on its page-map page.");
    RowExtent e0 = rowExtent(old, 0);
    if (wr::get32(old, e0.start + 1) != 0)
        throw Error(ErrorKind::Unsupported, "The database " + fileText(batch_) +
                                                " has a page map that does not start at page 0.");
    Bytes row1;
    std::uint16_t flags1 = 0;
    if (entries == 2) {
        RowExtent e1 = rowExtent(old, 1);
        row1.assign(old.begin() + static_cast<std::ptrdiff_t>(e1.start), old.begin() + static_cast<std::ptrdiff_t>(e1.end));
        flags1 = e1.flags;
    }
    std::size_t oldBits = (e0.end - e0.start - 5) * 8;
    std::size_t bytes = std::max<std::size_t>(64, ((pageNo + 1 + 7) / 8 + 3) / 4 * 4);
    Bytes row0(5 + bytes, 0);
    std::copy(old.begin() + static_cast<std::ptrdiff_t>(e0.start),
              old.begin() + static_cast<std::ptrdiff_t>(e0.end), row0.begin());
    // Pages between the old window and the new page are in the file and
    // were never called free; only those past the new page are.
    for (std::size_t k = std::max<std::size_t>(oldBits, pageNo + 1); k < bytes * 8; ++k)
        row0[5 + k / 8] = static_cast<std::uint8_t>(row0[5 + k / 8] | (1u << (k % 8)));
    if (row0.size() + row1.size() + 14 + 4 > kPageSize)
        throw Error(ErrorKind::Unsupported, "The database " + fileText(batch_) +
                                                " has grown beyond what its inline page map can describe.");
    auto edit = batch_.edit(kGlobalMapPage, WritePhase::Unreferenced);
    PageBytes header{};
    std::copy(edit.begin(), edit.begin() + 12, header.begin());
    initDataPage(edit, wr::get32(header, 4));
    std::copy(header.begin() + 8, header.begin() + 12, edit.begin() + 8);
    appendRow(edit, row0);
    if (entries == 2)
        appendRow(edit, row1, flags1);
}

}  // namespace jet
