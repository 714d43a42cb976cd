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
