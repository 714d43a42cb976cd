#include "jet/format/map_listing.h"

#include <algorithm>
#include <vector>

#include "jet/format/write_bytes.h"

namespace jet {

namespace {

constexpr std::uint32_t kPagesPerBitmapPage = (4096 - 4) * 8;

// The first set bit at or after bit k, if any; empty bytes are passed over a
// byte at a time.
std::optional<std::size_t> firstSetFrom(std::span<const std::uint8_t> bits, std::size_t k) {
    while (k < bits.size() * 8) {
        if (k % 8 == 0) {
            const auto set = std::find_if(bits.begin() + static_cast<std::ptrdiff_t>(k / 8), bits.end(),
                                          [](std::uint8_t b) { return b != 0; });
            if (set == bits.end())
                return std::nullopt;
            k = static_cast<std::size_t>(set - bits.begin()) * 8;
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
    if (row.size() >= 5 && row[0] == 0) {
        const std::uint32_t first = wr::get32(row, 1);
        const auto bits = row.subspan(5);
        if (auto k = firstSetFrom(bits, pageCount > first ? pageCount - first : 0))
            return pastTheEnd(std::uint64_t{first} + *k, pageCount);
        if (rowPage >= first && bitSet(bits, rowPage - first))
            return "it lists page " + std::to_string(rowPage) + ", " + ownPage;
        return std::nullopt;
    }
    const std::size_t slots = row.size() >= 1 ? (row.size() - 1) / 4 : 0;
    auto slotPage = [&](std::size_t i) { return wr::get32(row, 1 + 4 * i); };
    for (std::size_t i = pageCount / kPagesPerBitmapPage; i < slots; ++i) {
        if (slotPage(i) == 0)
            continue;
        const std::uint64_t base = i * std::uint64_t{kPagesPerBitmapPage};
        if (auto k = firstSetFrom(bitmap(slotPage(i)).subspan(4), pageCount > base ? pageCount - base : 0))
            return pastTheEnd(base + *k, pageCount);
    }
    std::vector<std::uint32_t> own{rowPage};
    for (std::size_t i = 0; i < slots; ++i)
        if (slotPage(i) != 0)
            own.push_back(slotPage(i));
    for (std::uint32_t page : own) {
        const std::size_t i = page / kPagesPerBitmapPage;
        if (page < pageCount && i < slots && slotPage(i) != 0 &&
            bitSet(bitmap(slotPage(i)).subspan(4), page % kPagesPerBitmapPage))
            return "it lists page " + std::to_string(page) + ", " + ownPage;
    }
    return std::nullopt;
}

}  // namespace jet
