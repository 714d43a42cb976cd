// Table::select: a scan whose pages are read on the calling thread and whose
// rows are tested on others meanwhile. Only the calling thread touches the
// pager and the table; the helpers see pages it has read and handed over,
// which nobody changes while they look.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "jet/format/row_cursor.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/page_meter.h"
#include "jet/table/table.h"

namespace jet {

namespace {

// What a scan that remembers columns learned of some rows, in a coding of
// its own (one per thread).
struct Learned {
    ValueCodes coding;
    std::vector<RowId> ids;
    std::vector<std::uint8_t> codes;  // the columns' codes, row after row
    bool failed = false;              // a value without a code, or damage: nothing to keep

    // Room for `rows` more rows, made once for a share's pages: learning a
    // row then writes its codes into room already there. done() drops the
    // room left over.
    void makeRoom(std::size_t rows, std::size_t columns) {
        codes.resize((ids.size() + rows) * columns);
        ids.reserve(ids.size() + rows);
    }
    void done(std::size_t columns) { codes.resize(ids.size() * columns); }

    // Damage is left to the row's test, which meets it where a plain scan would.
    void learn(const RowView& row, RowId id, std::span<const ColumnDef* const> columns) {
        if (failed || columns.empty()) return;
        try {
            const std::size_t at = ids.size() * columns.size();
            if (codes.size() < at + columns.size()) codes.resize(at + columns.size());
            std::uint8_t* code = codes.data() + at;
            for (const ColumnDef* column : columns) {
                std::span<const std::uint8_t> stored;
                *code = 0;  // NULL's
                if (row.field(*column, stored) && (*code = coding.codeOf(stored)) == 0) {
                    failed = true;
                    return;
                }
                ++code;
            }
            ids.push_back(id);
        } catch (const Error&) {
            failed = true;
        }
    }
};

// What a helper made of its part of a round, in scan order: the rows that
// passed and the moved rows, whose bytes are on pages it may not read; then
// the error that stopped it, if one did.
struct Share {
    struct Entry {
        RowId id;
        bool moved;
    };
    std::vector<Entry> entries;
    Learned learned;
    std::exception_ptr error;
};

// Pages in scan order, shared out among the helpers.
struct Round {
    std::vector<DataPage> pages;
    std::vector<Share> shares;
    std::size_t pending = 0;  // shares not tested yet

    void clear(std::size_t shareCount) {
        pages.clear();
        shares.assign(shareCount, Share{});
    }
    // Every live row of share `k`'s pages, slot by slot, as a scan meets them.
    void test(std::size_t k, const TableDef& def, const ErrorContext& where, const Table::RowTest& rowTest,
              std::span<const ColumnDef* const> remember) {
        Share& share = shares[k];
        try {
            const std::size_t from = pages.size() * k / shares.size(), to = pages.size() * (k + 1) / shares.size();
            const std::span<const DataPage> mine = std::span(pages).subspan(from, to - from);
            if (!remember.empty()) {
                std::size_t rows = 0;
                for (const DataPage& page : mine) rows += page.rowCount();
                share.learned.makeRoom(rows, remember.size());
            }
            // A scan that only learns opens rows that nothing else sees.
            if (rowTest) {
                eachRow(mine, share, [&](std::span<const std::uint8_t> bytes, RowId id) {
                    const Table::ScannedRow scanned(bytes, def, id, where);
                    share.learned.learn(scanned.view(), id, remember);
                    if (rowTest(scanned)) share.entries.push_back({id, false});
                });
            } else {
                eachRow(mine, share, [&](std::span<const std::uint8_t> bytes, RowId id) {
                    share.learned.learn(RowView(bytes, def, id, where), id, remember);
                });
            }
            share.learned.done(remember.size());
        } catch (...) {
            share.error = std::current_exception();
        }
    }

private:
    // Each row stored on `pages` to `visit`; moved rows into the share.
    template <class Visit>
    static void eachRow(std::span<const DataPage> pages, Share& share, Visit visit) {
        for (const DataPage& page : pages) {
            for (std::uint16_t row = 0; row < page.rowCount(); ++row) {
                const RowSlot slot = page.slot(row);
                if (slot.skipped()) continue;
                const RowId id{page.pageNo(), static_cast<std::uint8_t>(row)};
                if (slot.pointer())
                    share.entries.push_back({id, true});
                else
                    visit(page.bytes(slot), id);
            }
        }
    }
};

// Rounds in flight: one being read while the helpers test the other.
constexpr std::size_t kRounds = 2;

// The helper threads. Helper k tests share k of every round, in the order
// the rounds are handed over; the calling thread may test one more.
class Crew {
public:
    Crew(std::array<Round, kRounds>& rounds, std::vector<Table::RowTest>& tests, const TableDef& def,
         const ErrorContext& where, std::span<const ColumnDef* const> remember)
        : rounds_(rounds), tests_(tests), def_(def), where_(where), remember_(remember) {
        try {
            for (std::size_t k = 0; k < tests_.size(); ++k) helpers_.emplace_back([this, k] { work(k); });
        } catch (...) {
            // Fewer threads to be had: the crew is the helpers that started.
        }
    }
    ~Crew() { stop(); }
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    std::size_t size() const { return helpers_.size(); }

    // Round number `sequence` (read into rounds[sequence % kRounds]) is ready.
    void handOver(std::size_t sequence) {
        {
            std::lock_guard lock(mutex_);
            rounds_[sequence % kRounds].pending = size();
            handedOver_ = sequence + 1;
        }
        ready_.notify_all();
    }
    // Waits until every share of round number `sequence` is tested.
    void await(std::size_t sequence) {
        std::unique_lock lock(mutex_);
        const Round& round = rounds_[sequence % kRounds];
        tested_.wait(lock, [&] { return round.pending == 0; });
    }

private:
    void work(std::size_t k) {
        for (std::size_t sequence = 0;; ++sequence) {
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return stopping_ || handedOver_ > sequence; });
                if (stopping_) return;
            }
            Round& round = rounds_[sequence % kRounds];
            round.test(k, def_, where_, tests_[k], remember_);
            bool last = false;
            {
                std::lock_guard lock(mutex_);
                last = --round.pending == 0;
            }
            if (last) tested_.notify_all();
        }
    }
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (std::thread& helper : helpers_) helper.join();
        helpers_.clear();
    }

    std::array<Round, kRounds>& rounds_;
    std::vector<Table::RowTest>& tests_;
    const TableDef& def_;
    const ErrorContext& where_;
    std::span<const ColumnDef* const> remember_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable tested_;
    std::size_t handedOver_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace

Table::ScanThreads Table::ScanThreads::machine() {
    const unsigned cores = std::thread::hardware_concurrency();
    return {std::clamp(cores, 1u, 4u), 128};
}

std::vector<RowId> Table::select(const std::function<RowTest()>& makeTest, ScanThreads threads,
                                 const std::function<void()>& afterRound) {
    return scanRounds(makeTest, threads, afterRound, {});
}

bool Table::learn(std::vector<std::size_t> positions, ScanThreads threads, const std::function<void()>& afterRound) {
    db_->dropScanMemo(def_.tdefPage);
    // The count the definition keeps is a hint; the memo checks as it grows.
    if (!ScanMemo::fits(def_.rowCount, positions.size())) return false;
    try {
        scanRounds({}, threads, afterRound, std::move(positions));
        if (const std::shared_ptr<ScanMemo> memo = db_->takeScanMemo(def_.tdefPage)) {
            memo->dependOn(pager(), ownedMap(), def_.tdefPages);
            db_->keepScanMemo(memo);
        }
    } catch (const Error&) {
        return false;  // left to a scan that tests rows, which meets the error where it should
    }
    return scanMemo() != nullptr;
}

std::vector<RowId> Table::scanRounds(const std::function<RowTest()>& makeTest, ScanThreads threads,
                                     const std::function<void()>& afterRound, std::vector<std::size_t> remember) {
    PageMeter meter(pager(), *this);
    const std::size_t perRound = std::max<std::size_t>(threads.pagesPerRound, 1);
    RowCursor cursor(pager(), def_, where_);
    std::array<Round, kRounds> rounds;
    std::vector<RowId> passed;
    // None where the scan only learns.
    auto nextTest = [&] { return makeTest ? makeTest() : RowTest(); };
    const RowTest test = nextTest();  // this thread's, for moved rows and small tables
    // What the scan learns, kept only if it learns every row; a scan that
    // does nothing else stops once it cannot.
    const bool learnOnly = !makeTest;
    std::vector<const ColumnDef*> learnedColumns;  // the columns at `remember`, found once
    for (std::size_t position : remember) learnedColumns.push_back(&columnAt(def_, position));
    std::shared_ptr<ScanMemo> memo;
    if (!remember.empty())
        memo = std::make_shared<ScanMemo>(def_.tdefPage, remember, pager().generation(), pager().epoch(), def_.rowCount);

    // Reads the next pages into `round`; false once the table has no more.
    // An error of the walk itself waits until the rows before it are tested.
    std::exception_ptr walkError;
    auto read = [&](Round& round, std::size_t shareCount) {
        round.clear(shareCount);
        try {
            while (round.pages.size() < perRound) {
                const DataPage* page = cursor.nextPage();
                if (!page) return false;
                round.pages.push_back(*page);
            }
            return true;
        } catch (...) {
            walkError = std::current_exception();
            return false;
        }
    };
    // A tested round's rows into `passed`, moved rows tested here where they
    // now are; the first error is thrown where a plain scan would meet it.
    auto keep = [&](const Learned& learned) {
        if (memo && (learned.failed || !memo->add(learned.ids, learned.codes, learned.coding))) memo.reset();
    };
    auto collect = [&](const Round& round) {
        for (const Share& share : round.shares) {
            Learned moved;
            for (const Share::Entry& entry : share.entries) {
                if (!entry.moved) {
                    passed.push_back(entry.id);
                    continue;
                }
                const RowAt at = locate(entry.id);
                const ScannedRow scanned(at.bytes(), def_, entry.id, where_);
                if (memo) moved.learn(scanned.view(), entry.id, learnedColumns);
                if (test && test(scanned)) passed.push_back(entry.id);
            }
            if (share.error) std::rethrow_exception(share.error);
            keep(share.learned);
            keep(moved);
        }
        if (afterRound) afterRound();
    };
    auto finish = [&] {
        if (walkError) std::rethrow_exception(walkError);
        if (memo && memo->generation() == pager().generation() && memo->epoch() == pager().epoch())
            db_->keepScanMemo(std::move(memo));
        return std::move(passed);
    };

    // Helpers where the table has more than one round and there are threads.
    std::vector<RowTest> tests;
    std::optional<Crew> crew;
    bool more = read(rounds[0], 1);
    if (more && threads.threads > 1) {
        for (unsigned k = 1; k < threads.threads; ++k) tests.push_back(nextTest());
        crew.emplace(rounds, tests, def_, where_, learnedColumns);
        if (crew->size() == 0) crew.reset();
    }
    if (!crew) {
        for (;;) {
            rounds[0].test(0, def_, where_, test, learnedColumns);
            collect(rounds[0]);
            if (!more || (learnOnly && !memo)) return finish();
            more = read(rounds[0], 1);
        }
    }

    // Each round is handed over, then this thread reads the next one while
    // the helpers test. Reading pages costs about a third of testing their
    // rows, so with fewer than three helpers this thread tests a share too.
    const bool ownShare = crew->size() < 3;
    const std::size_t shareCount = crew->size() + (ownShare ? 1 : 0);
    rounds[0].shares.assign(shareCount, Share{});
    auto start = [&](std::size_t sequence) {
        crew->handOver(sequence);
        if (ownShare) rounds[sequence % kRounds].test(shareCount - 1, def_, where_, test, learnedColumns);
    };
    start(0);
    std::size_t sequence = 1;  // rounds started
    for (; more; ++sequence) {
        more = read(rounds[sequence % kRounds], shareCount);
        crew->await(sequence - 1);
        collect(rounds[(sequence - 1) % kRounds]);
        if (learnOnly && !memo) return finish();  // the crew stops before the rounds go
        start(sequence);
    }
    crew->await(sequence - 1);
    collect(rounds[(sequence - 1) % kRounds]);
    return finish();
}

}  // namespace jet
