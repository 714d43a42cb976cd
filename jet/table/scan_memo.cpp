/*
 * Keeps, for the rows a scan met, one small code per column instead of the stored value, so that a
 * later question is settled by testing each distinct value once and then looking codes up. Rows go
 * in through add, which translates the codes of the caller's coding into the memo's own. rowsWhere
 * reads them back as row ids, and patch overwrites one row's codes after an update. runs_, slots_
 * and packed_ describe the same rows in the same order, so they must grow together. Rows belong in
 * before the first patch, which indexes the runs once.
 */
#include "jet/table/scan_memo.h"

#include <algorithm>
#include <cstring>

namespace jet {

// The new code is the count after the push, so codes run from 1 to 255 and 0 stays free for NULL
// and for an empty slot. When full, nothing is stored. At most 255 of the 1024 slots are ever
// taken, so a probe always ends at an empty one.
std::uint8_t ValueCodes::add(std::span<const std::uint8_t> stored, const BytesKey& key, std::size_t slot) {
    if (values_.size() == kMostValues) return 0;
    values_.emplace_back(stored.begin(), stored.end());
    keys_.push_back(key);
    const auto code = static_cast<std::uint8_t>(values_.size());
    slots_[slot] = code;
    return code;
}

// The initializers read columns_ after the move into it, which relies on columns_ being declared
// before narrow_ and values_. With 7 columns a row takes 8 bytes at a byte a code, so 262,144 rows
// still fit 2 MiB and one row more makes the codes narrow.
ScanMemo::ScanMemo(std::uint32_t tdefPage, std::vector<std::size_t> columns, std::uint64_t generation,
                   std::uint64_t epoch, std::size_t expectedRows)
    : tdefPage_(tdefPage), columns_(std::move(columns)), generation_(generation), epoch_(epoch),
      narrow_(expectedRows * (1 + columns_.size()) > kMostBytesAtAByte),
      values_(narrow_ ? columns_.size() : 1) {
    // Seven columns take 4 bytes a row when narrow, the last high half unused, and 7 when not.
    stride_ = narrow_ ? (columns_.size() + 1) / 2 : columns_.size();
    // No room is made for a table too large to learn; add applies the same test and refuses its
    // rows.
    if (!fits(expectedRows, columns_.size())) return;
    slots_.reserve(expectedRows);
    packed_.reserve(expectedRows * stride_);
}

std::size_t ScanMemo::slotOf(std::size_t position) const {
    return static_cast<std::size_t>(std::find(columns_.begin(), columns_.end(), position) - columns_.begin());
}

void ScanMemo::dependOn(Pager& pager, const UsageMap& owned, std::span<const std::uint32_t> tdefPages) {
    pages_.assign(tdefPages.begin(), tdefPages.end());
    for (std::uint32_t page : owned.pages()) pages_.push_back(page);
    for (std::optional<std::uint32_t> page = owned.next(pager, 0); page; page = owned.next(pager, *page + 1))
        pages_.push_back(*page);
    // dependsOn and alsoDependOn search by halves, so the list must be ascending; the sources may
    // name a page twice.
    std::sort(pages_.begin(), pages_.end());
    pages_.erase(std::unique(pages_.begin(), pages_.end()), pages_.end());
    // Set last: until the list is whole, dependsOn answers true for every page.
    pagesKnown_ = true;
}

void ScanMemo::alsoDependOn(std::uint32_t page) {
    const auto at = std::lower_bound(pages_.begin(), pages_.end(), page);
    if (at == pages_.end() || *at != page) pages_.insert(at, page);
}

bool ScanMemo::dependsOn(std::uint32_t page) const {
    return !pagesKnown_ || std::binary_search(pages_.begin(), pages_.end(), page);
}

std::size_t ScanMemo::find(RowId id) {
    if (byPage_.empty()) {
        std::size_t first = 0;
        for (const Run& run : runs_) {
            // Runs with counts 3, 2 and 1 on pages 5, 9 and 5 get first = 0, 3 and 5, so a row
            // found in the last one still gives its place in slots_ after the sort by page.
            byPage_.push_back({run.page, run.count, first});
            first += run.count;
        }
        std::stable_sort(byPage_.begin(), byPage_.end(), [](const RunAt& a, const RunAt& b) { return a.page < b.page; });
    }
    auto run = std::lower_bound(byPage_.begin(), byPage_.end(), id.page,
                                [](const RunAt& r, std::uint32_t page) { return r.page < page; });
    // A page can have several runs, and the row may be in any of them.
    for (; run != byPage_.end() && run->page == id.page; ++run) {
        const auto begin = slots_.begin() + static_cast<std::ptrdiff_t>(run->first);
        const auto end = begin + static_cast<std::ptrdiff_t>(run->count);
        const auto found = std::find(begin, end, id.row);
        if (found != end) return static_cast<std::size_t>(found - slots_.begin());
    }
    return slots_.size();
}

void ScanMemo::setCode(std::uint8_t* packed, std::size_t column, std::uint8_t code) {
    if (!narrow_) {
        packed[column] = code;
        return;
    }
    // Column 3 lies in the high half of byte 1: setting code 7 where the byte is 0x25 gives 0x75.
    // The code must be at most 15 here, or it would spill into its neighbour.
    const int shift = column % 2 * 4;
    std::uint8_t& pair = packed[column / 2];
    pair = static_cast<std::uint8_t>((pair & ~(0x0F << shift)) | code << shift);
}

bool ScanMemo::widen() {
    const std::size_t n = columns_.size();
    // Tested before anything is touched, so a refusal leaves the narrow codes as they were.
    if (slots_.size() * (1 + n) > kMostBytes) return false;
    // Room for the rows still to come too, as the first room was made.
    std::vector<std::uint8_t> wide;
    wide.reserve(std::min(slots_.capacity(), kMostBytes / (1 + n)) * n);
    wide.resize(slots_.size() * n);
    std::uint8_t* to = wide.data();
    for (const std::uint8_t* from = packed_.data(); from != packed_.data() + packed_.size(); from += stride_, to += n) {
        // With three columns, bytes 0x21 0x03 become 1, 2, 3; the odd last column has no partner
        // and is copied after the loop. values_ stays one coding per column, so the codes keep
        // their meaning.
        for (std::size_t k = 0; k + 1 < n; k += 2) {
            to[k] = from[k / 2] & 0x0F;
            to[k + 1] = static_cast<std::uint8_t>(from[k / 2] >> 4);
        }
        if (n % 2) to[n - 1] = from[n / 2] & 0x0F;
    }
    packed_ = std::move(wide);
    narrow_ = false;
    stride_ = columns_.size();
    return true;
}

bool ScanMemo::patch(RowId id, std::span<const Stored> stored) {
    const std::size_t at = find(id);
    if (at == slots_.size() || stored.size() != columns_.size()) return false;
    for (std::size_t k = 0; k < stored.size(); ++k) {
        // NULL is code 0, as a scan learns it.
        const std::uint8_t code = stored[k] ? values_[codingOf(k)].codeOf(*stored[k]) : 0;
        // The coding is full. Columns before this one may already hold their new codes, so the row
        // is then a mix of old and new.
        if (stored[k] && code == 0) return false;
        if (narrow_ && code > kMostNarrowCode && !widen()) return false;
        // The address is worked out afresh for each column, since widen replaces packed_ and
        // changes stride_; the row number `at` stays valid.
        setCode(packed_.data() + at * stride_, k, code);
    }
    return true;
}

void ScanMemo::rowsWhere(std::span<const bool* const> verdicts, bool all, std::vector<RowId>& out) const {
    // Searching for whole bytes needs a byte per code, and finding one column that holds settles a
    // row only when any is enough.
    if (!all && !narrow_) return rowsWhereAnyLies(verdicts, out);
    rowsByByte(verdicts, all, out);
}

void ScanMemo::rowsByByte(std::span<const bool* const> verdicts, bool all, std::vector<RowId>& out) const {
    // Per byte of a row's codes, by the byte: whether its columns' verdicts
    // hold (any, or all); a column without one decides nothing.
    std::vector<std::array<bool, 256>> byByte(stride_);
    const std::size_t perByte = narrow_ ? 2 : 1;
    // Every byte value is tabled, whether or not a code uses it, so a verdict array must have 256
    // entries, or 16 when narrow. For value 0x32 the even column is asked about code 2 and the odd
    // one about code 3.
    for (std::size_t b = 0; b < stride_; ++b)
        for (std::size_t value = 0; value < 256; ++value) {
            bool any = false, every = true;
            for (std::size_t c = b * perByte; c < std::min((b + 1) * perByte, columns_.size()); ++c) {
                if (!verdicts[c]) continue;
                const bool holds = verdicts[c][narrow_ ? value >> (c % 2 * 4) & 0x0F : value];
                any |= holds;
                every &= holds;
            }
            byByte[b][value] = all ? every : any;
        }
    const std::uint8_t* packed = packed_.data();
    const std::uint8_t* slot = slots_.data();
    for (const Run& run : runs_)
        for (std::uint32_t k = 0; k < run.count; ++k, ++slot, packed += stride_) {
            bool holds = all;
            // Stops at the first byte that settles the row: a false one under `all`, a true one
            // otherwise. With no verdicts at all, `all` gives every row and any gives none.
            for (std::size_t b = 0; b < stride_ && holds == all; ++b) holds = byByte[b][packed[b]];
            if (holds) out.push_back(RowId{run.page, *slot});
        }
}

void ScanMemo::rowsWhereAnyLies(std::span<const bool* const> verdicts, std::vector<RowId>& out) const {
    std::vector<std::size_t> found;  // rows by place
    const std::uint8_t* const begin = packed_.data();
    const std::uint8_t* const end = begin + packed_.size();
    // Starts at 1, so a NULL never makes a row match here. Codes that no column's verdict accepts
    // are passed over without a search.
    for (std::size_t code = 1; code <= ValueCodes::kMostValues; ++code) {
        if (std::none_of(verdicts.begin(), verdicts.end(), [code](const bool* v) { return v && v[code]; })) continue;
        for (const std::uint8_t* at = begin;
             (at = static_cast<const std::uint8_t*>(std::memchr(at, static_cast<int>(code), static_cast<std::size_t>(end - at))));
             ++at) {
            const auto place = static_cast<std::size_t>(at - begin);
            const std::size_t row = place / stride_;
            // With a stride of 7, place 23 is column 2 of row 3. The byte may belong to a column
            // that does not accept this code, so that column's own verdict decides.
            const bool* v = verdicts[place % stride_];
            if (v && v[code] && (found.empty() || found.back() != row)) found.push_back(row);
        }
    }
    // A row can be found under several codes, and the rows come code by code; sorting restores the
    // learned order, and lets the walk over the runs below only go forward.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::size_t first = 0;  // of the run at `run`
    auto run = runs_.begin();
    for (const std::size_t row : found) {
        while (row >= first + run->count) first += (run++)->count;
        out.push_back(RowId{run->page, slots_[row]});
    }
}

bool ScanMemo::add(std::span<const RowId> ids, std::span<const std::uint8_t> codes, const ValueCodes& coding) {
    // Tests the half-byte size, the least the rows can take; codes of a byte each are measured
    // again at the end.
    if (!fits(slots_.size() + ids.size(), columns_.size())) return false;
    const std::size_t n = columns_.size();
    // Their code -> ours: for all columns at once where they share one
    // coding, else by column, found where a row first holds it (a column
    // gives no code to a value it does not hold); 0 not yet, but NULL.
    std::vector<std::array<std::uint8_t, ValueCodes::kMostValues + 1>> ours(values_.size());
    if (values_.size() == 1) {
        for (std::size_t k = 0; k < coding.values().size(); ++k)
            if ((ours[0][k + 1] = values_[0].codeOf(coding.values()[k])) == 0) return false;
    } else {
        for (const std::uint8_t* row = codes.data(); row != codes.data() + ids.size() * n; row += n)
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint8_t theirs = row[k];
                if (theirs != 0 && ours[k][theirs] == 0 &&
                    (ours[k][theirs] = values_[k].codeOf(coding.values()[theirs - 1])) == 0)
                    return false;
            }
    }
    // Must come before the new rows are appended, since widen converts what packed_ holds, and
    // before packing, since a code above 15 does not fit half a byte.
    if (narrow_ && std::any_of(values_.begin(), values_.end(),
                               [](const ValueCodes& v) { return v.values().size() > kMostNarrowCode; }) &&
        !widen())
        return false;
    for (const RowId id : ids) {
        // Only neighbouring ids share a run; a page met again later starts another.
        if (runs_.empty() || runs_.back().page != id.page) runs_.push_back({id.page, 0});
        ++runs_.back().count;
        slots_.push_back(id.row);
    }
    packed_.resize(packed_.size() + ids.size() * stride_);
    // Through plain pointers: a byte stored through the vector could be its
    // own pointer, which would be read again for every code.
    std::uint8_t* packed = packed_.data() + packed_.size() - ids.size() * stride_;
    if (!narrow_ && values_.size() == 1) {  // the codes as they come, in ours
        for (const std::uint8_t code : codes) *packed++ = ours[0][code];
        // False here comes after the rows were appended, so the memo is then over its limit rather
        // than unchanged.
        return bytes() <= kMostBytes;
    }
    for (const std::uint8_t* row = codes.data(); row != codes.data() + ids.size() * n; row += n, packed += stride_) {
        if (!narrow_) {
            for (std::size_t k = 0; k < n; ++k) packed[k] = ours[codingOf(k)][row[k]];
            continue;
        }
        // Codes 4 and 9 pack to 0x94; an odd last column leaves the high half 0.
        for (std::size_t k = 0; k < n; k += 2)
            packed[k / 2] = static_cast<std::uint8_t>(ours[codingOf(k)][row[k]] |
                                                      (k + 1 < n ? ours[codingOf(k + 1)][row[k + 1]] << 4 : 0));
    }
    return bytes() <= kMostBytes;
}

}  // namespace jet
