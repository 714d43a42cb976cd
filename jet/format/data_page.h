// Data pages (type 0x01): the row offset table and the rows it locates. The
// same layout holds table rows, long-value rows and usage-map rows.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "jet/format/schema.h"
#include "jet/base/error.h"
#include "jet/layout/data_page.h"
#include "jet/pager/page.h"

namespace jet {

class Pager;

struct RowSlot {
    std::uint16_t start = 0;
    std::uint16_t end = 0;
    std::uint16_t flags = 0;  // kRowDeleted not a row of its own, kRowPointer pointer row
    bool skipped() const { return flags & kRowDeleted; }
    bool pointer() const { return flags & kRowPointer; }
    std::size_t length() const { return static_cast<std::size_t>(end - start); }
};

class DataPage {
public:
    // Checks the page type and the offset table's size; `owner` is what bytes
    // 4..7 must hold (the TDEF page, kLvalOwner, or 0 for usage-map pages).
    DataPage(PageRef page, std::uint32_t pageNo, std::uint32_t owner, const ErrorContext& where, const char* what);

    std::uint32_t pageNo() const { return pageNo_; }
    std::uint16_t rowCount() const { return rows_; }
    // Checks the entry's bounds against the table and its neighbour. Inline:
    // a scan calls it for every row.
    RowSlot slot(std::uint16_t row) const;
    std::span<const std::uint8_t> bytes(const RowSlot& slot) const {
        return std::span<const std::uint8_t>(page_->data() + slot.start, slot.length());
    }
    const PageRef& page() const { return page_; }

private:
    [[noreturn]] void noSuchRow(std::uint16_t row) const;
    [[noreturn]] void outsideBounds(std::uint16_t row, const RowSlot& slot) const;

    PageRef page_;
    std::uint32_t pageNo_;
    std::uint16_t rows_;
    const ErrorContext* where_;
};

inline RowSlot DataPage::slot(std::uint16_t row) const {
    using namespace layout::data_page;
    if (row >= rows_) [[unlikely]]
        noSuchRow(row);
    const std::uint8_t* p = page_->data();
    const std::uint16_t entry = le16(p + entryAt(row));
    RowSlot s;
    s.flags = static_cast<std::uint16_t>(entry & (kRowDeleted | kRowPointer));
    s.start = static_cast<std::uint16_t>(entry & kRowOffsetMask);
    s.end = row == 0 ? static_cast<std::uint16_t>(kPageSize)
                     : static_cast<std::uint16_t>(le16(p + entryAt(row - 1u)) & kRowOffsetMask);
    if (s.start < entryAt(rows_) || s.start > s.end || s.end > kPageSize) [[unlikely]]
        outsideBounds(row, s);
    return s;
}

// A page number taken from the file: > 0 and inside it, or damage naming `what`.
void checkPageNumber(const Pager& pager, std::uint32_t pageNo, const ErrorContext& where, const std::string& what);

// A row that something points at: the page must be a data page of `owner`,
// the row within its table and not deleted.
struct RowAt {
    DataPage page;
    RowSlot slot;
    std::span<const std::uint8_t> bytes() const { return page.bytes(slot); }
};
RowAt rowAt(Pager& pager, RowId id, std::uint32_t owner, const ErrorContext& where, const std::string& what);

}  // namespace jet
