/*
 * Reads a usage map row into memory once and answers from that copy which pages are listed.
 * Loading checks the row, the type of each bitmap page it names and the listing as a whole, and
 * keeps the error context so that a later search can report the same place. An inline map is then
 * answered from its copied bitmap alone, while a reference map keeps only its slot numbers and
 * fetches bitmap pages through the pager on demand. In both forms bit k of a bitmap stands for
 * page base + k, the lowest bit of a byte first.
 */
#include "jet/format/usage_map.h"

#include "jet/format/data_page.h"
#include "jet/format/map_listing.h"
#include "jet/pager/pager.h"

namespace jet {

namespace usage_map = layout::usage_map;

UsageMap UsageMap::load(Pager& pager, RowId ref, const ErrorContext& where, const std::string& what, std::uint32_t owner) {
    RowAt row = rowAt(pager, ref, owner, where, what);
    auto bytes = row.bytes();
    UsageMap map;
    map.ref_ = ref;
    map.where_ = where;
    map.what_ = what;
    if (bytes.empty())
        where.damaged(what + ": the map row is empty");
    map.type_ = bytes[usage_map::kType];
    if (map.type_ == usage_map::kInline) {
        if (bytes.size() < usage_map::kInlineBitmap)
            where.damaged(what + ": the inline map row is " + std::to_string(bytes.size()) + " bytes long");
        map.start_ = le32(bytes.data() + usage_map::kStartPage);
        map.bitmap_.assign(bytes.begin() + usage_map::kInlineBitmap, bytes.end());
    } else if (map.type_ == usage_map::kReference) {
        for (std::size_t at = usage_map::kSlots; at + usage_map::kSlotLength <= bytes.size(); at += usage_map::kSlotLength) {
            std::uint32_t slot = le32(bytes.data() + at);
            if (slot != 0) {
                checkPageNumber(pager, slot, where, what);
                PageRef p = pager.page(slot);
                if ((*p)[layout::page::kType] != layout::page::kBitmapPage)
                    where.damaged(what + ": bitmap page " + std::to_string(slot) + " has type " +
                                  std::to_string((*p)[layout::page::kType]));
            }
            // Zero slots are kept too: a slot's index gives the range of pages it covers, so
            // dropping one would shift every range after it.
            map.slots_.push_back(slot);
        }
    } else {
        where.damaged(what + ": unknown map type " + std::to_string(map.type_));
    }
    PageRef held;
    // The span points into the page that `held` keeps, and the next call replaces that page, so
    // only the latest span may be used.
    auto bitmap = [&pager, &held](std::uint32_t page) {
        held = pager.page(page);
        return std::span<const std::uint8_t>(*held);
    };
    if (auto fault = mapListingFault(bytes, ref.page, pager.pageCount(), bitmap))
        where.damaged(what + ": " + *fault);
    return map;
}

// k is the bit and page is base + k, and the two must move together. With base 16 and from 27, k
// starts at 11, which is bit 3 of byte 1. The end is worked out in 64 bits because base + bytes *
// 8 can pass 32 bits.
std::optional<std::uint32_t> UsageMap::nextInBitmap(const std::uint8_t* bits, std::size_t bytes, std::uint32_t base,
                                                    std::uint32_t from, std::uint32_t limit) const {
    std::uint64_t end = std::min<std::uint64_t>(static_cast<std::uint64_t>(base) + bytes * 8, limit);
    std::uint64_t k = from > base ? from - base : 0;
    for (std::uint64_t page = base + k; page < end; ++k, ++page) {
        std::uint8_t byte = bits[k / 8];
        // Skips only from a byte boundary, and the loop's own increment adds the eighth step. A
        // search starting inside a zero byte walks bit by bit to the next boundary.
        if (byte == 0 && k % 8 == 0) {  // skip empty bytes quickly
            k += 7;
            page += 7;
            continue;
        }
        if (byte & (1u << (k % 8)))
            return static_cast<std::uint32_t>(page);
    }
    return std::nullopt;
}

std::optional<std::uint32_t> UsageMap::next(Pager& pager, std::uint32_t from) const {
    std::uint32_t limit = pager.pageCount();
    if (type_ == usage_map::kInline)
        return nextInBitmap(bitmap_.data(), bitmap_.size(), start_, from, limit);
    // Slots before this one cover only lower pages. In later slots base is above `from`, so the
    // search begins at bit 0.
    for (std::size_t i = from / kPagesPerBitmapPage; i < slots_.size(); ++i) {
        if (slots_[i] == 0)
            continue;
        auto base = static_cast<std::uint32_t>(i * kPagesPerBitmapPage);
        if (base >= limit)
            break;
        PageRef p = pager.page(slots_[i]);
        if ((*p)[layout::page::kType] != layout::page::kBitmapPage)  // the cache may have been refreshed by a writer
            where_.damaged(what_ + ": bitmap page " + std::to_string(slots_[i]) + " has type " +
                           std::to_string((*p)[layout::page::kType]));
        if (auto found = nextInBitmap(p->data() + usage_map::kBitmapPageBits, kPageSize - usage_map::kBitmapPageBits,
                                      base, from, limit))
            return found;
    }
    return std::nullopt;
}

std::vector<std::uint32_t> UsageMap::pages() const {
    std::vector<std::uint32_t> pages{ref_.page};
    for (std::uint32_t slot : slots_)
        if (slot != 0)
            pages.push_back(slot);
    return pages;
}

bool UsageMap::contains(Pager& pager, std::uint32_t page) const {
    if (type_ == usage_map::kInline) {
        // Testing against start_ first keeps the unsigned subtraction from wrapping.
        if (page < start_ || (page - start_) / 8 >= bitmap_.size())
            return false;
        std::uint32_t k = page - start_;
        return bitmap_[k / 8] & (1u << (k % 8));
    }
    std::size_t i = page / kPagesPerBitmapPage;
    if (i >= slots_.size() || slots_[i] == 0)
        return false;
    std::uint32_t k = page % kPagesPerBitmapPage;
    // lastSlot_ starts at 0, which is a real slot, so the empty lastBitmap_ is what tells that
    // nothing has been read yet.
    if (!lastBitmap_ || lastSlot_ != i) {
        lastBitmap_ = pager.page(slots_[i]);
        lastSlot_ = i;
    }
    return (*lastBitmap_)[usage_map::kBitmapPageBits + k / 8] & (1u << (k % 8));
}

}  // namespace jet
