// One stored row split into its parts: column count, fixed area, variable
// offsets and null mask. The trailer is checked once; columns are then
// decoded one at a time, only those asked for.
#pragma once

#include <cstdint>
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
    // `id` names the row in errors.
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

    std::span<const std::uint8_t> row_;
    RowId id_;
    const ErrorContext* where_;
    std::uint16_t columns_ = 0;   // the row's column count
    std::size_t maskAt_ = 0;      // start of the null mask
    std::size_t varCount_ = 0;    // entries in the variable offset table
    std::size_t eodAt_ = 0;       // position of the eod word (end of data area)
    std::uint16_t eod_ = 0;
};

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
