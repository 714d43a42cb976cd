// What a scan learned of some Text columns of a table: the distinct stored
// values met, and for every live row which of them each column holds. A
// later scan of the same table that tests only those columns can be answered
// from it, each distinct value tested once, while the table cannot have
// changed: the database open since (its lock keeps other writers out) and no
// page changed or undone meanwhile (Database::scanMemo checks).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "jet/base/bytes.h"
#include "jet/base/bytes_key.h"
#include "jet/format/schema.h"

namespace jet {

// Distinct stored values, each given a one-byte code (0 stands for NULL).
class ValueCodes {
public:
    static constexpr std::size_t kMostValues = 255;
    // The code of `stored`, added if new; 0 when there is no room for it.
    // Called for every value a scan learns: a value met before costs a hash
    // of two words and a compare of its key.
    std::uint8_t codeOf(std::span<const std::uint8_t> stored) {
        const BytesKey key(stored);
        for (std::size_t slot = key.hash() >> (64 - kSlotBits);; slot = (slot + 1) & (kSlots - 1)) {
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
    // What the rows may take (a byte per column and one more each): a larger
    // table is not learned. 4 MiB keeps the install's peak well inside its
    // 32 MB budget at any size (8 MiB took it to 30.5 MB at a million panels).
    static constexpr std::size_t kMostBytes = 4u << 20;
    static bool fits(std::size_t rows, std::size_t columns) { return rows * (columns + 1) <= kMostBytes; }

    // Room is made for `expectedRows` at once: growing by doubling would
    // hold the old rows and twice their room at the same time.
    ScanMemo(std::uint32_t tdefPage, std::vector<std::size_t> columns, std::uint64_t generation, std::uint64_t epoch,
             std::size_t expectedRows);

    std::uint32_t tdefPage() const { return tdefPage_; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t epoch() const { return epoch_; }
    // Positions in TableDef::columns, in the order of each row's codes.
    const std::vector<std::size_t>& columns() const { return columns_; }
    // Where `position` is among columns(); columns().size() when it is not.
    std::size_t slotOf(std::size_t position) const;
    const std::vector<Bytes>& values() const { return values_.values(); }

    // Adds rows: their codes, one per column and row, in a coding of their
    // own; false when a value finds no code (too many distinct values to
    // learn) or the rows would take more than kMostBytes.
    bool add(std::span<const RowId> ids, std::span<const std::uint8_t> codes, const ValueCodes& coding);

    // Every row learned, with its codes (one per column).
    template <class Visit>
    void forEachRow(Visit visit) const {
        std::size_t at = 0;
        for (const Run& run : runs_)
            for (std::uint32_t k = 0; k < run.count; ++k, ++at)
                visit(RowId{run.page, slots_[at]}, std::span(codes_).subspan(at * columns_.size(), columns_.size()));
    }

private:
    struct Run {
        std::uint32_t page;
        std::uint32_t count;
    };
    std::uint32_t tdefPage_;
    std::vector<std::size_t> columns_;
    std::uint64_t generation_;
    std::uint64_t epoch_;
    ValueCodes values_;
    // Rows as runs of one page each: a byte per row beside its codes.
    std::vector<Run> runs_;
    std::vector<std::uint8_t> slots_;
    std::vector<std::uint8_t> codes_;
};

}  // namespace jet
