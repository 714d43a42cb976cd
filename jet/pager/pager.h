// Pages by number through a bounded cache: memory stays flat however large the
// file, and encoded databases are decoded here, once, as pages come in.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet/os/file.h"
#include "jet/pager/held_pages.h"
#include "jet/pager/journal.h"
#include "jet/pager/page.h"

namespace jet {

// Pages read from the file at once where a reader knows it visits them in a row.
inline constexpr std::uint32_t kReadAheadPages = 16;

class Pager {
public:
    Pager(std::unique_ptr<os::FileHandle> file, std::size_t cachePages);

    const std::filesystem::path& path() const { return file_->path(); }
    // The path as UTF-8, for the messages of the layers above.
    std::string pathText() const;
    os::FileHandle& file() { return *file_; }

    // Pages of the file, and those appended to it that are still held.
    std::uint32_t pageCount() const { return pageCount_; }
    // The file's length as this pager reads it (before an interrupted
    // change, for a reader of its journal).
    std::uint64_t length() const;
    // A writer that appended pages says so here.
    void setPageCount(std::uint32_t count) { pageCount_ = count; }

    // The database key of the header; 0 = pages stored plain.
    void setEncodingKey(std::uint32_t key) { key_ = key; }
    std::uint32_t encodingKey() const { return key_; }

    // The decoded page. Throws Error(Damaged) for a page beyond the end;
    // callers that follow a pointer check it first, to name what pointed there.
    PageRef page(std::uint32_t pageNo);

    // Reads the pages of [first, first + count) that are not cached, up to the
    // first that is, in one read of the file: a scan knows the run of pages
    // it visits next. Pages past the end, and past kReadAheadPages, are left alone.
    void readAhead(std::uint32_t first, std::uint32_t count);
    // In memory: in the cache, or held for writing (and so never read from the file).
    bool cached(std::uint32_t pageNo) const { return cache_.count(pageNo) != 0 || held_.find(pageNo); }

    // Turns decoded bytes into file bytes and back (the same operation).
    void transcode(std::uint32_t pageNo, PageBytes& bytes) const;

    // After a page was written to the file: the cache holds the new content.
    void replace(std::uint32_t pageNo, PageRef decoded);
    // Forgets a cached page (e.g. after a failed write).
    void drop(std::uint32_t pageNo);

    // Pages committed and not yet written (see held_pages.h). page() gives
    // their new content; writeHeld() writes them.
    HeldPages& held() { return held_; }
    void writeHeld();
    // The same, except that pages may wait for a journal flush running
    // behind, until the next write (held_pages.h).
    void sendHeld();

    // The change under way, all or nothing (journal.h). At open, under the
    // file's lock: a journal left by an interrupted change is rolled back by
    // a writer, read around by a reader; returns what to tell the user, if
    // anything. A writer meeting a journal it must not apply throws
    // Error(Damaged), and so does a reader unless `readRefused`, which reads
    // the file as it stands; the message names the journal and the commands
    // that deal with it. A journal this user cannot read throws Error(Io).
    struct JournalOpened {
        JournalFinding finding;
        std::string message;
    };
    JournalOpened openJournal(bool readRefused);
    // The journal beside the file, for what only `jet4 journal` does.
    Journal& journal() { return journal_; }
    // Before pages go to the file: what they replace and their checks
    // journaled. They go to the file only once the journal is flushed through
    // the returned ticket: journalCovers(), or flushJournalThrough().
    std::uint64_t protect(std::span<const Journal::PageWrite> pages);
    // Waits for the journaling running behind, then tells.
    bool journalCovers(std::uint64_t ticket);
    void flushJournalThrough(std::uint64_t ticket);
    // The journal's flush still running behind: pages may wait a little longer.
    bool journalBusy() const { return journal_.flushing(); }
    // What follows can be undone on its own (the change goes on).
    void beginSavepoint();
    void rollBackToSavepoint();
    // Held pages written, the file flushed, still the file the path names,
    // then the commit point. A failure rolls the change back and is thrown.
    void commit();
    // Every change since the last commit undone; throws when the undoing
    // cannot write (the journal then stays, for the next open).
    void rollBack();
    // After a failed write (or commit) the change was rolled back on the
    // spot: nothing more is written; this throws the reason.
    void refuseIfFailed() const;
    // Rollbacks so far: what was read from the pages before one is stale.
    std::uint64_t epoch() const { return epoch_; }
    // Counts replace() and drop() calls: what was decoded from pages read
    // before a change may be stale, and can be read again.
    std::uint64_t generation() const { return generation_; }
    // Whether any of the pages may differ from what they held at `since` (a
    // generation() value): true for a page changed after it, and for one no
    // longer cached, whose history is not kept.
    bool changedSince(std::span<const std::uint32_t> pages, std::uint64_t since) const;

    std::uint64_t fileReads() const { return fileReads_; }
    // Reads of the file, each of one page or of a run read ahead.
    std::uint64_t fileReadCalls() const { return fileReadCalls_; }
    // Every page() call, cached or not: what an operation touched.
    std::uint64_t fetches() const { return fetches_; }
    std::size_t cachedPages() const { return cache_.size(); }
    std::size_t cacheLimit() const { return limit_; }
    // Told the number of every page fetched, cached or not: which pages an
    // operation's outcome depends on. Empty = nobody is told.
    void setFetchObserver(std::function<void(std::uint32_t)> observer) { observer_ = std::move(observer); }
    // Told the number of every page replace() or drop() changes, once the
    // generation has moved on for it (one step per call told): what was
    // learned of other pages stays true.
    void setChangeObserver(std::function<void(std::uint32_t)> observer) { changeObserver_ = std::move(observer); }

private:
    void remember(std::uint32_t pageNo, PageRef page);
    void sendOrWriteHeld(void (HeldPages::*send)(Pager&));
    // A failure part way: the change rolled back now, or left to the next open.
    void fail();
    // After a rollback: nothing in memory says more than the file.
    void forgetEverything();
    // A buffer for a page about to be read: a spare one if there is one.
    std::shared_ptr<PageBytes> emptyBuffer();
    // A page the cache lets go of: its buffer is kept for the next page read
    // when nobody else holds it (a scan lets go of a page for every page read).
    void release(PageRef page);

    std::unique_ptr<os::FileHandle> file_;
    std::size_t limit_;
    std::uint32_t pageCount_ = 0;
    std::uint32_t key_ = 0;
    std::uint64_t fileReads_ = 0;
    std::uint64_t fileReadCalls_ = 0;
    std::uint64_t fetches_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t epoch_ = 0;
    bool unflushed_ = false;  // written since the last commit
    enum class Failure { None, RolledBack, LeftToNextOpen } failure_ = Failure::None;
    // Before the journal, so that the journal's thread ends before the
    // held pages it may be reading go.
    HeldPages held_;
    Journal journal_;
    std::function<void(std::uint32_t)> observer_;
    std::function<void(std::uint32_t)> changeObserver_;
    struct Cached {
        std::uint32_t pageNo;
        PageRef page;
        std::uint64_t since;  // the generation when it came in
    };
    std::vector<std::shared_ptr<PageBytes>> spare_;
    // Most recently used at the front.
    std::list<Cached> lru_;
    std::unordered_map<std::uint32_t, decltype(lru_)::iterator> cache_;
    // The list and hash nodes of pages that left the cache, refilled by the
    // next page that comes in: a scan through the cache allocates nothing
    // per page. Never more than the cache has held at once.
    std::list<Cached> spareEntries_;
    std::vector<decltype(cache_)::node_type> spareKeys_;
    // Moves a cached page's nodes to the spares and its buffer to release().
    void forget(decltype(cache_)::iterator entry);
};

}  // namespace jet
