// Pages that committed operations changed and that have not reached the file
// yet. Saving the rows of a query one after another changes the same few
// pages again and again (the page a moved row goes to, the maps); held here,
// each such page is written once, and neighbouring pages in one call of the
// system. The held pages go out in the order of write_order.h, as the pages
// of one operation would: each keeps the phase it was changed in, and an
// operation that needs another phase for a page already held sends the held
// pages out before it joins them, so that what is referenced still goes out
// before what refers to it.
//
// The pages sent out wait as outgoing pages until the journal is flushed with
// their records (journal.h): while its flush runs behind and the next
// operations are prepared, and, where their batch brought checks alone (no
// flush of its own), until a later batch's flush covers them or a write
// that cannot wait flushes the journal. They go to the file in the order
// they were sent, before anything that follows them: still found here, never
// read from the file meanwhile. With them go, where the writer had them, the
// bytes the file holds there, which the journal copies in place of reading
// them again (docs/journal.md, Threads, says who owns them when).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "jet/pager/page.h"
#include "jet/pager/write_order.h"

namespace jet {

class Pager;

// Beyond this many pages, holding more would save little: they go out...
inline constexpr std::size_t kHeldPagesLimit = 256;
// ...unless the journal is still flushing those sent before: then they wait
// for it (so that one flush covers them all, rather than the work waiting
// for each), up to this many.
inline constexpr std::size_t kHeldPagesMost = 1024;
// The originals kept for the journal (what the file holds where a held page
// goes), in place of its reading them again: at most this many, so that
// memory stays near what the held pages take.
inline constexpr std::size_t kHeldOriginalsMost = kHeldPagesLimit;

class HeldPages {
public:
    struct Change {
        std::uint32_t pageNo;
        std::shared_ptr<PageBytes> bytes;  // decoded
        WritePhase phase;  // Unreferenced for a page new to the file
        bool newToFile;    // appended by the operation: not in the file yet
        // What the file holds there (decoded), where the writer had it in
        // memory; else null. Handed to the journal in place of a read.
        PageRef original;
    };

    // Pages held, not counting the outgoing ones.
    std::size_t size() const { return pages_.size(); }
    // Outgoing pages, of every batch sent.
    std::size_t outgoing() const { return outgoingPages_; }
    // Nothing held and nothing outgoing: the file holds every change.
    bool empty() const { return pages_.empty() && outgoing_.empty(); }
    // Forgets every held page unwritten (the change is being undone).
    void clear() {
        pages_.clear();
        outgoing_.clear();
        outgoingPages_ = 0;
        originals_ = 0;
    }
    // The content held for the page (or outgoing), or null.
    PageRef find(std::uint32_t pageNo) const;

    // Whether one operation's changes can join those held (see above).
    bool accepts(std::span<const Change> changes) const;
    // One operation's changes; `filePages` is how many pages the file held
    // before it (what is held aside).
    void add(std::span<const Change> changes, std::uint32_t filePages);

    // Writes every held page to the pager's file, encoded if the database
    // is, after the pager journaled what they replace, in phase order (within
    // a phase: new pages, then by number), runs of neighbouring pages in one
    // call; the outgoing pages first. On a failure the pages not known to be
    // written are dropped from the pager's cache, the pager counts only the
    // pages the file holds, nothing stays held, and the error is passed on.
    void writeTo(Pager& pager);
    // The same, except that pages the journal is not yet flushed for become
    // outgoing ones, written by a later call once it is (or by writeTo()).
    void sendTo(Pager& pager);

private:
    struct Held {
        std::shared_ptr<PageBytes> bytes;
        WritePhase phase;
        bool newToFile;
        PageRef original;  // of the first change held
    };
    struct Out {
        std::uint32_t pageNo;
        std::shared_ptr<PageBytes> bytes;  // decoded
        bool newToFile;
        PageRef original;
    };
    // One batch sent: journaled, in the order they are written; as stored in
    // `encoded` where the database is encoded; written once the journal
    // covers `ticket`. The journal's thread reads the pages' bytes and their
    // originals while it journals them: a batch lives, unchanged, until
    // journalCovers() (which waits for that thread) or a rollback (which
    // waits for it too) lets it go.
    struct Outgoing {
        std::vector<Out> pages;
        std::vector<PageBytes> encoded;
        std::unordered_map<std::uint32_t, std::size_t> positions;
        std::uint64_t ticket = 0;
        std::span<const std::uint8_t> stored(std::size_t i) const;
        // As stored too; empty where the journal reads it from the file (an
        // encoded database's originals among them: in memory only decoded).
        std::span<const std::uint8_t> original(std::size_t i) const;
    };
    // The batches the journal covers, oldest first; all of them where
    // `flush` (the journal flushed for them).
    void writeOutgoing(Pager& pager, bool flush);
    // The pages of the first outgoing batch from `from` on are not in the
    // file, nor those of the batches after it or held: none stays in memory.
    void abandon(Pager& pager, std::size_t from);

    std::unordered_map<std::uint32_t, Held> pages_;
    std::deque<Outgoing> outgoing_;
    std::size_t outgoingPages_ = 0;
    std::size_t originals_ = 0;  // the originals kept, held or outgoing
    std::uint32_t filePages_ = 0;  // pages the file holds
};

}  // namespace jet
