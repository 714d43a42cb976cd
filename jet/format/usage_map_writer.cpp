/*
 * Reads and changes a usage map, a set of page numbers kept as bits, through a write batch. The
 * public reads and changes start from load, which finds and validates the row, then work on the
 * bitmap in the row or on the bitmap pages its slots name. Changes meet in setBit, which writes
 * the bit in place where it can, and otherwise moves the inline window or converts the row and
 * goes on with the reference form. Bitmap pages are made before the row that names them is edited,
 * and what they say past the file's end is settled after that.
 */
#include "jet/format/usage_map_writer.h"

#include <algorithm>
#include <cstring>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/format/data_page_writer.h"
#include "jet/format/map_listing.h"
#include "jet/format/usage_map_trust.h"
#include "jet/layout/usage_map.h"
#include "jet/pager/pager.h"
#include "jet/pager/write_batch.h"

namespace jet {

namespace {

using namespace layout::usage_map;

// Appends the pages whose bits are set, skipping empty bytes quickly.
void collect(std::span<const std::uint8_t> bits, std::uint32_t base, std::vector<std::uint32_t>& out) {
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == 0)
            continue;
        // Lowest bit first, so the output ascends and its last element is the highest page: with
        // base 800, byte 2 holding 0x05 gives 816 and 818.
        for (unsigned b = 0; b < 8; ++b)
            if ((static_cast<unsigned>(bits[i]) >> b) & 1u)
                out.push_back(base + static_cast<std::uint32_t>(i * 8 + b));
    }
}

// Needs at least 8 bytes, as the copy has a fixed size; memcpy also reads them whatever their
// alignment.
bool allZero(std::span<const std::uint8_t> bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data(), sizeof word);
    return word == 0;
}

// Visits the pages whose bits are set, highest first; false once `visit` stopped.
bool collectDescending(std::span<const std::uint8_t> bits, std::uint32_t base,
                       const std::function<bool(std::uint32_t)>& visit) {
    static constexpr std::uint8_t kZeros[64] = {};
    for (std::size_t i = bits.size(); i-- > 0;) {
        // Maps are mostly empty far from the pages in use (a table's free
        // pages are looked up on every row it places): skip zeros 64 bytes
        // at a time, then a word at a time.
        while (i >= 64 && std::memcmp(bits.data() + i - 63, kZeros, sizeof kZeros) == 0)
            i -= 64;
        // Stopping below 8 keeps the unsigned index from wrapping. With i = 20 and bytes 13 to 20
        // zero, i becomes 12 and bytes 5 to 12 are tried next; the last few bytes are looked at
        // singly below.
        while (i >= 8 && allZero(bits.subspan(i - 7, 8)))
            i -= 8;
        if (bits[i] == 0)
            continue;
        for (unsigned b = 8; b-- > 0;)
            if (((static_cast<unsigned>(bits[i]) >> b) & 1u) && !visit(base + static_cast<std::uint32_t>(i * 8 + b)))
                return false;
    }
    return true;
}

bool getBit(std::span<const std::uint8_t> bits, std::size_t k) {
    return (static_cast<unsigned>(bits[k / 8]) >> (k % 8)) & 1u;
}

// The caller keeps k inside the bitmap; nothing here checks it. Bit 10 is bit 2 of byte 1, mask
// 0x04.
void putBit(std::span<std::uint8_t> bits, std::size_t k, bool on) {
    auto mask = static_cast<std::uint8_t>(1u << (k % 8));
    bits[k / 8] = static_cast<std::uint8_t>(on ? (bits[k / 8] | mask) : (bits[k / 8] & ~mask));
}

// Sets bit k and every bit after it.
void setFrom(std::span<std::uint8_t> bits, std::size_t k) {
    // Single bits up to the next byte boundary, then whole bytes: from k = 11 in four bytes, bits
    // 11 to 15 are set here and bytes 2 and 3 are filled below. A k past the end changes nothing.
    for (; k % 8 != 0 && k / 8 < bits.size(); ++k)
        putBit(bits, k, true);
    if (k / 8 < bits.size())
        std::fill(bits.begin() + static_cast<std::ptrdiff_t>(k / 8), bits.end(), std::uint8_t{0xFF});
}

// Used for edits of the row and of bits in pages it already names. A bitmap page being made is
// edited as Unreferenced for either kind of list.
WritePhase phaseOf(UsageMapWriter::Lists lists) {
    return lists == UsageMapWriter::Lists::FreePages ? WritePhase::Unreferenced : WritePhase::Maps;
}

}  // namespace

struct UsageMapWriter::Row {
    std::size_t start = 0;  // of the row in its page
    std::size_t length = 0;
    std::uint8_t type = 0;
};

UsageMapWriter::UsageMapWriter(WriteBatch& batch, RowId where, ErrorContext owner, std::string what, Lists lists,
                               UsageMapTrust* trust)
    : batch_(batch), where_(where), owner_(std::move(owner)), what_(std::move(what)), lists_(lists), trust_(trust) {}

ErrorContext UsageMapWriter::place() const { return owner_.withFile(batch_.pager().pathText()); }

// In a file of 100 pages a free-page map that does not reach page 100 calls it free, but page 99
// not free. For maps of pages in use the answer is always false.
bool UsageMapWriter::unreachedBit(std::uint32_t page) const {
    return lists_ == Lists::FreePages && page >= batch_.pageCount();
}

UsageMapWriter::Row UsageMapWriter::load() {
    auto fail = [&](const std::string& why) -> Row {
        place().damaged(what_ + ": " + why);
    };
    if (where_.page == 0 || where_.page >= batch_.pageCount())
        return fail("the map row points outside the file");
    auto page = batch_.read(where_.page);
    if (page[layout::page::kType] != layout::page::kDataPage)
        return fail("the map row is not on a data page");
    RowExtent e = rowExtent(page, where_.row);
    Row r{e.start, e.end - e.start, 0};
    // The bitmap's length is later taken as length minus kInlineBitmap in unsigned arithmetic,
    // which a shorter row would wrap.
    if (r.length < kInlineBitmap)
        return fail("the map row is too short");
    r.type = page[e.start + kType];
    if (r.type > kReference)
        return fail("the map has an unknown type " + std::to_string(r.type));
    // Runs at the first load of this writer only; the flag spares later loads the walk over the
    // whole map.
    if (lists_ == Lists::PagesInUse && !listingChecked_)
        checkListing(r);
    return r;
}

void UsageMapWriter::checkListing(const Row& r) {
    listingChecked_ = true;
    if (trust_ && trust_->trusts(batch_, where_))
        return;
    const auto stored = batch_.read(where_.page).subspan(r.start, r.length);
    const Bytes row(stored.begin(), stored.end());  // kept while bitmap pages are read
    // Trust rests on every page the check looked at, so the list starts with the row's own page
    // and the callback adds each bitmap page asked for.
    std::vector<std::uint32_t> pagesRead{where_.page};
    auto bitmap = [&](std::uint32_t mapPage) {
        pagesRead.push_back(mapPage);
        return bitmapPage(mapPage);
    };
    if (auto fault = mapListingFault(row, where_.page, batch_.pageCount(), bitmap))
        place().damaged(what_ + ": " + *fault);
    if (trust_)
        trust_->remember(batch_, where_, pagesRead);
}

std::vector<std::uint32_t> UsageMapWriter::pages() {
    Row r = load();
    auto page = batch_.read(where_.page);
    auto row = page.subspan(r.start, r.length);
    std::vector<std::uint32_t> out;
    if (r.type == kInline) {
        std::uint32_t first = wr::get32(row, kStartPage);
        collect(row.subspan(kInlineBitmap), first, out);
        return out;
    }
    for (std::size_t i = 0; i < (r.length - kSlots) / kSlotLength; ++i) {
        std::uint32_t mapPage = wr::get32(row, slotAt(i));
        if (mapPage == 0)
            continue;
        // Slot i covers the pages from i * kPagesPerBitmapPage, so walking the slots in order
        // keeps the result ascending.
        collect(bitmapPage(mapPage).subspan(kBitmapPageBits), static_cast<std::uint32_t>(i * kPagesPerBitmapPage), out);
    }
    return out;
}

void UsageMapWriter::visitDescending(const std::function<bool(std::uint32_t)>& visit) {
    Row r = load();
    auto row = batch_.read(where_.page).subspan(r.start, r.length);
    // Only the bytes whose bits name pages of the file: a bitmap page covers
    // far more pages than most files have.
    const std::uint32_t pages = batch_.pageCount();
    auto inFile = [pages](std::span<const std::uint8_t> bits, std::uint32_t base) {
        // Rounds up to whole bytes: with 100 pages and base 0, 13 bytes are kept, which reach page
        // 103. A base at or past the end keeps none.
        const std::size_t bytes = pages > base ? (std::size_t{pages - base} + 7) / 8 : 0;
        return bits.first(std::min(bits.size(), bytes));
    };
    // Drops the few bits of the last byte that lie past the end; returning true for them lets the
    // walk go on to lower pages.
    auto visitInFile = [&](std::uint32_t p) { return p >= pages || visit(p); };
    if (r.type == kInline) {
        const std::uint32_t base = wr::get32(row, kStartPage);
        collectDescending(inFile(row.subspan(kInlineBitmap), base), base, visitInFile);
        return;
    }
    for (std::size_t i = (r.length - kSlots) / kSlotLength; i-- > 0;) {
        std::uint32_t mapPage = wr::get32(row, slotAt(i));
        const auto base = static_cast<std::uint32_t>(i * kPagesPerBitmapPage);
        // A slot that starts past the end is passed over before its bitmap page is read.
        if (mapPage == 0 || base >= pages)
            continue;
        if (!collectDescending(inFile(bitmapPage(mapPage).subspan(kBitmapPageBits), base), base, visitInFile))
            return;
    }
}

bool UsageMapWriter::contains(std::uint32_t page) {
    Row r = load();
    auto row = batch_.read(where_.page).subspan(r.start, r.length);
    if (r.type == kInline) {
        std::uint32_t first = wr::get32(row, kStartPage);
        // The first test must come before the subtraction, which would wrap for a page below the
        // window.
        if (page < first || page - first >= (r.length - kInlineBitmap) * 8)
            return unreachedBit(page);
        return getBit(row.subspan(kInlineBitmap), page - first);
    }
    std::size_t slot = page / kPagesPerBitmapPage;
    // A slot the row has no room for is treated like an empty one, so both get the answer for
    // unreached pages.
    std::uint32_t mapPage = slot < (r.length - kSlots) / kSlotLength ? wr::get32(row, slotAt(slot)) : 0;
    if (mapPage == 0)
        return unreachedBit(page);
    return getBit(bitmapPage(mapPage).subspan(kBitmapPageBits), page % kPagesPerBitmapPage);
}

std::span<const std::uint8_t> UsageMapWriter::bitmapPage(std::uint32_t mapPage) {
    if (mapPage >= batch_.pageCount() || batch_.read(mapPage)[layout::page::kType] != layout::page::kBitmapPage)
        place().damaged(what_ + ": page " + std::to_string(mapPage) +
                        ", named as one of its bitmap pages, is not a bitmap page");
    return batch_.read(mapPage);
}

void UsageMapWriter::add(std::uint32_t page, const NewPage& newPage) { setBit(page, true, newPage); }

void UsageMapWriter::remove(std::uint32_t page, const NewPage& newPage) { setBit(page, false, newPage); }

void UsageMapWriter::setBit(std::uint32_t pageNo, bool on, const NewPage& newPage) {
    Row r = load();
    if (r.type == kInline) {
        auto row = batch_.read(where_.page).subspan(r.start, r.length);
        std::uint32_t first = wr::get32(row, kStartPage);
        std::size_t window = (r.length - kInlineBitmap) * 8;
        if (pageNo >= first && pageNo - first < window) {
            auto edit = batch_.edit(where_.page, phaseOf(lists_)).subspan(r.start, r.length);
            putBit(edit.subspan(5), pageNo - first, on);
            return;
        }
        // The map already says what is asked. Past this point a map of pages in use can only be
        // adding, while a map of free pages is either adding a page inside the file or removing
        // one past its end.
        if (on == unreachedBit(pageNo))
            return;
        if (lists_ == Lists::PagesInUse) {
            std::vector<std::uint32_t> all = pages();
            all.push_back(pageNo);
            std::sort(all.begin(), all.end());
            // The window starts at a multiple of 8. With 64 bitmap bytes it holds 512 pages:
            // lowest page 810 gives start 808, and page 1312 fits at offset 504; lowest page 805
            // gives start 800, and offset 512 is one too many, so the row is converted.
            if (all.back() - all.front() / 8 * 8 < window) {
                rewriteInline(all);
                return;
            }
        }
        convertToReference(pageNo, newPage);
        // The conversion changed the row's type and contents, so the extent is read anew before
        // the slot code uses it.
        r = load();
    }
    std::size_t slot = pageNo / kPagesPerBitmapPage;
    if (slot >= (r.length - kSlots) / kSlotLength)
        place().fail(ErrorKind::Unsupported, what_ + " cannot list page " + std::to_string(pageNo));
    std::uint32_t mapPage = wr::get32(batch_.read(where_.page).subspan(r.start, r.length), slotAt(slot));
    if (mapPage == 0) {
        // An empty slot already gives this answer, so no bitmap page is spent on it.
        if (on == unreachedBit(pageNo))
            return;
        mapPage = freshBitmapPage(newPage);
        // Comes after the page is made, because making it may extend the file, and the new page
        // must not be marked as lying past the end.
        markPastTheEnd(mapPage, slot);
        auto row = batch_.edit(where_.page, phaseOf(lists_)).subspan(r.start, r.length);
        wr::put32(row, slotAt(slot), mapPage);
    } else {
        // Called for its check alone: a slot naming some other kind of page is reported before a
        // bit in it is changed.
        bitmapPage(mapPage);
    }
    putBit(batch_.edit(mapPage, phaseOf(lists_)).subspan(kBitmapPageBits), pageNo % kPagesPerBitmapPage, on);
}

void UsageMapWriter::rewriteInline(const std::vector<std::uint32_t>& all) {
    Row r = load();
    auto row = batch_.edit(where_.page, phaseOf(lists_)).subspan(r.start, r.length);
    // Must round as the test in setBit does, or the highest page could fall outside the bitmap.
    // The list is never empty, since setBit has just added a page to it.
    std::uint32_t start = all.front() / 8 * 8;
    std::fill(row.begin() + kStartPage, row.end(), std::uint8_t{0});
    wr::put32(row, kStartPage, start);
    for (std::uint32_t p : all)
        putBit(row.subspan(kInlineBitmap), p - start, true);
}

std::uint32_t UsageMapWriter::freshBitmapPage(const NewPage& newPage) {
    // remove defaults to an empty function, so a removal that turns out to need a bitmap page ends
    // here.
    if (!newPage)
        place().fail(ErrorKind::Usage, "a bitmap page for " + what_ + " was needed where none can be made");
    std::uint32_t mapPage = newPage();
    auto fresh = batch_.edit(mapPage, WritePhase::Unreferenced);
    fresh[layout::page::kType] = layout::page::kBitmapPage;
    fresh[layout::page::kMark] = layout::page::kMarkValue;
    return mapPage;
}

void UsageMapWriter::markPastTheEnd(std::uint32_t mapPage, std::size_t slot) {
    std::uint64_t base = slot * std::uint64_t{kPagesPerBitmapPage};
    // Pages in use need no marks, nor does a slot wholly inside the file. If a bitmap page covered
    // 1000 pages and the file had 2300, slot 1 would be left alone, slot 2 set from bit 300 and
    // slot 3 set from bit 0.
    if (lists_ != Lists::FreePages || batch_.pageCount() >= base + kPagesPerBitmapPage)
        return;
    auto bits = batch_.edit(mapPage, WritePhase::Unreferenced).subspan(kBitmapPageBits);
    // The end lies within this slot's bitmap page (see above), so the offset fits.
    setFrom(bits, static_cast<std::size_t>(batch_.pageCount() > base ? batch_.pageCount() - base : 0));
}

// The bitmap pages are made first and told what lies past the end of the
// file once the file has grown by all of them, so that none calls another
// free; then the window's bits are copied, set and clear alike (of a map of
// free pages, those inside the file: past its end the new pages decide).
void UsageMapWriter::convertToReference(std::uint32_t pageNo, const NewPage& newPage) {
    // Taken before any bitmap page is made. If the file has 100 pages and the new ones become 100
    // and 101, old bits are copied up to page 99 and the marks start at 102.
    const std::uint32_t fileEnd = batch_.pageCount();
    Row r = load();
    std::size_t slots = (r.length - kSlots) / kSlotLength;
    auto row = batch_.read(where_.page).subspan(r.start, r.length);
    std::uint32_t first = wr::get32(row, kStartPage);
    // A copy, because the row is overwritten at the end.
    Bytes bits(row.begin() + kInlineBitmap, row.end());
    std::vector<std::uint32_t> listed;
    collect(bits, first, listed);
    // The page about to be changed counts too, so a map that cannot reach it fails before any page
    // is made or the row is touched.
    std::uint32_t highest = listed.empty() ? pageNo : std::max(listed.back(), pageNo);
    if (highest / kPagesPerBitmapPage >= slots)
        place().fail(ErrorKind::Unsupported, what_ + " cannot list page " + std::to_string(highest));
    std::vector<std::uint32_t> mapPages(slots, 0);
    // One bitmap page per slot that has a listed page; the other slots stay 0. If the changed page
    // falls in one of those, setBit makes its bitmap page afterwards.
    for (std::uint32_t p : listed)
        if (std::uint32_t& mp = mapPages[p / kPagesPerBitmapPage]; mp == 0)
            mp = freshBitmapPage(newPage);
    std::vector<std::span<std::uint8_t>> mapBits(slots);
    for (std::size_t i = 0; i < slots; ++i) {
        if (mapPages[i] == 0)
            continue;
        markPastTheEnd(mapPages[i], i);
        mapBits[i] = batch_.edit(mapPages[i], WritePhase::Unreferenced).subspan(kBitmapPageBits);
    }
    for (std::size_t k = 0; k < bits.size() * 8; ++k) {
        std::uint64_t p = first + k;
        // Page numbers only rise with k, so the first one out of range ends the copy.
        if (p / kPagesPerBitmapPage >= slots || (lists_ == Lists::FreePages && p >= fileEnd))
            break;
        // An empty span means a slot with no bitmap page, and so no listed page to carry over.
        if (auto& to = mapBits[static_cast<std::size_t>(p / kPagesPerBitmapPage)]; !to.empty())
            putBit(to, static_cast<std::size_t>(p % kPagesPerBitmapPage), getBit(bits, k));
    }
    // The row keeps its length. The old start page and bitmap are wiped first, so that none of
    // their bytes can be read as slots.
    auto edit = batch_.edit(where_.page, phaseOf(lists_)).subspan(r.start, r.length);
    std::fill(edit.begin(), edit.end(), std::uint8_t{0});
    edit[kType] = kReference;
    for (std::size_t i = 0; i < slots; ++i)
        wr::put32(edit, slotAt(i), mapPages[i]);
}

}  // namespace jet
