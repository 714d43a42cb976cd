/*
 * Turns a row id read from the file into bytes known to lie inside their page. rowAt runs the
 * whole path: page number against the file's length, then type, owner and offset table in the
 * DataPage constructor, then the row's bounds in slot(). Each step relies on the one before it.
 */
#include "jet/format/data_page.h"

#include "jet/pager/pager.h"

namespace jet {

namespace {
using namespace layout::data_page;

std::string pageName(std::uint32_t pageNo) { return "page " + std::to_string(pageNo); }
}  // namespace

// Keeps the address of `where`, not a copy, so the context must outlive this object and any RowAt
// holding it.
DataPage::DataPage(PageRef page, std::uint32_t pageNo, std::uint32_t owner, const ErrorContext& where, const char* what)
    : page_(std::move(page)), pageNo_(pageNo), rows_(0), where_(&where) {
    const std::uint8_t* p = page_->data();
    if (p[layout::page::kType] != layout::page::kDataPage)
        where.damaged(std::string(what) + ": " + pageName(pageNo) + " is not a data page (type " +
                      std::to_string(p[layout::page::kType]) + ")");
    if (le32(p + kOwner) != owner)
        where.damaged(std::string(what) + ": " + pageName(pageNo) + " belongs to another object (" +
                      std::to_string(le32(p + kOwner)) + ")");
    rows_ = le16(p + kRowCount);
    // entryAt(rows_) is the first byte past the table, so a table ending exactly at the page's end
    // passes. slot() relies on this when it reads an entry.
    if (entryAt(rows_) > kPageSize)
        where.damaged("the row offset table of " + pageName(pageNo) + " overruns the page (" +
                      std::to_string(rows_) + " entries)");
}

void DataPage::noSuchRow(std::uint16_t row) const {
    where_->damaged("row " + std::to_string(row) + " of " + pageName(pageNo_) + " does not exist (" +
                    std::to_string(rows_) + " rows)");
}

void DataPage::outsideBounds(std::uint16_t row, const RowSlot& s) const {
    where_->damaged("row " + std::to_string(row) + " of " + pageName(pageNo_) + " lies outside its bounds (" +
                    std::to_string(s.start) + ".." + std::to_string(s.end) + ")");
}

void checkPageNumber(const Pager& pager, std::uint32_t pageNo, const ErrorContext& where, const std::string& what) {
    // Pages count from 0, so in a file of 10 pages 1 to 9 pass.
    if (pageNo == 0 || pageNo >= pager.pageCount())
        where.damaged(what + ": page " + std::to_string(pageNo) + " is outside the file (" +
                      std::to_string(pager.pageCount()) + " pages)");
}

RowAt rowAt(Pager& pager, RowId id, std::uint32_t owner, const ErrorContext& where, const std::string& what) {
    checkPageNumber(pager, id.page, where, what);
    DataPage page(pager.page(id.page), id.page, owner, where, what.c_str());
    RowSlot slot = page.slot(id.row);
    // Only the deleted flag is refused; a pointer row is returned as it stands, for the caller to
    // tell by slot.pointer().
    if (slot.skipped())
        where.damaged(what + ": it names deleted row " + std::to_string(id.row) + " of page " + std::to_string(id.page));
    return RowAt{std::move(page), slot};
}

}  // namespace jet
