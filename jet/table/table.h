// One table: scan, read, seek through an index, insert, update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "jet/format/row_cursor.h"
#include "jet/format/row_splice.h"
#include "jet/format/row_view.h"
#include "jet/format/schema.h"
#include "jet/format/usage_map.h"
#include "jet/format/usage_map_trust.h"
#include "jet/format/value.h"
#include "jet/base/error.h"
#include "jet/index/btree.h"
#include "jet/index/index_rules.h"
#include "jet/index/text_key.h"
#include "jet/pager/write_order.h"
#include "jet/table/scan_memo.h"

namespace jet {

class Database;
class Pager;

// Values of one row, by position in TableDef::columns.
using Row = std::vector<Value>;

class Table {
public:
    const TableDef& def() const { return def_; }
    Database& database() { return *db_; }

    // A row opened where it is stored, its columns decoded one at a time on
    // request: what a scan's condition reads, without building a Row. Keeps
    // its page; must not outlive its table. Same checks and errors as read().
    class StoredRow {
    public:
        Value value(std::size_t position) const;
        // A Text or Memo column's text into `out`, reusing its storage; false when NULL.
        bool text(std::size_t position, std::u16string& out) const;
        // The column equals the matcher's text as the database's `=` has it
        // (never when NULL); `scratch` holds the text where it must be decoded.
        bool textEquals(std::size_t position, const index::TextMatcher& matcher, std::u16string& scratch) const;

        // A Text column's stored bytes as storedTexts found them.
        struct StoredText {
            std::span<const std::uint8_t> bytes;
            bool null = true;
        };
        // The Text columns at `positions` located in one pass over the row,
        // each checked as text() would check it (the first damaged one
        // throws text()'s error), into out[k] for positions[k]: what a cursor keeps
        // of a row on arrival, so that its tests need not look again.
        void storedTexts(std::span<const std::size_t> positions, std::span<StoredText> out) const;
        // textEquals for a Text column whose bytes storedTexts gave.
        bool textEquals(std::size_t position, const StoredText& text, const index::TextMatcher& matcher,
                        std::u16string& scratch) const;

    private:
        friend class Table;
        StoredRow(Table& table, RowAt at, RowId id);
        const ColumnDef& column(std::size_t position) const;
        Table* table_;
        RowAt at_;
        RowView view_;
    };

    // A row as the test of a threaded scan (select) sees it: its stored bytes
    // on a page already read, compared without the pager, so that it may be
    // tested on any thread. Same checks and errors as StoredRow.
    class ScannedRow {
    public:
        ScannedRow(std::span<const std::uint8_t> bytes, const TableDef& def, RowId id, const ErrorContext& where);
        // As StoredRow::textEquals, for Text columns only (the others may
        // need pages of their own).
        bool textEquals(std::size_t position, const index::TextMatcher& matcher, std::u16string& scratch) const;
        // A Text column's stored bytes, undecoded; false when NULL.
        bool stored(std::size_t position, std::span<const std::uint8_t>& out) const;
        // The row's parts, for the engine's own scans.
        const RowView& view() const { return view_; }

    private:
        const TableDef* def_;
        const ErrorContext* where_;
        RowView view_;
    };
    using RowTest = std::function<bool(const ScannedRow&)>;

    // How a threaded scan shares out its rows.
    struct ScanThreads {
        unsigned threads;          // the calling thread, which walks the pages, among them
        std::size_t pagesPerRound; // pages handed to the others at a time
        // What this machine offers, up to four threads.
        static ScanThreads machine();
    };
    // The rows a scan finds whose test holds, in scan order. The calling
    // thread walks the pages; the rows are tested on several threads at
    // once, each with a test of its own from `makeTest`. Where rows are
    // damaged, the error thrown is the one that testing row after row would
    // meet first. Nothing else may use the database meanwhile.
    // `afterRound` (may be empty) is called on the calling thread after each
    // round of pages is tested: a caller that keeps a window's thread paints.
    std::vector<RowId> select(const std::function<RowTest()>& makeTest, ScanThreads threads = ScanThreads::machine(),
                              const std::function<void()>& afterRound = {});
    // A scan as select's that tests nothing but learns what every row holds
    // in the Text columns at `positions` and leaves that to the database
    // (scanMemo). False, and it stops, where it cannot: too many rows,
    // distinct values or combinations of them, or damage (which a scan that
    // tests rows then meets and reports).
    bool learn(std::vector<std::size_t> positions, ScanThreads threads = ScanThreads::machine(),
               const std::function<void()>& afterRound = {});
    // What learn() learned of this table, while the table cannot have
    // changed since; null otherwise.
    std::shared_ptr<const ScanMemo> scanMemo();
    // A value of the memo against the matcher, as ScannedRow::textEquals has
    // it for a row holding that value in the Text column at `position`.
    bool memoTextEquals(std::span<const std::uint8_t> stored, std::size_t position, const index::TextMatcher& matcher,
                        std::u16string& scratch) const;

    // Physical order, as the usage map lists the pages; moved rows are
    // reported once, at their header slot. Decodes nothing by itself.
    // A scanner must not outlive its table.
    class Scanner {
    public:
        // Advances to the next live row; false at the end.
        bool next(RowId& id);
        // The row next() found, as open() would give it, without looking it
        // up again: a scan that tests a condition opens every row.
        StoredRow row();

    private:
        friend class Table;
        Scanner(Table& table);
        Table* table_;
        RowCursor cursor_;
        RowId current_{};
    };
    Scanner scan();

    // Every column of the row whose header slot is `id` (overflow followed).
    // Throws Error(NotFound) when `id` is not a live row of this table, and
    // Error(Damaged) when its page is not in the table's owned-pages map
    // (an index pointing there, or a map that lost a page).
    Row read(RowId id);
    // Only the listed columns (positions in def().columns); the rest stay Null.
    Row read(RowId id, const std::vector<std::size_t>& positions);
    // The row at `id` opened, its columns read on request (see StoredRow).
    StoredRow open(RowId id);
    // Before rows are opened one by one in ascending order (a recordset's):
    // the pages the first of `upcoming` are on, read in one go where they
    // are close together, as a scan reads them.
    void readAheadFor(std::span<const RowId> upcoming);

    // A real index's entries in key order (rows as their header slots), every
    // page checked as it is reached. Must not outlive its table.
    class IndexEntries {
    public:
        // The next entry; false after the last.
        bool next(index::IndexEntry& entry);

    private:
        friend class Table;
        IndexEntries(index::LeafWalk walk, ErrorContext where) : walk_(std::move(walk)), where_(std::move(where)) {}
        index::LeafWalk walk_;
        ErrorContext where_;  // the table's, with the index
    };
    IndexEntries walkIndex(std::size_t realIndex);
    // A logical index's real index, by position in def().logicalIndexes.
    std::size_t realIndexOf(std::size_t logicalIndex) const;

    // Rows whose key in the given logical index equals `key` (one value per
    // key column), in key order. Reads only the pages on the path.
    std::vector<RowId> seek(std::size_t logicalIndex, const std::vector<Value>& key);

    // The rule of a real index that `values` break, checked as insert (no
    // `self`: auto-numbers still null) or update of the row `self` checks it
    // before its first write; nothing when they keep every rule. Reads only
    // the pages on the path to the key.
    std::optional<index::KeyViolation> keyViolation(std::size_t realIndex, const Row& values, std::optional<RowId> self);

    // Pages read through this table since it was opened (for tests and benchmarks).
    std::uint64_t pagesRead() const { return pagesRead_; }

    // Writes (database opened with OpenMode::Write). `values` by position;
    // Null for auto-numbers, which the engine assigns. Every check runs
    // before the first byte is written; a refusal leaves the file as it was.
    RowId insert(const Row& values);
    // Changes the listed columns of the row at `id`; the row keeps its id.
    // With Commit::Hold its pages may wait for the updates that follow
    // (Database::writeHeld); readers of this database see the change at once.
    void update(RowId id, const std::vector<std::pair<std::size_t, Value>>& changes, Commit commit = Commit::Now);

    // For the engine's own layers (index, writer): the pages beneath, where
    // errors are reported, the definition to keep in step after a write, and
    // the count of pages an operation touched.
    Pager& pager();
    const ErrorContext& where() const { return where_; }
    TableDef& mutableDef() { return def_; }
    void countPages(std::uint64_t n) { pagesRead_ += n; }
    // The pager's epoch when the definition was read (Pager::epoch).
    std::uint64_t epoch() const { return epoch_; }

    Table(std::shared_ptr<Database> db, TableDef def);
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

private:
    // The column at `position`, or Error(Usage) naming the table.
    static const ColumnDef& columnAt(const TableDef& def, std::size_t position);
    // select, and with `remember` learn (the rows then tested by `makeTest`
    // are none: it gives no test).
    std::vector<RowId> scanRounds(const std::function<RowTest()>& makeTest, ScanThreads threads,
                                  const std::function<void()>& afterRound, std::vector<std::size_t> remember);
    // Where the row at `id` is stored, with open()'s checks.
    RowAt locate(RowId id);
    // A reader of the tree at `rootPage` that checks each page against this
    // table; pages read are added to *pages.
    index::BTreeReader indexReader(std::uint32_t rootPage, std::uint64_t* pages);
    // The owned-pages map, read again after one of its pages changed.
    const UsageMap& ownedMap();
    bool owns(std::uint32_t page);

    std::shared_ptr<Database> db_;
    TableDef def_;
    ErrorContext where_;
    std::uint64_t pagesRead_ = 0;
    std::uint64_t epoch_ = 0;
    // Adds the pages a lookup read to pagesRead_, however it ends.
    struct PageCount {
        Table& table;
        std::uint64_t pages = 0;
        ~PageCount() { table.pagesRead_ += pages; }
    };
    std::optional<UsageMap> owned_;
    std::vector<std::uint32_t> ownedMapPages_;  // what owned_ was read from
    std::uint64_t ownedGeneration_ = 0;
    // The last page found in the owned map: rows of a scan come a page at a time.
    std::optional<std::uint32_t> lastOwnedPage_;
    // The buffers each update reuses, so that a loop of updates allocates nothing per row.
    RowSplice updateSplice_;
    // The table's maps that its updates found sound, so that each is checked once.
    UsageMapTrust updateMaps_;
};

}  // namespace jet
