// Usage maps: which pages belong to a table, an index or a long-value column.
// Inline maps (type 0) carry a bitmap; reference maps (type 1) name bitmap
// pages (type 0x05). Pages are found one at a time, so memory stays flat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jet/format/schema.h"
#include "jet/base/error.h"
#include "jet/layout/usage_map.h"
#include "jet/pager/page.h"

namespace jet {

class Pager;

class UsageMap {
public:
    // Reads the map row at `ref`; `what` names the map in errors. Map rows sit
    // on data pages whose owner field is `owner` (0, or 1 for the global map).
    static UsageMap load(Pager& pager, RowId ref, const ErrorContext& where, const std::string& what,
                         std::uint32_t owner = 0);

    // The lowest listed page ≥ from, if any. Listed pages beyond the end of
    // the file are not returned (the global map covers them on purpose).
    std::optional<std::uint32_t> next(Pager& pager, std::uint32_t from) const;
    // Keeps the bitmap page it read last: a map read before a write is
    // stale anyway, and its owner reads it again.
    bool contains(Pager& pager, std::uint32_t page) const;

    std::uint8_t type() const { return type_; }
    // The pages the map was read from: its row's page and its bitmap pages.
    std::vector<std::uint32_t> pages() const;
    RowId ref() const { return ref_; }

private:
    UsageMap() = default;
    std::optional<std::uint32_t> nextInBitmap(const std::uint8_t* bits, std::size_t bytes, std::uint32_t base,
                                              std::uint32_t from, std::uint32_t limit) const;

    RowId ref_;
    std::uint8_t type_ = 0;
    std::uint32_t start_ = 0;              // inline: page of bit 0
    std::vector<std::uint8_t> bitmap_;      // inline
    std::vector<std::uint32_t> slots_;      // reference: bitmap pages, 0 = none
    ErrorContext where_;
    std::string what_;
    mutable std::size_t lastSlot_ = 0;
    mutable PageRef lastBitmap_;
};

}  // namespace jet
