/*
 * Reads the bytes of a memo or OLE value from its field in a row. readLongValue checks the field
 * and answers inline values itself; the others go to readStoredLongValue, which fetches one row or
 * follows a chain until the stated length is reached. The length in the field decides how much is
 * returned, and a row or chain that holds less is reported as damage.
 */
#include "jet/format/long_value.h"

#include <algorithm>
#include <set>

#include "jet/format/data_page.h"
#include "jet/layout/long_value.h"
#include "jet/pager/page.h"
#include "jet/pager/pager.h"

namespace jet {

namespace {
using namespace layout::long_value;

// A value kept in long-value rows: one row, or a chain of them.
Bytes readStoredLongValue(Pager& pager, std::span<const std::uint8_t> field, const ErrorContext& where, const std::string& what) {
    // One word carries both the length and the storage form flags, so the length has to be masked
    // out.
    std::uint32_t word = le32(field.data() + kLengthAndForm);
    std::uint32_t length = word & kLengthMask;
    if (field.size() != kLongValueFieldLength)
        where.damaged(what + ": the long-value field has " + std::to_string(field.size()) + " bytes, not " +
                      std::to_string(kLongValueFieldLength));
    RowId at = RowId::fromPacked(le32(field.data() + kFirstRow));
    // An empty value needs no row, so its row pointer is not followed.
    if (length == 0)
        return {};

    if (word & kSingleRow) {
        RowAt row = rowAt(pager, at, kLvalOwner, where, what + ", long-value row");
        auto bytes = row.bytes();
        // A longer row is accepted and its surplus ignored; just a shorter one is damage.
        if (bytes.size() < length)
            where.damaged(what + ": the long value claims " + std::to_string(length) + " bytes but its row holds " +
                          std::to_string(bytes.size()));
        auto value = bytes.first(length);
        return Bytes(value.begin(), value.end());
    }

    Bytes out;
    // The length is only a claim until the rows are read, so at most 64 KB is reserved up front
    // and the buffer grows with real data.
    out.reserve(std::min<std::size_t>(length, 1u << 16));
    std::set<std::uint32_t> visited;
    while (out.size() < length) {
        if (at.page == 0 && at.row == 0)
            where.damaged(what + ": the long-value chain ends after " + std::to_string(out.size()) + " of " +
                          std::to_string(length) + " bytes");
        // Needed for the loop to end: a row with a pointer but no data adds nothing to `out`, so a
        // cycle of such rows would never reach the length.
        if (!visited.insert(at.packed()).second)
            where.damaged(what + ": the long-value chain returns to row " + std::to_string(at.row) + " of page " +
                          std::to_string(at.page));
        RowAt row = rowAt(pager, at, kLvalOwner, where, what + ", long-value chain");
        auto bytes = row.bytes();
        // Without room for the next-row pointer, the subtraction below would wrap around.
        if (bytes.size() < kChainData)
            where.damaged(what + ": a long-value chain row is " + std::to_string(bytes.size()) + " bytes long");
        // The last row may hold more than is wanted: with 4,000 of 5,000 bytes read, a row with
        // 1,500 data bytes gives 1,000.
        std::size_t take = std::min<std::size_t>(bytes.size() - kChainData, length - out.size());
        out.insert(out.end(), bytes.begin() + kChainData, bytes.begin() + kChainData + static_cast<std::ptrdiff_t>(take));
        at = RowId::fromPacked(le32(bytes.data() + kNextRow));
    }
    return out;
}

}  // namespace


Bytes readLongValue(Pager& pager, std::span<const std::uint8_t> field, const ErrorContext& where,
                    const std::function<std::string()>& describe) {
    if (field.size() < kLongValueFieldLength)
        where.damaged(describe() + ": the long-value field has " + std::to_string(field.size()) + " bytes, not " +
                      std::to_string(kLongValueFieldLength) + " or more");
    std::uint32_t word = le32(field.data() + kLengthAndForm);
    std::uint32_t length = word & kLengthMask;
    if ((word & kInline) && (word & kSingleRow))
        where.damaged(describe() + ": the long-value field claims two storage forms");
    if (word & kInline) {
        // Inline content runs to the end of the field, so its size must match the stated length
        // exactly.
        if (field.size() - kLongValueFieldLength != length)
            where.damaged(describe() + ": the inline long value claims " + std::to_string(length) + " bytes but holds " +
                          std::to_string(field.size() - kLongValueFieldLength));
        return Bytes(field.begin() + kLongValueFieldLength, field.end());
    }
    return readStoredLongValue(pager, field, where, describe());
}

}  // namespace jet
