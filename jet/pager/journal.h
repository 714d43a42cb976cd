// The rollback journal beneath the writer: before any byte of the database
// changes, the original of every page about to be overwritten (as stored,
// encoded or not) is in `<database>-journal` and flushed, with the file's
// original length, so that a change cut off anywhere (a failure, a kill, a
// power loss) can be undone, by this process or by the next open.
//
// The commit point: the journal's header zeroed and flushed (after the
// database itself was flushed). A failure or a crash before it rolls back;
// after it the change stands, and removing the journal is best effort (a
// journal without a header is left by nothing but a completed change, or by
// one that never wrote the database).
//
// Each batch of writes first appends to the journal the originals of its
// pages not yet there, the checks of each 512-byte sector it is about to
// write, and, where it writes past the length the journal allows, a new one;
// it flushes the journal where it brought an original or a length. No page
// goes to the file before a flush covers its batch's records (protect()
// hands out the ticket to wait for): a batch of checks alone waits for a
// later flush. That journaling may run on a thread of its own beside the
// work that follows, and nothing else touches the journal meanwhile. A
// rollback therefore finds every sector of every page it restores holding
// its original or something this change wrote, even a page torn by a power
// cut; anything else means another program changed the file after the
// crash, and the journal is refused rather than applied blindly. What ties
// the journal to its database is only what the file holds (its length, page
// 0, those pages), so that it travels with a copy. docs/journal.md is the
// whole account.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "jet/os/aligned_bytes.h"
#include "jet/os/file.h"
#include "jet/os/system_file.h"
#include "jet/os/writeback.h"
#include "jet/pager/journal_format.h"
#include "jet/pager/journal_survey.h"

namespace jet {

class Journal {
public:
    explicit Journal(os::FileHandle& database);

    // Beside the file that the database's path finally names (links
    // followed, `..` resolved), under that file's own name, whatever name it
    // was opened by.
    std::filesystem::path path() const;  // as messages name it

    // At open, under the file's lock. Writers roll a hot journal back (and
    // remove one without a header); readers keep it to read the originals
    // in place of the file's pages (overlays()). `message` then says what
    // was found and done, for the user. A journal that this user cannot
    // open or read throws Error(Io): the file's state is unknown.
    JournalFinding inspect(std::string& message);
    // What the journal holds and what inspect() would find, changing nothing.
    // Throws as inspect() does.
    JournalSurvey survey() const;
    // The way out of a refusal, under a writer's lock: takeRefused() first
    // takes a refused journal whose page 0 and length are the database's
    // (else throws Error(Usage), changing nothing). setAside() then renames
    // it to `to` beside the database, so that the database is used as it
    // stands; or apply() restores its originals over whatever the pages hold
    // now and cuts the file to its original length, as a rollback would.
    void takeRefused();
    void setAside(const std::filesystem::path& to);
    void apply();

    // Readers of a hot journal: the file as it was before the change.
    bool overlaying() const { return reading_; }
    bool overlays(std::uint32_t pageNo) const { return reading_ && originals_.count(pageNo) != 0; }
    void readOriginal(std::uint32_t pageNo, std::span<std::uint8_t> out) const;
    std::uint64_t originalLength() const { return header_.originalLength; }

    // A change under way (the journal exists).
    bool active() const { return file_.has_value() && !reading_; }

    struct PageWrite {
        std::uint32_t pageNo;
        std::span<const std::uint8_t> stored;  // as it goes to the file
        // What the file holds there now, as stored, where the caller has it
        // in memory (it read the page before changing it): journaled from
        // here rather than read again. Empty: read from the file.
        std::span<const std::uint8_t> original;
    };
    // Before `pages` are written: journals what they replace and the checks
    // of their sectors, and the length the file may grow to where they lie
    // past it. Pages the file did not hold when the change began need no
    // original. That may run behind, on the journal's thread, which reads
    // both spans of each page meanwhile: the caller keeps those bytes alive
    // and unchanged until the journal is flushed through the returned ticket:
    // covers() after awaitFlush(), or flushThrough() (or until awaitFlush()
    // before a rollback).
    std::uint64_t protect(std::span<const PageWrite> pages);
    // Whether the journal was flushed with the records of that protect().
    // After awaitFlush().
    bool covers(std::uint64_t ticket) const;
    void flushThrough(std::uint64_t ticket);
    // The journaling under way done; throws its error if it failed.
    void awaitFlush();
    // Journaling still under way behind.
    bool flushing() const { return behind_ && behind_->busy(); }

    // From here on pages keep also what they hold now, for rollBackToSavepoint.
    // The file must hold every change made so far (nothing held back).
    void beginSavepoint(std::uint32_t pageCount);
    bool inSavepoint() const { return savepoint_.has_value(); }
    // The file as it was at the savepoint; the change goes on. Returns the
    // page count then.
    std::uint32_t rollBackToSavepoint();

    // The database already flushed: the commit point, then the journal goes.
    void commit();
    // Every page back as it was, the file cut to its length, flushed; the
    // journal goes. When a write fails the journal stays, for the next open.
    void rollBack();

private:
    void start();
    // The header's block in place (all zeros: the commit point).
    void writeHeader(const std::array<std::uint8_t, journal::kHeaderSize>& header);
    void appendNow(std::span<const std::uint8_t> bytes);
    void writeNow(std::uint64_t at, std::span<const std::uint8_t> bytes);
    void flushJournal();
    void flushNow();
    // batch_ in the journal: its originals and checks written, flushed where
    // they must be. On the thread behind, except for the first batch.
    void journalBatch();
    std::vector<std::uint8_t> storedPage(std::uint32_t pageNo) const;
    void readNow(std::uint32_t firstPage, std::span<const std::span<std::uint8_t>> pages) const;
    void restore(const std::unordered_map<std::uint32_t, journal::Original>& pages);
    // Zeroed header, flushed: what makes the change stand (or the rollback done).
    void finish();
    std::string refusal(const std::string& why) const;
    // The journal read: what survey() tells, and what the open takes over.
    struct Found {
        os::SystemFile file;
        journal::Header header;
        journal::Records records;
        JournalSurvey survey;
    };
    // Nothing when there is no journal.
    std::optional<Found> find() const;
    // The verdict on what find() read, page by page, into found.survey.
    void judge(Found& found, const journal::HeaderRead& header) const;
    void takeOver(Found& found);

    os::FileHandle& db_;
    std::filesystem::path realPath_;  // what the system is asked for
    std::optional<os::SystemFile> file_;
    journal::Header header_;
    bool reading_ = false;  // a hot journal kept open for readers
    std::uint64_t end_ = 0;
    // The length the journal lets the file grow to (set when a protect()
    // needs more), and the protect() calls journaled and flushed so far.
    std::uint64_t growth_ = 0;
    std::uint64_t appended_ = 0;
    std::uint64_t flushed_ = 0;
    bool named_ = false;  // the folder was flushed with the journal in it
    std::unordered_map<std::uint32_t, journal::Original> originals_;
    // The records of one protect() (or the header), aligned for writes that
    // bypass the system's cache, kept between calls so that each batch does
    // not ask the system for fresh memory.
    os::AlignedBytes records_;
    struct Savepoint {
        std::uint32_t pageCount;
        std::unordered_map<std::uint32_t, journal::Original> copies;
    };
    std::optional<Savepoint> savepoint_;
    struct Copy {
        std::uint32_t pageNo;
        bool original;  // else only what it held at the savepoint
        std::span<const std::uint8_t> from;  // the caller's bytes of it; empty: read from the file
    };
    struct Batch {
        std::vector<Copy> copies;
        // The pages about to replace some the file held: their checks are
        // made behind too.
        std::vector<PageWrite> written;
        std::uint64_t growth;  // a growth record of this length; 0 = none
    };
    Batch batch_;
    // Runs journalBatch() behind; last, so that it ends before what it uses.
    std::unique_ptr<os::Writeback> behind_;
};

}  // namespace jet
