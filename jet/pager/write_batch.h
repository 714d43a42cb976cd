// The pages one operation (an insert, an update, a new table) changes, held in
// memory until the operation is complete and checked, then written in an
// order chosen so that a crash between two writes does the least harm
// (write_order.h), at once or with those of the operations that follow.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "jet/base/error.h"
#include "jet/pager/page.h"
#include "jet/pager/write_order.h"

namespace jet {

class Pager;

class WriteBatch {
public:
    explicit WriteBatch(Pager& pager);

    Pager& pager() { return pager_; }

    // Pages of the file plus those appended to this batch.
    std::uint32_t pageCount() const { return pageCount_; }

    // The page as this operation sees it: its own changes, else the file's.
    // The span stays valid while the batch lives (an edit of the page aside).
    std::span<const std::uint8_t> read(std::uint32_t pageNo);
    // A page to change in the given phase. A page new to the file always goes
    // out first; an existing page changed in several phases goes out in the
    // latest of them (callers never combine phases that must be split).
    std::span<std::uint8_t> edit(std::uint32_t pageNo, WritePhase phase);
    // A zero-filled page at the end of the file (the global map is the
    // allocator's business, not the batch's).
    std::uint32_t append();
    bool isNew(std::uint32_t pageNo) const { return pageNo >= filePages_; }

    bool empty() const { return pages_.empty(); }
    std::size_t size() const { return pages_.size(); }

    // Hands every page to the pager, whose cache holds the new content from
    // now on, and writes them (held_pages.h says how) unless `commit` lets
    // them wait and not too many wait already (those then go out behind
    // the journal's flush). No flush: the connection
    // flushes when it is released. On a failed write the pages not yet
    // written are dropped from the cache and the error is passed on.
    void commit(Commit commit = Commit::Now);

private:
    // The database, as errors name it.
    ErrorContext file() const;
    // Copied once, when first edited; after the write the cache takes the
    // same buffer. `original`: what the file holds there, where the pager had
    // it (the page not held for writing, the database not encoded), for the
    // journal.
    struct Changed {
        std::shared_ptr<PageBytes> bytes;
        WritePhase phase;
        PageRef original;
    };
    Pager& pager_;
    std::uint32_t filePages_;
    std::uint32_t pageCount_;
    std::map<std::uint32_t, Changed> pages_;
    // Pages read from the pager stay pinned for the batch's life, so that
    // the spans handed out outlive cache evictions.
    std::map<std::uint32_t, PageRef> pinned_;
};

}  // namespace jet
