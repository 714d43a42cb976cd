#include "jet/table/scan_memo.h"

#include <algorithm>

namespace jet {

std::uint8_t ValueCodes::add(std::span<const std::uint8_t> stored, const BytesKey& key, std::size_t slot) {
    if (values_.size() == kMostValues) return 0;
    values_.emplace_back(stored.begin(), stored.end());
    keys_.push_back(key);
    const auto code = static_cast<std::uint8_t>(values_.size());
    slots_[slot] = code;
    return code;
}

ScanMemo::ScanMemo(std::uint32_t tdefPage, std::vector<std::size_t> columns, std::uint64_t generation,
                   std::uint64_t epoch, std::size_t expectedRows)
    : tdefPage_(tdefPage), columns_(std::move(columns)), generation_(generation), epoch_(epoch) {
    if (!fits(expectedRows, columns_.size())) return;
    slots_.reserve(expectedRows);
    codes_.reserve(expectedRows * columns_.size());
}

std::size_t ScanMemo::slotOf(std::size_t position) const {
    return static_cast<std::size_t>(std::find(columns_.begin(), columns_.end(), position) - columns_.begin());
}

void ScanMemo::dependOn(Pager& pager, const UsageMap& owned, std::span<const std::uint32_t> tdefPages) {
    pages_.assign(tdefPages.begin(), tdefPages.end());
    for (std::uint32_t page : owned.pages()) pages_.push_back(page);
    for (std::optional<std::uint32_t> page = owned.next(pager, 0); page; page = owned.next(pager, *page + 1))
        pages_.push_back(*page);
    std::sort(pages_.begin(), pages_.end());
    pages_.erase(std::unique(pages_.begin(), pages_.end()), pages_.end());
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
            byPage_.push_back({run.page, run.count, first});
            first += run.count;
        }
        std::stable_sort(byPage_.begin(), byPage_.end(), [](const RunAt& a, const RunAt& b) { return a.page < b.page; });
    }
    auto run = std::lower_bound(byPage_.begin(), byPage_.end(), id.page,
                                [](const RunAt& r, std::uint32_t page) { return r.page < page; });
    for (; run != byPage_.end() && run->page == id.page; ++run) {
        const auto begin = slots_.begin() + static_cast<std::ptrdiff_t>(run->first);
        const auto found = std::find(begin, begin + run->count, id.row);
        if (found != begin + run->count) return static_cast<std::size_t>(found - slots_.begin());
    }
    return slots_.size();
}

bool ScanMemo::patch(RowId id, std::span<const Stored> stored) {
    const std::size_t at = find(id);
    if (at == slots_.size() || stored.size() != columns_.size()) return false;
    for (std::size_t k = 0; k < stored.size(); ++k) {
        // NULL is code 0, as a scan learns it.
        const std::uint8_t code = stored[k] ? values_.codeOf(*stored[k]) : 0;
        if (stored[k] && code == 0) return false;
        codes_[at * columns_.size() + k] = code;
    }
    return true;
}

void ScanMemo::idsAt(std::span<const std::size_t> rows, std::vector<RowId>& out) const {
    std::size_t first = 0;  // of the run at `run`
    auto run = runs_.begin();
    for (const std::size_t row : rows) {
        while (row >= first + run->count) first += (run++)->count;
        out.push_back(RowId{run->page, slots_[row]});
    }
}

bool ScanMemo::add(std::span<const RowId> ids, std::span<const std::uint8_t> codes, const ValueCodes& coding) {
    if (!fits(slots_.size() + ids.size(), columns_.size())) return false;
    std::array<std::uint8_t, ValueCodes::kMostValues + 1> ours{};  // their code -> ours
    for (std::size_t k = 0; k < coding.values().size(); ++k)
        if ((ours[k + 1] = values_.codeOf(coding.values()[k])) == 0) return false;
    for (const RowId& id : ids) {
        if (runs_.empty() || runs_.back().page != id.page) runs_.push_back({id.page, 0});
        ++runs_.back().count;
        slots_.push_back(id.row);
    }
    const std::size_t at = codes_.size();
    codes_.resize(at + codes.size());
    // Through plain pointers: a byte stored through the vector could be its own
    // pointer, which would be read again for every code.
    std::uint8_t* to = codes_.data() + at;
    for (const std::uint8_t code : codes) *to++ = ours[code];
    return true;
}

}  // namespace jet
