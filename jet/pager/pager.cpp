/*
 * Serves decoded pages by number from a bounded least-recently-used cache, and takes writes
 * through a journal so that a change lands whole or not at all. A fetch tries the cache, then the
 * pages held for writing, then the journal's originals where it overlays the file, and last the
 * file. Held pages go out through sendOrWriteHeld(), and commit() flushes the file before it ends
 * the journal. A failed send or commit rolls back at once and sets failure_, which is not cleared
 * again, so later writes are refused. After an undo forgetEverything() empties the memory, and the
 * journal's flush must be over before held pages are let go.
 */
#include "jet/pager/pager.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "jet/base/error.h"
#include "jet/os/drive_path.h"
#include "jet/pager/rc4.h"

namespace jet {

// The journal is built on *file_, so file_ has to be declared, and thus constructed, before
// journal_. With the floor of 8 cached pages, readAhead()'s half-cache bound still allows a run of
// 4.
Pager::Pager(std::unique_ptr<os::FileHandle> file, std::size_t cachePages)
    : file_(std::move(file)), limit_(std::max<std::size_t>(cachePages, 8)), journal_(*file_) {
    forgetEverything();
}

namespace {
// A partial page at the end is not counted: 10000 bytes give 2 pages of 4096. The cap keeps the
// count within 24 bits however long the file is.
std::uint32_t pagesIn(std::uint64_t length) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(length / kPageSize, 0xFFFFFFu));
}
}  // namespace

// Held pages go too, so appended pages that were never written vanish and the page count comes
// from the file again. Both counters move, which tells callers that what they decoded earlier is
// stale.
void Pager::forgetEverything() {
    held_.clear();
    // The page is moved out of its entry, so release() can see whether anyone else still holds the
    // buffer.
    for (auto& cached : lru_) release(std::move(cached.page));
    lru_.clear();
    cache_.clear();
    ++generation_;
    ++epoch_;
    pageCount_ = pagesIn(file_->size());
}

namespace {

// What the user can do about a refused journal beside `database`.
std::string wayOut(const std::string& database) {
    const std::string name = inQuotes(database);
    return "run jet4 journal " + name + " to see what the journal holds; jet4 journal --set-aside " + name +
           " renames it, after which the database is used as it stands, or jet4 journal --apply " + name +
           " restores the pages it holds even over changes made since (after a copy of the database beside it).";
}

}  // namespace

Pager::JournalOpened Pager::openJournal(bool readRefused) {
    std::string message;
    const JournalFinding finding = journal_.inspect(message);
    // A writer is stopped here even with readRefused set; the flag only helps a file opened for
    // reading.
    if (finding == JournalFinding::Refused && (file_->writable() || !readRefused))
        throw Error(ErrorKind::Damaged, message + " The database is " + (file_->writable() ? "not written" : "not used") +
                                            " while that journal is beside it: " + wayOut(pathText()));
    if (finding == JournalFinding::Refused)
        message += " The database is read as it stands: " + wayOut(pathText());
    // A reader leaves the hot journal in place and reads around it, so the page count is that of
    // the length before the change, and pages appended by the change lie beyond the end.
    if (finding == JournalFinding::Hot && !file_->writable())
        pageCount_ = pagesIn(journal_.originalLength());
    else
        forgetEverything();
    return {finding, message};
}

std::string Pager::pathText() const { return os::utf8Text(path()); }

std::uint64_t Pager::length() const {
    return journal_.overlaying() ? journal_.originalLength() : file_->size();
}

void Pager::refuseIfFailed() const {
    if (failure_ == Failure::None)
        return;
    ErrorContext{}.withFile(pathText())
        .fail(ErrorKind::Io, std::string("nothing more is written to it: an earlier write to it or to its journal "
                                         "failed (anything it had changed was ") +
                                 (failure_ == Failure::RolledBack ? "undone)" : "left for the next open to undo)"));
}

void Pager::fail() {
    // The worse outcome is recorded first, so it already stands if the rollback throws.
    failure_ = Failure::LeftToNextOpen;
    try {
        journal_.rollBack();
        failure_ = Failure::RolledBack;
    } catch (const Error&) {
        // The journal stays: the next open of the file undoes the change.
    }
    forgetEverything();
}

void Pager::writeHeld() { sendOrWriteHeld(&HeldPages::writeTo); }

void Pager::sendHeld() { sendOrWriteHeld(&HeldPages::sendTo); }

void Pager::sendOrWriteHeld(void (HeldPages::*send)(Pager&)) {
    if (held_.empty())
        return;
    refuseIfFailed();
    // Pages may go out well before the commit; the flag makes commit() flush the file even when
    // nothing is held by then.
    unflushed_ = true;
    try {
        (held_.*send)(*this);
    } catch (const Error&) {
        fail();
        throw;
    }
}

std::uint64_t Pager::protect(std::span<const Journal::PageWrite> pages) {
#ifndef JET_NO_JOURNAL
    return journal_.protect(pages);
#else
    (void)pages;  // the bench's build without a journal: ticket 0 is always covered
    return 0;
#endif
}

bool Pager::journalCovers(std::uint64_t ticket) {
    journal_.awaitFlush();
    return journal_.covers(ticket);
}

void Pager::flushJournalThrough(std::uint64_t ticket) { journal_.flushThrough(ticket); }

void Pager::beginSavepoint() {
    // What is held now belongs to the change before the savepoint. It is written first because
    // rollBackToSavepoint() throws away whatever is held.
    writeHeld();
    journal_.beginSavepoint(pageCount_);
}

void Pager::rollBackToSavepoint() {
    refuseIfFailed();
    if (!journal_.inSavepoint())
        return;
    try {
        // The journal's thread may still be reading the held pages' bytes.
        journal_.awaitFlush();
        held_.clear();
        journal_.rollBackToSavepoint();
    } catch (const Error&) {
        // When the partial undo fails, the whole change is rolled back, not just the part since
        // the savepoint.
        fail();
        throw;
    }
    forgetEverything();
}

void Pager::commit() {
    refuseIfFailed();
    if (!file_->writable())
        return;
    try {
        writeHeld();
        if (!unflushed_ && !journal_.active())
            return;  // nothing written since the last commit
        // The pages must be on disk before the journal is committed; the other way round, a crash
        // between the two could leave a half-written change with nothing to undo it.
        file_->flush();
        if (journal_.active() && !file_->stillNamed())
            ErrorContext{}.withFile(pathText())
                .fail(ErrorKind::Io, "it was moved or replaced by another program while it was being changed: the "
                                     "changes were not kept");
        journal_.commit();
        unflushed_ = false;
    } catch (const Error&) {
        // writeHeld() may have failed and rolled back already; only a failure from the later steps
        // still needs it.
        if (failure_ == Failure::None)
            fail();
        throw;
    }
}

void Pager::rollBack() {
    if (!file_->writable())
        return;
    // The journal's thread may still be reading the held pages' bytes; what
    // it failed to journal was never written, and is undone all the same.
    try {
        journal_.awaitFlush();
    } catch (const Error&) {
    }
    held_.clear();
    unflushed_ = false;
    if (failure_ == Failure::None) {
        journal_.rollBack();
        forgetEverything();
        return;
    }
    // After RolledBack there is nothing left to undo. A second try that succeeds moves the state
    // to RolledBack, not None, so writing stays refused.
    if (failure_ == Failure::LeftToNextOpen) {
        journal_.rollBack();  // another try
        failure_ = Failure::RolledBack;
        forgetEverything();
    }
}

PageRef Pager::page(std::uint32_t pageNo) {
    ++fetches_;
    if (observer_)
        observer_(pageNo);
    auto it = cache_.find(pageNo);
    if (it != cache_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->page;
    }
    // Held pages come before the file, which still has their old content.
    if (PageRef held = held_.find(pageNo)) {
        remember(pageNo, held);
        return held;
    }
    if (pageNo >= pageCount_)
        ErrorContext{}.withFile(pathText()).damaged("page " + std::to_string(pageNo) + " lies beyond the end of the file (" +
                                                    std::to_string(pageCount_) + " pages)");
    auto bytes = emptyBuffer();
    if (journal_.overlays(pageNo))
        journal_.readOriginal(pageNo, *bytes);
    else
        file_->read(static_cast<std::uint64_t>(pageNo) * kPageSize, *bytes);
    ++fileReads_;
    ++fileReadCalls_;
    // Decoding happens before the page is remembered, so the cache holds decoded bytes only.
    transcode(pageNo, *bytes);
    PageRef ref = std::move(bytes);
    remember(pageNo, ref);
    return ref;
}

void Pager::readAhead(std::uint32_t first, std::uint32_t count) {
    // A run never fills more than half the cache, so that its first page is
    // still there when asked for, nor more than kReadAheadPages, so that its
    // buffers are listed on the stack: a recordset asks on every new page.
    const std::uint64_t end = std::min<std::uint64_t>(
        {std::uint64_t{first} + std::min(count, kReadAheadPages), pageCount_, std::uint64_t{first} + limit_ / 2});
    // The run ends at the first page that is cached, held or overlaid by the journal, since the
    // file's bytes may be wrong for it. With first 100, count 40, a limit of 24 and 1000 pages,
    // end is 112; if page 107 is cached, n stops at 7.
    std::uint32_t n = 0;
    while (first + n < end && !cached(first + n) && !journal_.overlays(first + n)) ++n;
    if (n < 2) return;  // page() reads a single page as well
    // Straight into the pages' own buffers.
    std::array<std::shared_ptr<PageBytes>, kReadAheadPages> pages;
    std::array<std::span<std::uint8_t>, kReadAheadPages> parts;
    for (std::uint32_t i = 0; i < n; ++i) {
        pages[i] = emptyBuffer();
        parts[i] = *pages[i];
    }
    file_->readInto(static_cast<std::uint64_t>(first) * kPageSize, std::span(parts).first(n));
    ++fileReadCalls_;
    fileReads_ += n;
    for (std::uint32_t i = 0; i < n; ++i) {
        transcode(first + i, *pages[i]);
        remember(first + i, std::move(pages[i]));
    }
}

void Pager::transcode(std::uint32_t pageNo, PageBytes& bytes) const {
    // Page 0 carries only the header mask; every other page of an encoded
    // database is RC4 with the database key XOR the page number.
    if (key_ == 0 || pageNo == 0)
        return;
    // The key goes in little-endian: key 0x12345678 and page 1 give 0x12345679, so the bytes are
    // 79 56 34 12.
    std::array<std::uint8_t, 4> pageKey{};
    for (std::size_t i = 0; i < 4; ++i)
        pageKey[i] = static_cast<std::uint8_t>(((key_ ^ pageNo) >> (8 * i)) & 0xFF);
    rc4Apply(pageKey, bytes);
}

void Pager::replace(std::uint32_t pageNo, PageRef decoded) {
    drop(pageNo);
    // This is a second step after the one in drop(), taken before remember() stamps the entry.
    // From generation 5 the page comes in at 7, so changedSince() with 5 is true and with 7 is
    // false.
    ++generation_;
    remember(pageNo, std::move(decoded));
    if (changeObserver_)
        changeObserver_(pageNo);
}

void Pager::drop(std::uint32_t pageNo) {
    // The generation moves and the observer is told even when the page is not cached, because
    // others may still hold data decoded from it.
    ++generation_;
    if (changeObserver_)
        changeObserver_(pageNo);
    auto it = cache_.find(pageNo);
    if (it == cache_.end())
        return;
    forget(it);
}

// Splicing and extracting move the nodes without freeing them, and the page is moved out first so
// that a spare entry keeps no buffer alive.
void Pager::forget(decltype(cache_)::iterator entry) {
    const auto place = entry->second;
    release(std::move(place->page));
    spareEntries_.splice(spareEntries_.begin(), lru_, place);
    spareKeys_.push_back(cache_.extract(entry));
}

// Expects a page that is not in the cache: page() and readAhead() have looked, and replace() drops
// it first.
void Pager::remember(std::uint32_t pageNo, PageRef page) {
    if (spareEntries_.empty())
        lru_.emplace_front();
    else
        lru_.splice(lru_.begin(), spareEntries_, spareEntries_.begin());
    lru_.front() = Cached{pageNo, std::move(page), generation_};
    if (spareKeys_.empty()) {
        cache_[pageNo] = lru_.begin();
    } else {
        auto key = std::move(spareKeys_.back());
        spareKeys_.pop_back();
        // A key can be changed only while its node is outside the map, which is why forget()
        // extracts it.
        key.key() = pageNo;
        key.mapped() = lru_.begin();
        auto inserted = cache_.insert(std::move(key));
        if (!inserted.inserted) {
            inserted.position->second = lru_.begin();
            spareKeys_.push_back(std::move(inserted.node));
        }
    }
    // The new page is at the front, so eviction from the back cannot reach it.
    while (cache_.size() > limit_)
        forget(cache_.find(lru_.back().pageNo));
}

// A spare buffer still has its former page's bytes, so the caller must overwrite all of them.
std::shared_ptr<PageBytes> Pager::emptyBuffer() {
    if (spare_.empty())
        return std::make_shared_for_overwrite<PageBytes>();  // the read fills every byte
    std::shared_ptr<PageBytes> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void Pager::release(PageRef page) {
    // More spares than a run read ahead would only sit there.
    if (page.use_count() == 1 && spare_.size() < kReadAheadPages)
        spare_.push_back(std::const_pointer_cast<PageBytes>(std::move(page)));
}

// It errs towards true: a page evicted and read again carries the generation of that read, so it
// counts as changed if any other page was replaced or dropped in between.
bool Pager::changedSince(std::span<const std::uint32_t> pages, std::uint64_t since) const {
    for (std::uint32_t pageNo : pages) {
        auto it = cache_.find(pageNo);
        if (it == cache_.end() || it->second->since > since)
            return true;
    }
    return false;
}

}  // namespace jet
