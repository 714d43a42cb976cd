#include "jet/format/row_cursor.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "jet/base/error.h"
#include "jet/pager/pager.h"

namespace jet {

namespace {
// Overflow rows normally move once; a longer path is damage, and the bound
// keeps a cycle from spinning.
constexpr int kMaxHops = 8;

// "the moved row R of page P", in place.
class MovedRowName {
public:
    explicit MovedRowName(RowId id) {
        static constexpr std::string_view kHead = "the moved row ", kMiddle = " of page ";
        char* at = std::copy(kHead.begin(), kHead.end(), text_);
        at = std::to_chars(at, std::end(text_), unsigned{id.row}).ptr;
        at = std::copy(kMiddle.begin(), kMiddle.end(), at);
        *std::to_chars(at, std::end(text_) - 1, id.page).ptr = '\0';
    }
    const char* text() const { return text_; }

private:
    char text_[48];  // the words, a row number and a page number
};

}  // namespace

RowCursor::RowCursor(Pager& pager, const TableDef& def, const ErrorContext& where)
    : pager_(&pager), def_(&def), where_(&where),
      owned_(UsageMap::load(pager, def.ownedPages, where, "the owned-pages map")) {}

bool RowCursor::next(RowId& id) {
    for (;;) {
        if (page_) {
            while (nextRow_ < page_->rowCount()) {
                // The narrowing to eight bits below loses nothing, because nextPage() refuses a
                // page with more than 256 rows, so the highest row is 255.
                std::uint16_t row = nextRow_++;
                RowSlot slot = page_->slot(row);
                if (slot.skipped())
                    continue;
                slot_ = slot;
                id = RowId{page_->pageNo(), static_cast<std::uint8_t>(row)};
                return true;
            }
        }
        if (!nextPage())
            return false;
    }
}

const DataPage* RowCursor::nextPage() {
    // Dropped before the search, so that at() throws after the end of the map instead of returning
    // a row of the last page.
    page_.reset();
    auto found = owned_.next(*pager_, nextPage_);
    if (!found)
        return nullptr;
    std::uint32_t pageNo = *found;
    nextPage_ = pageNo + 1;
    if (pageNo == 0)
        where_->damaged("the owned-pages map lists page 0");
    if (!pager_->cached(pageNo)) {
        // Up to the last page of the table among the next few: a page of
        // another table or index in between costs less read along than a
        // read of its own would.
        std::uint32_t run = 1;
        // The run reaches to the last owned page in the window, gaps included: with 10, 11 and 13
        // owned and 13 in reach, it is 4 pages from 10.
        for (std::uint32_t ahead = 1; ahead < kReadAheadPages; ++ahead)
            if (owned_.contains(*pager_, pageNo + ahead)) run = ahead + 1;
        pager_->readAhead(pageNo, run);
    }
    page_.emplace(pager_->page(pageNo), pageNo, def_->tdefPage, *where_, "the owned-pages map");
    if (page_->rowCount() > 256)
        where_->damaged("page " + std::to_string(pageNo) + " claims " + std::to_string(page_->rowCount()) + " rows");
    nextRow_ = 0;
    return &*page_;
}

RowAt RowCursor::at() const {
    if (!page_)
        throw Error(ErrorKind::Usage, "a row cursor was asked for its row before it found one");
    return RowAt{*page_, slot_};
}

RowAt resolveRow(Pager& pager, const TableDef& def, RowId id, const ErrorContext& where) {
    if (id.page == 0 || id.page >= pager.pageCount())
        where.fail(ErrorKind::NotFound, "row " + std::to_string(id.row) + " of page " + std::to_string(id.page) +
                                            " is not in the table");
    RowAt at{DataPage(pager.page(id.page), id.page, def.tdefPage, where, "a row of the table"), {}};
    if (id.row < at.page.rowCount()) at.slot = at.page.slot(id.row);  // its bounds checked once
    if (id.row >= at.page.rowCount() || at.slot.skipped())
        where.fail(ErrorKind::NotFound, "row " + std::to_string(id.row) + " of page " + std::to_string(id.page) +
                                            " is not a live row of the table");
    if (!at.slot.pointer()) return at;
    // A moved row: its name goes into every check of the way to its data,
    // so it is written once, without the heap.
    const MovedRowName what(id);
    for (int hop = 0; at.slot.pointer(); ++hop) {
        if (hop == kMaxHops)
            where.damaged(std::string(what.text()) + " is forwarded in a loop");
        auto bytes = at.bytes();
        if (bytes.size() < 4)
            where.damaged(std::string(what.text()) + " has a pointer of " + std::to_string(bytes.size()) + " bytes");
        RowId target = RowId::fromPacked(le32(bytes.data()));
        if (target.page == 0 || target.page >= pager.pageCount())  // named by checkPageNumber
            checkPageNumber(pager, target.page, where, what.text());
        DataPage targetPage(pager.page(target.page), target.page, def.tdefPage, where, what.text());
        RowSlot slot = targetPage.slot(target.row);
        if ((slot.flags & 0xC000) == 0xC000)
            where.damaged(std::string(what.text()) + " points to a deleted row");
        at = RowAt{std::move(targetPage), slot};
    }
    return at;
}

}  // namespace jet
