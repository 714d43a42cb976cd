#include "jet/format/data_page_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/pager/page.h"

namespace jet {

namespace {

using namespace layout::data_page;
constexpr std::uint32_t kRowFlags = kRowDeleted | kRowPointer;

[[noreturn]] void badPage(const std::string& what) {
    ErrorContext{}.damaged("a data page: " + what);
}

// Looks at every entry, deleted and pointer rows included, since their bytes still take room. With
// no rows it gives the page size, so the first row ends at the page's end.
std::size_t lowestStart(std::span<const std::uint8_t> page) {
    std::size_t n = rowEntries(page);
    std::size_t low = kPageSize;
    for (std::size_t i = 0; i < n; ++i)
        low = std::min<std::size_t>(low, wr::get16(page, entryAt(i)) & kRowOffsetMask);
    return low;
}

// The first row of the offset table that starts above the row before it or
// inside the table (each row ends where the one before it starts), if any.
std::optional<std::size_t> misplacedRow(std::span<const std::uint8_t> page) {
    // Starts of 4000 and 4050 return row 1, which would end at 4000, before it starts. Equal
    // starts pass, as they mean an empty row.
    const std::size_t n = rowEntries(page);
    std::size_t previous = kPageSize;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t start = wr::get16(page, entryAt(k)) & kRowOffsetMask;
        if (start > previous || start < entryAt(n))
            return k;
        previous = start;
    }
    return std::nullopt;
}

// The free bytes of a page whose rows are in order (misplacedRow found
// none): the lowest row is the last one.
std::size_t orderedFreeBytes(std::span<const std::uint8_t> page) {
    const std::size_t n = rowEntries(page);
    const std::size_t low = n == 0 ? kPageSize : wr::get16(page, entryAt(n - 1)) & kRowOffsetMask;
    return low - entryAt(n);
}

// The rows of the page in order, so that a row can change its length where it is.
void requireOrderedRows(std::span<const std::uint8_t> page) {
    if (auto k = misplacedRow(page))
        badPage("row " + std::to_string(*k) + " starts above the row before it, so it would end before it starts");
}

// Recomputed from the offset table, so call it only after the row count and entries are up to
// date.
void storeFree(std::span<std::uint8_t> page) { wr::put16(page, layout::page::kFreeSpace, static_cast<std::uint32_t>(freeBytes(page))); }

}  // namespace

void initDataPage(std::span<std::uint8_t> page, std::uint32_t owner) {
    // Clearing the page also sets the row count to 0, which storeFree reads below.
    std::fill(page.begin(), page.end(), std::uint8_t{0});
    page[layout::page::kType] = layout::page::kDataPage;
    page[layout::page::kMark] = layout::page::kMarkValue;
    wr::put32(page, kOwner, owner);
    storeFree(page);
}

std::size_t rowEntries(std::span<const std::uint8_t> page) { return wr::get16(page, kRowCount); }

std::size_t freeBytes(std::span<const std::uint8_t> page) {
    std::size_t table = entryAt(rowEntries(page));
    std::size_t low = lowestStart(page);
    // Keeps the unsigned subtraction below from wrapping to a huge free space.
    if (low < table)
        badPage("its rows overlap its offset table");
    return low - table;
}

bool canTake(std::span<const std::uint8_t> page, std::size_t length) {
    // A new row also costs an offset entry, so 100 bytes need 102. The cap on rows matters as
    // well, because appendRow returns the row number in one byte.
    return rowEntries(page) < kMaxRowsPerPage && length + kOffsetEntry <= freeBytes(page);
}

RowExtent rowExtent(std::span<const std::uint8_t> page, std::size_t row) {
    std::size_t n = rowEntries(page);
    if (row >= n || entryAt(n) > kPageSize)
        badPage("row " + std::to_string(row) + " is not in its offset table");
    std::uint32_t entry = wr::get16(page, entryAt(row));
    RowExtent e;
    e.start = entry & kRowOffsetMask;
    e.flags = static_cast<std::uint16_t>(entry & kRowFlags);
    e.end = kPageSize;
    // Row i ends where row i-1 starts.
    if (row > 0)
        e.end = wr::get16(page, entryAt(row - 1)) & kRowOffsetMask;
    if (e.start > e.end || e.end > kPageSize || e.start < entryAt(n))
        badPage("row " + std::to_string(row) + " lies outside its page");
    return e;
}

void checkDataPage(std::span<const std::uint8_t> page, std::uint32_t pageNo, std::uint32_t owner,
                   std::string_view role) {
    // The role is a string only on damage: an update checks a page per row.
    auto damaged = [&](const std::string& what) {
        ErrorContext{}.withPage(pageNo).damaged("the page (" + std::string(role) + ") " + what);
    };
    if (page[layout::page::kType] != layout::page::kDataPage)
        damaged("is not a data page (its type is " + std::to_string(page[layout::page::kType]) + ")");
    if (wr::get32(page, kOwner) != owner)
        damaged("belongs to another object (page " + std::to_string(wr::get32(page, kOwner)) + ")");
    const std::size_t n = rowEntries(page);
    if (entryAt(n) > kPageSize)
        damaged("has an offset table of " + std::to_string(n) + " rows, which overruns the page");
    if (auto k = misplacedRow(page))
        damaged("has row " + std::to_string(*k) + " outside its bounds");
}

std::uint8_t appendRow(std::span<std::uint8_t> page, std::span<const std::uint8_t> bytes, std::uint16_t flags) {
    if (!canTake(page, bytes.size()))
        badPage("a row of " + std::to_string(bytes.size()) + " bytes was placed where it does not fit");
    std::size_t n = rowEntries(page);
    // Two 69-byte rows on an empty page start at 4027 and 3958 and are numbered 0 and 1.
    std::size_t start = lowestStart(page) - bytes.size();
    std::memcpy(page.data() + start, bytes.data(), bytes.size());
    wr::put16(page, entryAt(n), static_cast<std::uint32_t>(start) | flags);
    wr::put16(page, kRowCount, static_cast<std::uint32_t>(n + 1));
    storeFree(page);
    return static_cast<std::uint8_t>(n);
}

// The length must stay the same, so no other row moves and the free space is unchanged. The flags
// replace the old ones.
void rewriteRow(std::span<std::uint8_t> page, std::size_t row, std::span<const std::uint8_t> bytes,
                std::uint16_t flags) {
    RowExtent e = rowExtent(page, row);
    if (e.end - e.start != bytes.size())
        badPage("a rewritten row would change its extent");
    std::memcpy(page.data() + e.start, bytes.data(), bytes.size());
    setRowFlags(page, row, flags);
}

// Replaces both flag bits rather than adding to them; passing 0 clears them.
void setRowFlags(std::span<std::uint8_t> page, std::size_t row, std::uint16_t flags) {
    RowExtent e = rowExtent(page, row);
    wr::put16(page, entryAt(row), static_cast<std::uint32_t>(e.start) | flags);
}

bool canResize(std::span<const std::uint8_t> page, std::size_t row, std::size_t length) {
    const RowExtent e = rowExtent(page, row);
    // Each row lies below the one before it (a row ends where the one before
    // it starts), so the bytes between the lowest row and this one are the
    // rows after it, and only they move.
    requireOrderedRows(page);
    return length <= e.end - e.start || length - (e.end - e.start) <= orderedFreeBytes(page);
}

void resizeRow(std::span<std::uint8_t> page, std::size_t row, std::span<const std::uint8_t> bytes,
               std::uint16_t flags) {
    const RowExtent e = rowExtent(page, row);
    requireOrderedRows(page);
    const std::size_t n = rowEntries(page);
    const std::size_t free = orderedFreeBytes(page);
    if (bytes.size() > e.end - e.start && bytes.size() - (e.end - e.start) > free)
        badPage("a row of " + std::to_string(bytes.size()) + " bytes was resized where it does not fit");
    // The row keeps its end; its start and everything below it move by the
    // difference (down when it grows, up when it shrinks), and stay in order.
    const std::size_t start = e.end - bytes.size();
    const std::size_t low = entryAt(n) + free;
    std::memmove(page.data() + low + start - e.start, page.data() + low, e.start - low);
    for (std::size_t k = row + 1; k < n; ++k) {
        const std::uint32_t entry = wr::get16(page, entryAt(k));
        const auto moved = static_cast<std::uint32_t>((entry & kRowOffsetMask) + start - e.start);
        wr::put16(page, entryAt(k), moved | (entry & kRowFlags));
    }
    std::memcpy(page.data() + start, bytes.data(), bytes.size());
    wr::put16(page, entryAt(row), static_cast<std::uint32_t>(start) | flags);
    wr::put16(page, layout::page::kFreeSpace, static_cast<std::uint32_t>(free + start - e.start));
}

}  // namespace jet
