#include "jet/format/map_listing.h"

#include <cstring>
#include <vector>

#include "jet/base/bytes.h"
#include "jet/layout/usage_map.h"

namespace jet {

namespace {


// The index of the first byte at or after `from` that is not zero, or
// bits.size(). Eight bytes at a time: every write checks the maps it uses,
// and past the end of the file a bitmap page is all zeros.
std::size_t firstNonZeroByte(std::span<const std::uint8_t> bits, std::size_t from) {
    std::uint64_t word = 0;
    while (from + sizeof word <= bits.size()) {
        std::memcpy(&word, bits.data() + from, sizeof word);
        if (word != 0)
            break;
        from += sizeof word;
    }
    while (from < bits.size() && bits[from] == 0)
        ++from;
    return from;
}

// The first set bit at or after bit k, if any.
std::optional<std::size_t> firstSetFrom(std::span<const std::uint8_t> bits, std::size_t k) {
    while (k < bits.size() * 8) {
        if (k % 8 == 0) {
            k = firstNonZeroByte(bits, k / 8) * 8;
            if (k >= bits.size() * 8)
                return std::nullopt;
        }
        if ((static_cast<unsigned>(bits[k / 8]) >> (k % 8)) & 1u)
            return k;
        ++k;
    }
    return std::nullopt;
}

bool bitSet(std::span<const std::uint8_t> bits, std::size_t k) {
    return k / 8 < bits.size() && ((static_cast<unsigned>(bits[k / 8]) >> (k % 8)) & 1u);
}

std::string pastTheEnd(std::uint64_t page, std::uint32_t pageCount) {
    return "it lists page " + std::to_string(page) + ", past the end of the file (" + std::to_string(pageCount) +
           " pages)";
}

}  // namespace

std::optional<std::string> mapListingFault(std::span<const std::uint8_t> row, std::uint32_t rowPage,
                                           std::uint32_t pageCount, const BitmapPageFetch& bitmap) {
    const std::string ownPage = "which holds the map itself";
    using namespace layout::usage_map;
    if (row.size() >= kInlineBitmap && row[kType] == kInline) {
        const std::uint32_t first = wr::get32(row, kStartPage);
        const auto bits = row.subspan(kInlineBitmap);
        if (auto k = firstSetFrom(bits, pageCount > first ? pageCount - first : 0))
            return pastTheEnd(std::uint64_t{first} + *k, pageCount);
        if (rowPage >= first && bitSet(bits, rowPage - first))
            return "it lists page " + std::to_string(rowPage) + ", " + ownPage;
        return std::nullopt;
    }
    const std::size_t slots = row.size() >= kSlots ? (row.size() - kSlots) / kSlotLength : 0;
    auto slotPage = [&](std::size_t i) { return wr::get32(row, slotAt(i)); };
    // The bits of a bitmap page, fetched once while the same one is asked
    // for (below 128 MB a file has only one).
    std::uint32_t fetchedPage = 0;
    std::span<const std::uint8_t> fetched;
    auto bitsOf = [&](std::uint32_t page) {
        if (fetched.empty() || page != fetchedPage) {
            fetched = bitmap(page).subspan(kBitmapPageBits);
            fetchedPage = page;
        }
        return fetched;
    };
    for (std::size_t i = pageCount / kPagesPerBitmapPage; i < slots; ++i) {
        if (slotPage(i) == 0)
            continue;
        const std::uint64_t base = i * std::uint64_t{kPagesPerBitmapPage};
        // Only the slot holding the end starts past its first bit, by less than one bitmap page.
        const auto from = static_cast<std::size_t>(pageCount > base ? pageCount - base : 0);
        if (auto k = firstSetFrom(bitsOf(slotPage(i)), from))
            return pastTheEnd(base + *k, pageCount);
    }
    std::vector<std::uint32_t> own{rowPage};
    for (std::size_t i = 0; i < slots; ++i)
        if (slotPage(i) != 0)
            own.push_back(slotPage(i));
    for (std::uint32_t page : own) {
        const std::size_t i = page / kPagesPerBitmapPage;
        if (page < pageCount && i < slots && slotPage(i) != 0 &&
            bitSet(bitsOf(slotPage(i)), page % kPagesPerBitmapPage))
            return "it lists page " + std::to_string(page) + ", " + ownPage;
    }
    return std::nullopt;
}

}  // namespace jet
