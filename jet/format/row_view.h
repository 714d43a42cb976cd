// One stored row split into its parts: column count, fixed area, variable
// offsets and null mask. The trailer is checked once; columns are then
// decoded one at a time, only those asked for.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <string>

#include "jet/format/schema.h"
#include "jet/format/value.h"
#include "jet/base/error.h"
#include "jet/pager/page.h"

namespace jet {

class Pager;

class RowView {
public:
    // `id` names the row in errors. Inline: a scan opens every row.
    RowView(std::span<const std::uint8_t> row, const TableDef& def, RowId id, const ErrorContext& where);

    // The column's value (long values read through `pager`).
    Value value(const ColumnDef& column, Pager& pager) const;
    // A Text or Memo column's text into `out`, reusing its storage, so that
    // a scan comparing texts allocates nothing per row; false when NULL.
    bool text(const ColumnDef& column, Pager& pager, std::u16string& out) const;

    // The stored bytes of a non-Bool column; false when it is NULL.
    bool field(const ColumnDef& column, std::span<const std::uint8_t>& out) const;

    std::uint16_t columnCount() const { return columns_; }
    std::string describe(const ColumnDef& column) const;

private:
    bool maskBit(std::uint16_t number) const {
        return number < columns_ && (row_[maskAt_ + number / 8] & (1u << (number % 8)));
    }
    std::uint16_t varOffset(std::size_t k) const { return le16(row_.data() + maskAt_ - 4 - 2 * k); }
    [[noreturn]] void pastFixedArea(const ColumnDef& column) const;
    bool readQuickly(const TableDef& def);
    // The trailer read again check by check, for a row readQuickly found
    // anything amiss in: throws the error that names it.
    void readChecked(const TableDef& def);

    std::span<const std::uint8_t> row_;
    RowId id_;
    const ErrorContext* where_;
    std::uint16_t columns_ = 0;   // the row's column count
    std::size_t maskAt_ = 0;      // start of the null mask
    std::size_t varCount_ = 0;    // entries in the variable offset table
    std::size_t eodAt_ = 0;       // position of the eod word (end of data area)
    std::uint16_t eod_ = 0;
};

namespace row_trailer {
// The eod word and the variable offsets above it, as they lie in the row
// (`words` from the eod word up: eod, then the offsets last to first): each
// offset from 2 up to eod, which lies inside the data area at `eodAt`.
// Scans open every row, so four words are compared at a time: two loads
// that overlap by three words, each word against the one above it. A
// comparison of 15-bit fields cannot borrow across fields, and a word with
// its top bit set is past any data area, so it is wrong anyway.
inline bool inOrder(const std::uint8_t* words, std::size_t offsets, std::size_t eodAt) {
    const unsigned eod = le16(words), last = le16(words + 2 * offsets);
    if (eod > eodAt || last < 2) return false;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kTops = 0x8000800080008000ull;
        auto fourInOrder = [words](std::size_t k) {
            std::uint64_t lower = 0, upper = 0;
            std::memcpy(&lower, words + 2 * k, 8);
            std::memcpy(&upper, words + 2 * k + 2, 8);
            return ((lower | upper) & kTops) == 0 && (((lower | kTops) - upper) & kTops) == kTops;
        };
        if (offsets >= 4) {
            bool ordered = true;
            for (std::size_t k = 0; k + 4 <= offsets; k += 4) ordered &= fourInOrder(k);
            return ordered && fourInOrder(offsets - 4);  // the last four, overlapping the loop's
        }
    }
    bool ordered = true;
    for (std::size_t k = 0; k < offsets; ++k) ordered &= le16(words + 2 * k + 2) <= le16(words + 2 * k);
    return ordered;
}
}  // namespace row_trailer

inline RowView::RowView(std::span<const std::uint8_t> row, const TableDef& def, RowId id, const ErrorContext& where)
    : row_(row), id_(id), where_(&where) {
    if (!readQuickly(def)) [[unlikely]]
        readChecked(def);
}

// The common row read with a test for each field that can be amiss; what is
// amiss is named by readChecked, which reads it all again.
inline bool RowView::readQuickly(const TableDef& def) {
    const std::size_t size = row_.size();
    if (size < 2) return false;
    columns_ = le16(row_.data());
    const std::size_t maskBytes = (columns_ + 7u) / 8u;
    if (columns_ > def.maxColumns || size < 2 + maskBytes + (def.varColumns > 0 ? 2 : 0)) return false;
    maskAt_ = size - maskBytes;
    if (def.varColumns == 0) {
        eodAt_ = maskAt_;
        return true;
    }
    varCount_ = le16(row_.data() + maskAt_ - 2);
    const std::size_t trailer = 2 + 2 * varCount_ + 2;  // eod, offsets, count
    if (varCount_ > def.varColumns || maskAt_ < 2 + trailer) return false;
    eodAt_ = maskAt_ - trailer;
    eod_ = le16(row_.data() + eodAt_);
    return row_trailer::inOrder(row_.data() + eodAt_, varCount_, eodAt_);
}

// Inline: scans call it for every column they test.
inline bool RowView::field(const ColumnDef& column, std::span<const std::uint8_t>& out) const {
    if (!maskBit(column.number))
        return false;
    if (column.isFixed()) {
        const std::size_t start = 2 + static_cast<std::size_t>(column.fixedOffset);
        if (start + column.length > eodAt_)
            pastFixedArea(column);
        out = row_.subspan(start, column.length);
        return true;
    }
    if (column.varIndex >= varCount_)
        return false;
    const std::uint16_t from = varOffset(column.varIndex);
    const std::uint16_t to = column.varIndex + 1u < varCount_ ? varOffset(column.varIndex + 1u) : eod_;
    out = row_.subspan(from, static_cast<std::size_t>(to - from));
    return true;
}

// Decodes a value of a fixed-size or inline type from its stored bytes.
// `what` names the value in errors; it is called only on damage, as scans
// decode millions of values.
Value decodeScalar(const ColumnDef& column, std::span<const std::uint8_t> bytes, const ErrorContext& where,
                   const std::function<std::string()>& what);
// The stored bytes of a Text value into `out`; damage when they cannot be text.
void decodeInlineText(std::span<const std::uint8_t> bytes, std::u16string& out, const ErrorContext& where,
                      const std::function<std::string()>& what);

}  // namespace jet
