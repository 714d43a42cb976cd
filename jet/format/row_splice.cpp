#include "jet/format/row_splice.h"

#include <algorithm>
#include <cstring>

#include "jet/base/bytes.h"
#include "jet/format/row_encoder.h"
#include "jet/pager/page.h"

namespace jet {

namespace {

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

bool allZero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

bool bitOf(const std::uint8_t* mask, std::uint16_t number) { return mask[number / 8] & (1u << (number % 8)); }

}  // namespace

bool RowSplice::start(const TableDef& table, std::span<const std::uint8_t> stored) {
    table_ = &table;
    stored_ = stored;
    const std::size_t vars = table.varColumns;
    edits_.assign(table.columns.size(), Edit{});
    changed_.clear();
    values_.clear();
    open_ = kNoColumn;
    slotColumn_.assign(vars, kNoColumn);
    fixedOrder_.clear();
    maskLength_ = (std::size_t{table.maxColumns} + 7) / 8;
    fixedEnd_ = 2 + fixedAreaLength(table);
    const std::size_t trailer = trailerLength(table);
    if (stored.size() < fixedEnd_ + trailer || le16(stored.data()) != table.maxColumns)
        return false;
    maskAt_ = stored.size() - maskLength_;
    const std::uint8_t* mask = stored.data() + maskAt_;

    // The definition as assembleRow takes it; the mask may hold bits of its
    // columns only (assembleRow sets no others).
    image_.assign(mask, mask + maskLength_);
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef& c = table.columns[i];
        if (c.number >= table.maxColumns)
            return false;
        image_[c.number / 8] = static_cast<std::uint8_t>(image_[c.number / 8] & ~(1u << (c.number % 8)));
        if (c.type == ColumnType::Bool)
            continue;
        if (c.isFixed()) {
            fixedOrder_.push_back(i);
        } else {
            if (c.varIndex >= vars || slotColumn_[c.varIndex] != kNoColumn)
                return false;
            slotColumn_[c.varIndex] = i;
        }
    }
    if (!allZero(image_))
        return false;

    // The fixed area: zeros wherever assembleRow writes no column.
    std::sort(fixedOrder_.begin(), fixedOrder_.end(), [&table](std::size_t a, std::size_t b) {
        return table.columns[a].fixedOffset < table.columns[b].fixedOffset;
    });
    std::size_t at = 2;
    for (std::size_t i : fixedOrder_) {
        const ColumnDef& c = table.columns[i];
        const std::size_t from = 2 + std::size_t{c.fixedOffset};
        if (from < at)
            return false;  // columns that overlap: the later one would win
        if (!allZero(stored.subspan(at, from - at)))
            return false;
        at = from + c.length;
        if (!bitOf(mask, c.number) && !allZero(stored.subspan(from, c.length)))
            return false;
    }
    if (!allZero(stored.subspan(at, fixedEnd_ - at)))
        return false;

    // The variable data: from the fixed area's end, column after column with
    // nothing for a NULL one, then zeros up to the trailer.
    const std::size_t trailerAt = stored.size() - trailer;
    storedEod_ = fixedEnd_;
    storedOffsets_.assign(vars + 1, static_cast<std::uint16_t>(fixedEnd_));
    if (vars > 0) {
        if (le16(stored.data() + maskAt_ - 2) != vars)
            return false;
        for (std::size_t k = 0; k < vars; ++k)
            storedOffsets_[k] = le16(stored.data() + maskAt_ - 4 - 2 * k);
        storedOffsets_[vars] = le16(stored.data() + trailerAt);
        if (storedOffsets_[0] != fixedEnd_)
            return false;
        for (std::size_t k = 0; k < vars; ++k) {
            if (storedOffsets_[k + 1] < storedOffsets_[k])
                return false;
            const std::size_t column = slotColumn_[k];
            const bool held = column != kNoColumn && bitOf(mask, table.columns[column].number);
            if (!held && storedOffsets_[k + 1] != storedOffsets_[k])
                return false;
        }
        storedEod_ = storedOffsets_[vars];
        if (storedEod_ > trailerAt)
            return false;
    }
    return allZero(stored.subspan(storedEod_, trailerAt - storedEod_));
}

void RowSplice::closeOpen() {
    if (open_ != kNoColumn)
        edits_[open_].to = values_.size();
    open_ = kNoColumn;
}

void RowSplice::setNull(std::size_t position) {
    closeOpen();
    Edit& e = edits_.at(position);
    if (!e.changed)
        changed_.push_back(position);
    e = Edit{true, false, 0, 0};
}

Bytes& RowSplice::setBytes(std::size_t position) {
    closeOpen();
    Edit& e = edits_.at(position);
    if (!e.changed)
        changed_.push_back(position);
    e = Edit{true, true, values_.size(), values_.size()};
    open_ = position;
    return values_;
}

bool RowSplice::present(std::size_t position) const {
    const Edit& e = edits_[position];
    return e.changed ? e.present : bitOf(stored_.data() + maskAt_, table_->columns[position].number);
}

std::span<const std::uint8_t> RowSplice::newBytes(std::size_t position) const {
    const Edit& e = edits_[position];
    const std::size_t to = position == open_ ? values_.size() : e.to;
    return std::span<const std::uint8_t>(values_).subspan(e.from, to - e.from);
}

std::span<const std::uint8_t> RowSplice::storedVar(std::size_t slot) const {
    return stored_.subspan(storedOffsets_[slot], std::size_t{storedOffsets_[slot + 1]} - storedOffsets_[slot]);
}

bool RowSplice::consistent() const {
    return std::all_of(changed_.begin(), changed_.end(), [this](std::size_t p) {
        const ColumnDef& c = table_->columns[p];
        return !c.isFixed() || c.type == ColumnType::Bool || !edits_[p].present || newBytes(p).size() == c.length;
    });
}

std::size_t RowSplice::length() const {
    // The stored row may carry padding: its parts count, not its length.
    std::size_t n = storedEod_ + trailerLength(*table_);
    for (std::size_t p : changed_) {
        const ColumnDef& c = table_->columns[p];
        if (c.isFixed() || c.type == ColumnType::Bool)
            continue;
        n -= storedVar(c.varIndex).size();
        if (edits_[p].present)
            n += newBytes(p).size();
    }
    return n;
}

std::size_t RowSplice::nullLongValues() const {
    std::size_t n = 0;
    for (std::size_t p = 0; p < table_->columns.size(); ++p)
        if (table_->columns[p].isLongValue() && !present(p))
            ++n;
    return n;
}

std::span<const std::uint8_t> RowSplice::build(std::size_t padTo) {
    const TableDef& table = *table_;
    const std::size_t vars = table.varColumns;
    const std::size_t trailer = trailerLength(table);
    image_.assign(std::max(padTo, length()), 0);
    const std::span<std::uint8_t> out(image_);
    std::memcpy(out.data(), stored_.data(), fixedEnd_);
    for (std::size_t p : changed_) {
        const ColumnDef& c = table.columns[p];
        if (!c.isFixed() || c.type == ColumnType::Bool)
            continue;
        std::uint8_t* field = out.data() + 2 + c.fixedOffset;
        if (edits_[p].present)
            std::memcpy(field, newBytes(p).data(), c.length);
        else
            std::memset(field, 0, c.length);
    }
    // The padding goes between the data and the trailer, which ends the row.
    const std::size_t trailerAt = out.size() - trailer;
    if (vars > 0) {
        std::size_t at = fixedEnd_;
        for (std::size_t k = 0; k < vars; ++k) {
            // Offsets are kept last variable column first, after the end of data.
            wr::put16(out, trailerAt + 2 + 2 * (vars - 1 - k), static_cast<std::uint32_t>(at));
            const std::size_t p = slotColumn_[k];
            const std::span<const std::uint8_t> b =
                p != kNoColumn && edits_[p].changed ? (edits_[p].present ? newBytes(p) : std::span<const std::uint8_t>{})
                                                    : storedVar(k);
            if (!b.empty())
                std::memcpy(out.data() + at, b.data(), b.size());
            at += b.size();
        }
        wr::put16(out, trailerAt, static_cast<std::uint32_t>(at));
        wr::put16(out, trailerAt + 2 + 2 * vars, static_cast<std::uint32_t>(vars));
    }
    std::uint8_t* mask = out.data() + out.size() - maskLength_;
    std::memcpy(mask, stored_.data() + maskAt_, maskLength_);
    for (std::size_t p : changed_) {
        const std::uint16_t number = table.columns[p].number;
        const auto bit = static_cast<std::uint8_t>(1u << (number % 8));
        mask[number / 8] = static_cast<std::uint8_t>(edits_[p].present ? mask[number / 8] | bit : mask[number / 8] & ~bit);
    }
    return out;
}

}  // namespace jet
