/*
 * Gathers private copies of the pages an operation edits or appends, and hands them to the pager
 * together at commit(). Reads take the batch's own copy if there is one, else a page pinned from
 * the pager. Pages numbered from filePages_ on are the batch's own appended ones. After commit()
 * the batch is empty and can serve the next operation.
 */
#include "jet/pager/write_batch.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "jet/base/error.h"
#include "jet/pager/pager.h"

namespace jet {

WriteBatch::WriteBatch(Pager& pager)
    : pager_(pager), filePages_(pager.pageCount()), pageCount_(pager.pageCount()) {}

ErrorContext WriteBatch::file() const { return ErrorContext{}.withFile(pager_.pathText()); }

std::span<const std::uint8_t> WriteBatch::read(std::uint32_t pageNo) {
    auto it = pages_.find(pageNo);
    if (it != pages_.end())
        return *it->second.bytes;
    return *pinnedPage(pageNo);
}

PageRef WriteBatch::stored(std::uint32_t pageNo) {
    return pages_.contains(pageNo) ? nullptr : pinnedPage(pageNo);
}

// The reference stays good while other pages are pinned, since a map does not move its elements.
const PageRef& WriteBatch::pinnedPage(std::uint32_t pageNo) {
    if (pageNo >= pageCount_)
        file().damaged("page " + std::to_string(pageNo) + " lies beyond the end of the file");
    if (pageNo == 0)
        file().fail(ErrorKind::Usage, "the writer never reads page 0 as a page of data");
    auto pin = pinned_.find(pageNo);
    if (pin == pinned_.end())
        pin = pinned_.emplace(pageNo, pager_.page(pageNo)).first;
    return pin->second;
}

std::span<std::uint8_t> WriteBatch::edit(std::uint32_t pageNo, WritePhase phase) {
    if (pageNo == 0)
        file().fail(ErrorKind::Usage, "the writer never changes page 0");
    auto it = pages_.find(pageNo);
    if (it == pages_.end()) {
        if (pageNo >= pageCount_)
            file().fail(ErrorKind::Usage, "page " + std::to_string(pageNo) + " was never allocated");
        auto pin = pinned_.find(pageNo);
        PageRef current = pin != pinned_.end() ? pin->second : pager_.page(pageNo);
        // The edit works on a copy, because cached bytes are shared with other readers.
        auto bytes = std::make_shared<PageBytes>(*current);
        // A page not held for writing is in memory as the file holds it: the
        // journal's original, unless the file holds it encoded.
        if (pager_.encodingKey() != 0 || pager_.held().find(pageNo))
            current.reset();
        it = pages_.emplace(pageNo, Changed{std::move(bytes), phase, std::move(current)}).first;
    } else if (!isNew(pageNo)) {
        it->second.phase = std::max(it->second.phase, phase);
    }
    return *it->second.bytes;
}

std::uint32_t WriteBatch::append() {
    std::uint32_t pageNo = pageCount_++;
    pages_.emplace(pageNo, Changed{std::make_shared<PageBytes>(), WritePhase::Unreferenced, nullptr});
    return pageNo;
}

void WriteBatch::commit(Commit commit) {
    // Refusing comes before anything is handed over, so the batch still has its pages when this
    // throws.
    pager_.refuseIfFailed();
    HeldPages& held = pager_.held();
    {
        // In the batch's own space too: gone before that space starts over.
        std::pmr::vector<HeldPages::Change> changes(&nodes_);
        changes.reserve(pages_.size());
        for (const auto& [pageNo, c] : pages_)
            changes.push_back(
                {pageNo, c.bytes, isNew(pageNo) ? WritePhase::Unreferenced : c.phase, isNew(pageNo), c.original});
        // When these changes cannot join the pages already waiting, those are sent first.
        if (!held.accepts(changes))
            pager_.sendHeld();
        held.add(changes, filePages_);
        // The cache shares the batch's buffers, so nothing is copied again.
        for (const HeldPages::Change& c : changes) pager_.replace(c.pageNo, c.bytes);
    }
    pager_.setPageCount(std::max(pager_.pageCount(), pageCount_));
    pages_.clear();
    pinned_.clear();
    nodes_.release();  // the maps are empty: the batch starts over in its own space
    // The appended pages now count as existing ones, so isNew() is false for them.
    filePages_ = pageCount_;
    // Waiting pages go out at kHeldPagesLimit unless the journal is still flushing, and at
    // kHeldPagesMost even then.
    if (commit == Commit::Now)
        pager_.writeHeld();
    else if (held.size() >= kHeldPagesMost || (held.size() >= kHeldPagesLimit && !pager_.journalBusy()))
        pager_.sendHeld();
}

}  // namespace jet
