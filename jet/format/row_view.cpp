/*
 * Opens a stored row that the quick read in the header refused, and turns row bytes into values.
 * readChecked goes through the trailer again one check at a time, so that the error can say what
 * is wrong. value() then takes a path by column type: the null mask for Yes/No, text() for Text
 * and Memo, field() and then readLongValue or decodeScalar for the rest. These all rely on the
 * positions set while the row was opened.
 */
#include "jet/format/row_view.h"

#include <cstring>

#include "jet/base/error.h"
#include "jet/format/long_value.h"
#include "jet/format/tdef.h"
#include "jet/format/text.h"
#include "jet/pager/page.h"

namespace jet {

void RowView::readChecked(const TableDef& def) {
    const std::span<const std::uint8_t> row = row_;
    const ErrorContext& where = *where_;
    auto at = [&] { return "row " + std::to_string(id_.row) + " of page " + std::to_string(id_.page); };
    varCount_ = 0;
    eod_ = 0;
    if (row.size() < 2)
        where.damaged(at() + " is " + std::to_string(row.size()) + " bytes long");
    columns_ = le16(row.data());
    if (columns_ > def.maxColumns)
        where.damaged(at() + " claims " + std::to_string(columns_) + " columns, more than the table's " +
                      std::to_string(def.maxColumns));
    // One bit per column, rounded up to whole bytes: 9 columns give (9 + 7) / 8 = 2. The trailer
    // figure also takes in the column count at the row's start.
    std::size_t maskBytes = (columns_ + 7u) / 8u;
    std::size_t trailer = 2 + maskBytes + (def.varColumns > 0 ? 2 : 0);
    if (row.size() < trailer)
        where.damaged(at() + " is too short for its null mask (" + std::to_string(row.size()) + " bytes)");
    maskAt_ = row.size() - maskBytes;
    if (def.varColumns == 0) {
        eodAt_ = maskAt_;
        return;
    }
    varCount_ = le16(row.data() + maskAt_ - 2);
    if (varCount_ > def.varColumns)
        where.damaged(at() + " claims " + std::to_string(varCount_) + " variable columns, more than the table's " +
                      std::to_string(def.varColumns));
    // With 3 variable columns this is 2 + 6 + 2 = 10 bytes, and the row needs 2 more ahead of them
    // for its column count.
    std::size_t need = 2 + 2 * varCount_ + 2;  // eod, offsets, count
    if (maskAt_ < 2 + need)
        where.damaged(at() + " is too short for its variable offset table");
    eodAt_ = maskAt_ - need;
    eod_ = le16(row.data() + eodAt_);
    // Offsets rise from 2 to eod, which lies inside the row: one pass down
    // the table, which is stored backwards from the count.
    auto misplaced = [&](std::uint16_t off) {
        where.damaged(at() + " has variable offset " + std::to_string(off) + " out of order or past its data (" +
                      std::to_string(eodAt_) + ")");
    };
    // Slot 0 lies just below the count word and later slots at lower addresses, hence the step of
    // -2. Equal neighbours pass, since they mean an empty value: offsets 2, 7, 7 with eod 9 give
    // lengths 5, 0 and 2.
    const std::uint8_t* entry = row.data() + maskAt_ - 4;
    std::uint16_t previous = 2;
    for (std::size_t k = 0; k < varCount_; ++k, entry -= 2) {
        const std::uint16_t off = le16(entry);
        if (off < previous) misplaced(off);
        previous = off;
    }
    if (eod_ < previous || eod_ > eodAt_) misplaced(eod_);
}

std::string RowView::describe(const ColumnDef& column) const {
    return "column " + inQuotes(column.name) + " of row " + std::to_string(id_.row) + " on page " + std::to_string(id_.page);
}

void RowView::pastFixedArea(const ColumnDef& column) const {
    where_->damaged(describe(column) + " runs past the fixed area");
}

Value RowView::value(const ColumnDef& column, Pager& pager) const {
    // A Yes/No column has no stored bytes: its mask bit is the value, so it gives false where
    // another column would be NULL.
    if (column.type == ColumnType::Bool)
        return maskBit(column.number);
    if (column.isTextual()) {
        std::u16string text;
        if (!this->text(column, pager, text))
            return Null{};
        return text;
    }
    std::span<const std::uint8_t> bytes;
    if (!field(column, bytes))
        return Null{};
    if (column.isLongValue()) {
        if (bytes.empty())
            return Null{};
        return readLongValue(pager, bytes, *where_, [this, &column] { return describe(column); });
    }
    return decodeScalar(column, bytes, *where_, [this, &column] { return describe(column); });
}

// `out` is left untouched when the answer is false. An empty Text is still present, whereas a Memo
// with no bytes is NULL even with its mask bit set.
bool RowView::text(const ColumnDef& column, Pager& pager, std::u16string& out) const {
    if (!column.isTextual())
        where_->withColumn(column.name).fail(ErrorKind::Usage, "the column is not a text column");
    std::span<const std::uint8_t> bytes;
    if (!field(column, bytes))
        return false;
    auto what = [this, &column] { return describe(column); };
    if (column.type == ColumnType::Text) {
        decodeInlineText(bytes, out, *where_, what);
        return true;
    }
    if (bytes.empty())
        return false;
    if (!decodeText(readLongValue(pager, bytes, *where_, what), out))
        where_->damaged(describe(column) + ": the memo text breaks off inside a character");
    return true;
}

void decodeInlineText(std::span<const std::uint8_t> bytes, std::u16string& out, const ErrorContext& where,
                      const std::function<std::string()>& what) {
    if (!decodeText(bytes, out))
        where.damaged(what() + ": the text breaks off inside a character");
}

namespace {
template <typename T>
T copyAs(std::span<const std::uint8_t> b) {
    T v;
    std::memcpy(&v, b.data(), sizeof v);
    return v;
}
}  // namespace

Value decodeScalar(const ColumnDef& column, std::span<const std::uint8_t> b, const ErrorContext& where,
                   const std::function<std::string()>& what) {
    // A size of 0 means the type sets none. For the others this check keeps the reads below inside
    // `b`: a Long of 3 bytes is refused before le32 reads 4.
    std::uint16_t size = fixedSizeOf(column.type);
    if (size != 0 && b.size() != size)
        where.damaged(what() + " holds " + std::to_string(b.size()) + " bytes for a " + typeName(column.type) +
                      " of " + std::to_string(size));
    switch (column.type) {
    case ColumnType::Bool: return true;
    case ColumnType::Byte: return b[0];
    case ColumnType::Int: return static_cast<std::int16_t>(le16(b.data()));
    case ColumnType::Long: return static_cast<std::int32_t>(le32(b.data()));
    case ColumnType::Currency: return Currency{static_cast<std::int64_t>(le64(b.data()))};
    case ColumnType::Single: return copyAs<float>(b);
    case ColumnType::Double: return copyAs<double>(b);
    case ColumnType::DateTime: return DateTime{copyAs<double>(b)};
    case ColumnType::Guid: {
        Guid g;
        std::memcpy(g.bytes.data(), b.data(), 16);
        return g;
    }
    case ColumnType::Numeric: {
        Decimal d;
        d.negative = b[0] != 0;
        // After the sign byte come four 32-bit words, the most significant first, each
        // little-endian within itself. A 1 in the word at byte 13 gives low = 1, and a 1 in the
        // word at byte 9 gives low = 2^32. The column's scale is not applied here.
        d.high = (static_cast<std::uint64_t>(le32(b.data() + 1)) << 32) | le32(b.data() + 5);
        d.low = (static_cast<std::uint64_t>(le32(b.data() + 9)) << 32) | le32(b.data() + 13);
        return d;
    }
    case ColumnType::Text: {
        std::u16string text;
        decodeInlineText(b, text, where, what);
        return text;
    }
    case ColumnType::Binary:
    case ColumnType::Ole:
    case ColumnType::Memo:
    case ColumnType::Internal: return Bytes(b.begin(), b.end());
    }
    return Null{};
}

}  // namespace jet
