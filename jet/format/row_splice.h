// An updated row made from the stored row's bytes: the changed columns' new
// bytes go into its fixed area, variable data, offset table and null mask,
// and every other byte is copied as stored. It gives exactly the bytes that
// assembleRow gives for the same columns, so it is used only on a stored row
// laid out as assembleRow lays out its own columns (every row this engine
// wrote, and most that others wrote); any other row is rebuilt whole.
//
// An update reuses one RowSplice row after row: once its buffers have grown
// to a row's size it allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"

namespace jet {

class RowSplice {
public:
    // Takes the stored row (which must outlive the splice's use) and forgets
    // earlier changes. False when the splice cannot reproduce assembleRow
    // here: the row is laid out otherwise (another column count, stray
    // bytes where assembleRow puts zeros, data of a NULL column, mask bits of
    // no column), or the definition is one assembleRow refuses.
    bool start(const TableDef& table, std::span<const std::uint8_t> stored);

    // The column at `position` becomes NULL (a Yes/No column: No).
    void setNull(std::size_t position);
    // The column at `position` takes the bytes the caller appends to the
    // buffer returned, until the next call (none for a Yes/No column's Yes).
    // A later change of the same column replaces an earlier one.
    Bytes& setBytes(std::size_t position);

    // False when a fixed column was given bytes of another length than its
    // own (assembleRow refuses them: the rebuild says why).
    bool consistent() const;
    // The length of the row without padding.
    std::size_t length() const;
    // Long-value columns (memo, OLE) that are NULL in the new row.
    std::size_t nullLongValues() const;

    // The new row, padded to `padTo` when longer, laid out as assembleRow
    // lays it out. Valid until the next start().
    std::span<const std::uint8_t> build(std::size_t padTo = 0);

private:
    // Where a rebuilt row of the table puts each part: worked out once for
    // the table, and again only for another one.
    struct Shape {
        const TableDef* table = nullptr;
        std::size_t columns = 0;
        bool usable = false;                 // a definition assembleRow takes
        std::size_t fixedEnd = 0;            // where the variable data starts
        std::size_t trailer = 0;
        std::size_t maskLength = 0;
        Bytes strayBits;                     // mask bits of no column
        std::vector<std::pair<std::size_t, std::size_t>> gaps;  // fixed-area bytes of no column
        std::vector<std::size_t> fixedColumns;  // fixed columns but Yes/No, by offset
        std::vector<std::size_t> slotColumn;    // by variable slot: the column's position, or none
        std::vector<std::size_t> longValues;    // memo and OLE columns
    };
    struct Edit {
        bool changed = false;
        bool present = false;
        std::size_t from = 0;  // into values_
        std::size_t to = 0;
    };
    void learn(const TableDef& table);
    bool laidOutAsRebuilt() const;
    bool present(std::size_t position) const;
    std::span<const std::uint8_t> newBytes(std::size_t position) const;
    std::span<const std::uint8_t> storedVar(std::size_t slot) const;
    void closeOpen();

    Shape shape_;
    std::span<const std::uint8_t> stored_;
    std::size_t maskAt_ = 0;     // in the stored row
    std::size_t storedEod_ = 0;
    std::vector<std::uint16_t> storedOffsets_;  // by variable slot, then the stored eod
    std::vector<Edit> edits_;               // by column position
    std::vector<std::size_t> changed_;      // positions changed, in order of their first change
    Bytes values_;                          // the changed columns' new bytes
    std::size_t open_ = static_cast<std::size_t>(-1);  // the column whose bytes are being appended
    Bytes image_;                           // the row built last
};

}  // namespace jet
