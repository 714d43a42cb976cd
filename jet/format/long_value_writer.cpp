#include "jet/format/long_value_writer.h"

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/format/data_page_writer.h"

namespace jet {

namespace {

using namespace layout::long_value;

// A page of the column that cannot take the smallest value stored out of a
// row (65 bytes) is no longer a place for new values.
constexpr std::size_t kSmallestLongValueRow = kMaxInlineLongValue + 1;

Bytes field(std::uint32_t lengthAndFlags, RowId first) {
    Bytes f(kLongValueFieldLength, 0);
    wr::put32(f, kLengthAndForm, lengthAndFlags);
    wr::put32(f, kFirstRow, first.packed());
    return f;
}

PlacementMaps lvalMaps(const LongValueMaps& maps, ErrorContext column) {
    if (maps.ownedPages.page == 0) column.damaged("the column has no map of its long-value pages");
    PlacementMaps p;
    p.owner = kLvalOwner;
    p.owned = maps.ownedPages;
    // Some system tables store 0 here; such a map is never consulted.
    if (maps.freePages.page != 0)
        p.free = maps.freePages;
    p.smallestRow = kSmallestLongValueRow;
    p.place = std::move(column);
    return p;
}

}  // namespace

Bytes inlineLongValueField(const Bytes& content) {
    Bytes f = field(kInline | static_cast<std::uint32_t>(content.size()), RowId{});
    f.insert(f.end(), content.begin(), content.end());
    return f;
}

LongValueWriter::LongValueWriter(WriteBatch& batch, PageAllocator& allocator, const LongValueMaps& maps,
                                 ErrorContext column)
    : placer_(batch, allocator, lvalMaps(maps, std::move(column))) {}

Bytes LongValueWriter::store(const Bytes& content) {
    auto length = static_cast<std::uint32_t>(content.size());
    if (content.size() <= kMaxSingleLongValue) {
        RowId at = placer_.place(content, 0, WritePhase::Unreferenced);
        return field(kSingleRow | length, at);
    }
    // Last chunk first, so that each row can name its successor.
    std::size_t chunks = (content.size() + kChainChunk - 1) / kChainChunk;
    RowId next{};
    for (std::size_t i = chunks; i-- > 0;) {
        std::size_t from = i * kChainChunk;
        std::size_t to = std::min(content.size(), from + kChainChunk);
        Bytes row(kChainData, 0);
        wr::put32(row, kNextRow, next.packed());
        row.insert(row.end(), content.begin() + static_cast<std::ptrdiff_t>(from),
                   content.begin() + static_cast<std::ptrdiff_t>(to));
        next = placer_.place(row, 0, WritePhase::Unreferenced);
    }
    return field(length, next);
}

}  // namespace jet
