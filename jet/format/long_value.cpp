#include "jet/format/long_value.h"

#include <algorithm>
#include <set>

#include "jet/format/data_page.h"
#include "jet/pager/page.h"
#include "jet/pager/pager.h"

namespace jet {

namespace {
constexpr std::uint32_t kInline = 0x80000000u;
constexpr std::uint32_t kSingleRow = 0x40000000u;
constexpr std::uint32_t kLengthMask = 0x3FFFFFFFu;
constexpr std::size_t kFieldHeader = 12;

RowId pointerAt(const std::uint8_t* p) { return RowId{le24(p + 1), p[0]}; }

// A value kept in long-value rows: one row, or a chain of them.
Bytes readStoredLongValue(Pager& pager, std::span<const std::uint8_t> field, const Where& where, const std::string& what) {
    std::uint32_t word = le32(field.data());
    std::uint32_t length = word & kLengthMask;
    if (field.size() != kFieldHeader)
        where.damaged(what + ": the long-value field has " + std::to_string(field.size()) + " bytes, not 12");
    RowId at = pointerAt(field.data() + 4);
    if (length == 0)
        return {};

    if (word & kSingleRow) {
        RowAt row = rowAt(pager, at, kLvalMarker, where, what + ", long-value row");
        auto bytes = row.bytes();
        if (bytes.size() < length)
            where.damaged(what + ": the long value claims " + std::to_string(length) + " bytes but its row holds " +
                          std::to_string(bytes.size()));
        auto value = bytes.first(length);
        return Bytes(value.begin(), value.end());
    }

    Bytes out;
    out.reserve(std::min<std::size_t>(length, 1u << 16));
    std::set<std::uint32_t> visited;
    while (out.size() < length) {
        if (at.page == 0 && at.row == 0)
            where.damaged(what + ": the long-value chain ends after " + std::to_string(out.size()) + " of " +
                          std::to_string(length) + " bytes");
        if (!visited.insert(at.packed()).second)
            where.damaged(what + ": the long-value chain returns to row " + std::to_string(at.row) + " of page " +
                          std::to_string(at.page));
        RowAt row = rowAt(pager, at, kLvalMarker, where, what + ", long-value chain");
        auto bytes = row.bytes();
        if (bytes.size() < 4)
            where.damaged(what + ": a long-value chain row is " + std::to_string(bytes.size()) + " bytes long");
        std::size_t take = std::min<std::size_t>(bytes.size() - 4, length - out.size());
        out.insert(out.end(), bytes.begin() + 4, bytes.begin() + 4 + static_cast<std::ptrdiff_t>(take));
        at = pointerAt(bytes.data());
    }
    return out;
}

}  // namespace


Bytes readLongValue(Pager& pager, std::span<const std::uint8_t> field, const Where& where,
                    const std::function<std::string()>& describe) {
    if (field.size() < kFieldHeader)
        where.damaged(describe() + ": the long-value field has " + std::to_string(field.size()) + " bytes, not 12 or more");
    std::uint32_t word = le32(field.data());
    std::uint32_t length = word & kLengthMask;
    if ((word & kInline) && (word & kSingleRow))
        where.damaged(describe() + ": the long-value field claims two storage forms");
    if (word & kInline) {
        if (field.size() - kFieldHeader != length)
            where.damaged(describe() + ": the inline long value claims " + std::to_string(length) + " bytes but holds " +
                          std::to_string(field.size() - kFieldHeader));
        return Bytes(field.begin() + kFieldHeader, field.end());
    }
    return readStoredLongValue(pager, field, where, describe());
}

}  // namespace jet
