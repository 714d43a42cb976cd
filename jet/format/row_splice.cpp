/*
 * Builds a changed copy of a stored row by copying the untouched parts and writing only the edited
 * columns. start comes first: it takes the table's cached layout, resets the previous edits and
 * accepts the row only if assembleRow would have laid it out the same way. The caller then records
 * edits with setNull and setBytes, whose bytes collect in one shared buffer, and calls build,
 * which needs consistent to hold. The stored row is only viewed, so it must stay alive and
 * unchanged until build is done.
 */
#include "jet/format/row_splice.h"

#include <algorithm>
#include <cstring>

#include "jet/base/bytes.h"
#include "jet/format/row_encoder.h"
#include "jet/pager/page.h"

namespace jet {

namespace {

// Marks a variable slot that no column uses, and the state in which no edit is open.
constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

// True for an empty span, so a row without padding passes.
bool allZero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

bool bitOf(const std::uint8_t* mask, std::uint16_t number) { return mask[number / 8] & (1u << (number % 8)); }

}  // namespace

// Works out once per table what start would otherwise derive for each row. The shape stays
// unusable until the last line, so each early return makes start refuse the table's rows.
void RowSplice::learn(const TableDef& table) {
    Shape& sh = shape_;
    sh.table = &table;
    sh.columns = table.columns.size();
    sh.usable = false;
    sh.fixedEnd = 2 + fixedAreaLength(table);
    sh.trailer = trailerLength(table);
    sh.maskLength = (std::size_t{table.maxColumns} + 7) / 8;
    // Starts with all bits set and clears those of existing columns, leaving the bits that must be
    // 0 in a stored mask. With maxColumns 5 and no column number 3, the byte ends as 0xE8.
    sh.strayBits.assign(sh.maskLength, 0xFF);
    sh.gaps.clear();
    sh.fixedColumns.clear();
    sh.slotColumn.assign(table.varColumns, kNoColumn);
    sh.longValues.clear();
    edits_.assign(table.columns.size(), Edit{});
    changed_.clear();
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const ColumnDef& c = table.columns[i];
        if (c.number >= table.maxColumns)
            return;
        sh.strayBits[c.number / 8] = static_cast<std::uint8_t>(sh.strayBits[c.number / 8] & ~(1u << (c.number % 8)));
        if (c.isLongValue())
            sh.longValues.push_back(i);
        if (c.type == ColumnType::Bool)
            continue;
        if (c.isFixed()) {
            sh.fixedColumns.push_back(i);
        } else {
            // Two columns in one variable slot would make its bytes ambiguous, so such a table is
            // not spliced.
            if (c.varIndex >= table.varColumns || sh.slotColumn[c.varIndex] != kNoColumn)
                return;
            sh.slotColumn[c.varIndex] = i;
        }
    }
    std::sort(sh.fixedColumns.begin(), sh.fixedColumns.end(), [&table](std::size_t a, std::size_t b) {
        return table.columns[a].fixedOffset < table.columns[b].fixedOffset;
    });
    // Walks the fixed columns by offset and notes the stretches none of them covers. With 4 bytes
    // at offset 0 and 8 bytes at offset 8, the gap runs from 6 to 10, counted from the start of
    // the row.
    std::size_t at = 2;
    for (std::size_t i : sh.fixedColumns) {
        const ColumnDef& c = table.columns[i];
        const std::size_t from = 2 + std::size_t{c.fixedOffset};
        if (from < at)
            return;  // columns that overlap: the later one would win
        if (from > at)
            sh.gaps.emplace_back(at, from);
        at = from + c.length;
    }
    if (sh.fixedEnd > at)
        sh.gaps.emplace_back(at, sh.fixedEnd);
    sh.usable = true;
}

// On false the row cannot be spliced and no edits should follow.
bool RowSplice::start(const TableDef& table, std::span<const std::uint8_t> stored) {
    if (shape_.table != &table || shape_.columns != table.columns.size())
        learn(table);
    // Resets just the edits the last row used, so the cost follows the number of changes, not of
    // columns.
    for (std::size_t p : changed_)
        edits_[p] = Edit{};
    changed_.clear();
    values_.clear();
    open_ = kNoColumn;
    stored_ = stored;
    const Shape& sh = shape_;
    // The size test stands before the read of the column count and covers the trailer reads below.
    if (!sh.usable || stored.size() < sh.fixedEnd + sh.trailer || le16(stored.data()) != table.maxColumns)
        return false;
    maskAt_ = stored.size() - sh.maskLength;
    const std::size_t vars = table.varColumns;
    storedOffsets_.resize(vars + 1);
    storedEod_ = sh.fixedEnd;
    if (vars > 0) {
        // The variable count sits right before the mask and slot 0's offset right before that,
        // with later slots further down. The end of data is kept as one extra entry, so the last
        // slot's length is also a difference of two neighbours.
        for (std::size_t k = 0; k < vars; ++k)
            storedOffsets_[k] = le16(stored.data() + maskAt_ - 4 - 2 * k);
        storedOffsets_[vars] = le16(stored.data() + stored.size() - sh.trailer);
        storedEod_ = storedOffsets_[vars];
    }
    return laidOutAsRebuilt();
}

// The stored row is what assembleRow makes of its own columns at its length.
bool RowSplice::laidOutAsRebuilt() const {
    // build copies whole stretches of the stored row, so anything assembleRow would not have
    // written must be ruled out here. The checks also establish that the offsets ascend from the
    // fixed area's end and stay before the trailer, which storedVar and build rely on.
    const Shape& sh = shape_;
    const TableDef& table = *sh.table;
    const std::span<const std::uint8_t> stored = stored_;
    const std::uint8_t* mask = stored.data() + maskAt_;
    for (std::size_t j = 0; j < sh.maskLength; ++j)
        if (mask[j] & sh.strayBits[j])
            return false;
    // The fixed area: zeros wherever assembleRow writes no column.
    for (const auto& [from, to] : sh.gaps)
        if (!allZero(stored.subspan(from, to - from)))
            return false;
    // A NULL fixed column must hold zeros, as assembleRow leaves it.
    for (std::size_t i : sh.fixedColumns) {
        const ColumnDef& c = table.columns[i];
        if (!bitOf(mask, c.number) && !allZero(stored.subspan(2 + std::size_t{c.fixedOffset}, c.length)))
            return false;
    }
    // The variable data: from the fixed area's end, column after column with
    // nothing for a NULL one, then zeros up to the trailer.
    const std::size_t vars = table.varColumns;
    const std::size_t trailerAt = stored.size() - sh.trailer;
    if (vars > 0) {
        if (le16(stored.data() + maskAt_ - 2) != vars || storedOffsets_[0] != sh.fixedEnd)
            return false;
        for (std::size_t k = 0; k < vars; ++k) {
            if (storedOffsets_[k + 1] < storedOffsets_[k])
                return false;
            const std::size_t column = sh.slotColumn[k];
            const bool held = column != kNoColumn && bitOf(mask, table.columns[column].number);
            if (!held && storedOffsets_[k + 1] != storedOffsets_[k])
                return false;
        }
        if (storedEod_ > trailerAt)
            return false;
    }
    return allZero(stored.subspan(storedEod_, trailerAt - storedEod_));
}

// An edit's end is known only when the next one begins, because the caller appends to the shared
// buffer in between.
void RowSplice::closeOpen() {
    if (open_ != kNoColumn)
        edits_[open_].to = values_.size();
    open_ = kNoColumn;
}

void RowSplice::setNull(std::size_t position) {
    closeOpen();
    Edit& e = edits_.at(position);
    // Lists a position once, however often it is edited; length depends on that, since it adjusts
    // for each listed position.
    if (!e.changed)
        changed_.push_back(position);
    e = Edit{true, false, 0, 0};
}

// The caller appends the column's bytes to the returned buffer and must leave what is already
// there, which belongs to earlier edits. Appending nothing gives an empty value, not NULL. Setting
// a position again replaces its edit; the older bytes stay in the buffer unused.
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
    return e.changed ? e.present : bitOf(stored_.data() + maskAt_, shape_.table->columns[position].number);
}

// The open edit has no recorded end yet and runs to the end of the buffer. The view holds only
// until the buffer grows.
std::span<const std::uint8_t> RowSplice::newBytes(std::size_t position) const {
    const Edit& e = edits_[position];
    if (!e.present)
        return {};
    const std::size_t to = position == open_ ? values_.size() : e.to;
    return std::span<const std::uint8_t>(values_).subspan(e.from, to - e.from);
}

std::span<const std::uint8_t> RowSplice::storedVar(std::size_t slot) const {
    return stored_.subspan(storedOffsets_[slot], std::size_t{storedOffsets_[slot + 1]} - storedOffsets_[slot]);
}

// build copies exactly the column's length for a fixed column, so an edit of another size must be
// caught first.
bool RowSplice::consistent() const {
    return std::all_of(changed_.begin(), changed_.end(), [this](std::size_t p) {
        const ColumnDef& c = shape_.table->columns[p];
        return !c.isFixed() || c.type == ColumnType::Bool || !edits_[p].present || newBytes(p).size() == c.length;
    });
}

std::size_t RowSplice::length() const {
    // The stored row may carry padding: its parts count, not its length.
    std::size_t n = storedEod_ + shape_.trailer;
    // Swaps each edited variable field's stored size for its new one: a row of 18 bytes whose
    // 5-byte field becomes 8 bytes comes to 21. Fixed columns and booleans never alter the length.
    for (std::size_t p : changed_) {
        const ColumnDef& c = shape_.table->columns[p];
        if (!c.isFixed() && c.type != ColumnType::Bool)
            n = n - storedVar(c.varIndex).size() + newBytes(p).size();
    }
    return n;
}

std::size_t RowSplice::nullLongValues() const {
    return static_cast<std::size_t>(std::count_if(shape_.longValues.begin(), shape_.longValues.end(),
                                                  [this](std::size_t p) { return !present(p); }));
}

// The result is a view of a buffer that the next build overwrites. A padTo below the natural
// length has no effect.
std::span<const std::uint8_t> RowSplice::build(std::size_t padTo) {
    const Shape& sh = shape_;
    const TableDef& table = *sh.table;
    const std::size_t vars = table.varColumns;
    const std::size_t natural = length();
    // Every byte is written below: the header and fixed area, the data, the
    // padding, the trailer.
    image_.resize(std::max(padTo, natural));
    const std::span<std::uint8_t> out(image_);
    // Brings over the column count and all fixed columns; the loop below then overwrites the
    // edited ones.
    std::memcpy(out.data(), stored_.data(), sh.fixedEnd);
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
    const std::size_t trailerAt = out.size() - sh.trailer;
    std::size_t at = sh.fixedEnd;
    if (vars > 0) {
        // Unchanged columns next to each other are copied in one run.
        std::size_t runFrom = 0;
        std::size_t runLength = 0;
        // Called while `at` is still the end of the run, hence the target at - runLength. It must
        // run before a changed column moves `at` on.
        auto flush = [&] {
            if (runLength > 0)
                std::memcpy(out.data() + at - runLength, stored_.data() + runFrom, runLength);
            runLength = 0;
        };
        // With slots of 5, 3 and 4 bytes from 6 on and the second changed to 10 bytes, the runs
        // copied are 5 and 4 bytes, the offsets are 6, 11 and 21, and the data ends at 25.
        for (std::size_t k = 0; k < vars; ++k) {
            // Offsets are kept last variable column first, after the end of data.
            wr::put16(out, trailerAt + 2 + 2 * (vars - 1 - k), static_cast<std::uint32_t>(at));
            const std::size_t p = sh.slotColumn[k];
            if (p != kNoColumn && edits_[p].changed) {
                flush();
                const std::span<const std::uint8_t> b = newBytes(p);
                if (!b.empty())
                    std::memcpy(out.data() + at, b.data(), b.size());
                at += b.size();
            } else {
                if (runLength == 0)
                    runFrom = storedOffsets_[k];
                const std::size_t n = std::size_t{storedOffsets_[k + 1]} - storedOffsets_[k];
                runLength += n;
                at += n;
            }
        }
        flush();
        wr::put16(out, trailerAt, static_cast<std::uint32_t>(at));
        wr::put16(out, trailerAt + 2 + 2 * vars, static_cast<std::uint32_t>(vars));
    }
    // The buffer is reused and may hold bytes of an earlier row, so the padding has to be cleared.
    std::memset(out.data() + at, 0, trailerAt - at);
    std::uint8_t* mask = out.data() + out.size() - sh.maskLength;
    std::memcpy(mask, stored_.data() + maskAt_, sh.maskLength);
    // Starting from the stored mask, only edited columns change their bit; for a boolean this is
    // where its new value is written.
    for (std::size_t p : changed_) {
        const std::uint16_t number = table.columns[p].number;
        const auto bit = static_cast<std::uint8_t>(1u << (number % 8));
        mask[number / 8] = static_cast<std::uint8_t>(edits_[p].present ? mask[number / 8] | bit : mask[number / 8] & ~bit);
    }
    return out;
}

}  // namespace jet
