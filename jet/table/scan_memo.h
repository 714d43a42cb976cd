// What a scan learned of some Text columns of a table: the distinct stored
// values each column holds, and for every live row which of them. A
// later scan of the same table that tests only those columns can be answered
// from it, each distinct value tested once, while the table cannot have
// changed: the database open since (its lock keeps other writers out) and no
// page changed or undone meanwhile (Database::scanMemo checks), but for this
// writer's own updates of the table's rows, which patch the memo (patch).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "jet/base/bytes.h"
#include "jet/base/bytes_key.h"
#include "jet/format/schema.h"
#include "jet/format/usage_map.h"

namespace jet {

class Pager;

// Distinct stored values, each given a one-byte code (0 stands for NULL).
class ValueCodes {
public:
    static constexpr std::size_t kMostValues = 255;
    // The code of `stored`, added if new; 0 when there is no room for it.
    // Called for every value a scan learns: a value met before costs a hash
    // of two words and a compare of its key.
    std::uint8_t codeOf(std::span<const std::uint8_t> stored) {
        const BytesKey key(stored);
        for (std::size_t slot = static_cast<std::size_t>(key.hash() >> (64 - kSlotBits));; slot = (slot + 1) & (kSlots - 1)) {
            const std::uint8_t code = slots_[slot];
            if (code == 0) return add(stored, key, slot);
            if (keys_[code - 1] == key && sameBytes(key, values_[code - 1], stored)) return code;
        }
    }
    const std::vector<Bytes>& values() const { return values_; }  // code k is values()[k - 1]

private:
    static constexpr std::size_t kSlotBits = 10;
    static constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;  // four times kMostValues
    // A new value, at the empty `slot` its probe ended in.
    std::uint8_t add(std::span<const std::uint8_t> stored, const BytesKey& key, std::size_t slot);

    std::vector<Bytes> values_;
    std::vector<BytesKey> keys_;                // beside values_
    std::array<std::uint8_t, kSlots> slots_{};  // codes by hash of the key, 0 empty
};

class ScanMemo {
public:
    // What the rows may take: a byte for each row's slot and its codes, each
    // column's in half a byte (in a large table) while no column holds more
    // than 15 distinct values, else in a byte. A larger table is not
    // learned, nor kept once its codes would take a byte each. 8 MiB holds a
    // million panels' seven slot columns a byte each (an install's new code
    // is their sixteenth value), 1.6 million in half bytes; the install's
    // peak stays inside its 32 MB budget there (25 MB at a million panels,
    // 31 MB at most seen; 19 MB without a memo, the pages cached, the rows a
    // query found and the journal's buffers, which grow with the table too).
    static constexpr std::size_t kMostBytes = 8u << 20;
    static constexpr std::size_t kMostNarrowCode = 15;
    // Codes take a byte each where that takes at most 2 MiB (200,000
    // panels), the quickest to learn and answer from; half bytes are for
    // larger tables.
    static constexpr std::size_t kMostBytesAtAByte = 2u << 20;
    // Whether `rows` can be learned, their codes in half bytes.
    static bool fits(std::size_t rows, std::size_t columns) { return rows * (1 + (columns + 1) / 2) <= kMostBytes; }

    // Room is made for `expectedRows` at once: growing by doubling would
    // hold the old rows and twice their room at the same time.
    ScanMemo(std::uint32_t tdefPage, std::vector<std::size_t> columns, std::uint64_t generation, std::uint64_t epoch,
             std::size_t expectedRows);

    std::uint32_t tdefPage() const { return tdefPage_; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t epoch() const { return epoch_; }
    // What the memo holds is true again at `generation`: after a patch, or
    // a change to a page it does not depend on.
    void carryTo(std::uint64_t generation) { generation_ = generation; }

    // The pages what it holds was read from: the definition's, the owned
    // map's and every page the map lists (moved rows lie on those too).
    // Until they are given it depends on every page.
    void dependOn(Pager& pager, const UsageMap& owned, std::span<const std::uint32_t> tdefPages);
    // A page a patched row has moved to.
    void alsoDependOn(std::uint32_t page);
    bool dependsOn(std::uint32_t page) const;
    // Positions in TableDef::columns, in the order of each row's codes.
    const std::vector<std::size_t>& columns() const { return columns_; }
    // Where `position` is among columns(); columns().size() when it is not.
    std::size_t slotOf(std::size_t position) const;
    // The distinct values of the column at `slot` among columns(): code k is
    // values(slot)[k - 1]. Where codes take half a byte each column is coded
    // on its own, else all share one coding (a value's code is the same in
    // every column, searched for once).
    const std::vector<Bytes>& values(std::size_t slot) const { return values_[codingOf(slot)].values(); }
    // What the rows take (checked against kMostBytes).
    std::size_t bytes() const { return slots_.size() + packed_.size(); }

    // Adds rows: their codes, one per column and row, in a coding of their
    // own; false when a value finds no code (too many distinct values to
    // learn) or the rows would take more than kMostBytes.
    bool add(std::span<const RowId> ids, std::span<const std::uint8_t> codes, const ValueCodes& coding);

    // After an update of the row at `id` (which keeps its id): its stored
    // values now, one per column (none for NULL). False when the memo holds
    // no such row or a new value finds no code: the memo is then not true.
    using Stored = std::optional<std::span<const std::uint8_t>>;
    bool patch(RowId id, std::span<const Stored> stored);

    // Every row learned, with its codes (one per column, at `codes`).
    template <class Visit>
    void forEachRow(Visit visit) const {
        std::vector<std::uint8_t> codes(columns_.size());
        const std::uint8_t* packed = packed_.data();
        const std::uint8_t* slot = slots_.data();
        for (const Run& run : runs_)
            for (std::uint32_t k = 0; k < run.count; ++k, packed += stride_) {
                for (std::size_t c = 0; c < codes.size(); ++c) codes[c] = codeAt(packed, c);
                visit(RowId{run.page, *slot++}, codes.data());
            }
    }
    // The rows, in the order forEachRow meets them, where any (or, with
    // `all`, every) column given a verdict holds: verdicts[slot], when not
    // null, says by code whether the column's equalities hold. A row is a
    // table look-up per byte of its codes, two columns at a time where they
    // take half a byte; codes that take a byte each and any of which holds
    // are found where they lie, many at a time rather than row by row.
    void rowsWhere(std::span<const bool* const> verdicts, bool all, std::vector<RowId>& out) const;

private:
    struct Run {
        std::uint32_t page;
        std::uint32_t count;
    };
    // A run with where its rows begin, for finding a row by its id.
    struct RunAt {
        std::uint32_t page;
        std::uint32_t count;
        std::size_t first;
    };
    // Where the row at `id` is among the rows; the row count when absent.
    std::size_t find(RowId id);
    // Where in values_ the column's coding is.
    std::size_t codingOf(std::size_t column) const { return values_.size() == 1 ? 0 : column; }
    std::uint8_t codeAt(const std::uint8_t* packed, std::size_t column) const {
        if (!narrow_) return packed[column];
        return static_cast<std::uint8_t>(packed[column / 2] >> (column % 2 * 4) & 0x0F);
    }
    void setCode(std::uint8_t* packed, std::size_t column, std::uint8_t code);
    // rowsWhere's look-ups, and its search for codes a byte each.
    void rowsByByte(std::span<const bool* const> verdicts, bool all, std::vector<RowId>& out) const;
    void rowsWhereAnyLies(std::span<const bool* const> verdicts, std::vector<RowId>& out) const;
    // For a code above kMostNarrowCode: every row's codes then take a byte
    // each; false where they would take more than kMostBytes.
    bool widen();
    std::uint32_t tdefPage_;
    std::vector<std::size_t> columns_;
    std::uint64_t generation_;
    std::uint64_t epoch_;
    bool narrow_;  // codes in half bytes, the first column's low
    std::vector<ValueCodes> values_;  // by column where narrow_ was, else one
    // Rows as runs of one page each: a byte per row for its slot, and
    // `stride_` bytes of codes.
    std::vector<Run> runs_;
    std::vector<std::uint8_t> slots_;
    std::size_t stride_;
    std::vector<std::uint8_t> packed_;
    // The runs by page, made at the first patch (a page may have several:
    // moved rows are learned after the rows of their round).
    std::vector<RunAt> byPage_;
    std::vector<std::uint32_t> pages_;  // ascending
    bool pagesKnown_ = false;
};

}  // namespace jet
