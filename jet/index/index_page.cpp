/*
 * Translates between the byte image of an index page and an IndexPage whose entries hold whole
 * keys. Decoding checks size and type, reads the header, turns the bitmap into entry ends, cuts
 * the entry area at those ends and puts the shared prefix back. Encoding chooses a prefix, lays
 * the entries end to end and records their ends as bits. Header numbers are little-endian, but the
 * pointers inside entries are big-endian. The size test and the encoder share one prefix choice,
 * so both must be given the same root flag.
 */
#include "jet/index/index_page.h"

#include <algorithm>
#include <string>

#include "jet/base/error.h"

namespace jet::index {
namespace {

using namespace layout::index_page;

// Neither reader checks bounds; decodeIndexPage makes sure of the page size before it calls them.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void put16(Bytes& b, std::size_t at, std::size_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t bigEndian(const std::uint8_t* p, std::size_t n) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

[[noreturn]] void damaged(std::uint32_t page, const std::string& what) {
    ErrorContext{}.withPage(page).damaged(what);
}

// Entry boundaries from the bitmap: the stored offsets where entries end.
std::vector<std::size_t> entryEnds(std::span<const std::uint8_t> b, std::uint32_t page) {
    std::vector<std::size_t> ends;
    // A bit's number is the offset from kEntryStart at which an entry ends: bits 10 and 18 mean
    // entries in bytes 0 to 9 and 10 to 17. Scanning upwards gives strictly rising ends, so no
    // later entry can be empty.
    for (std::size_t bit = 0; bit < (kEntryStart - kBitmapStart) * 8; ++bit) {
        if (bit % 8 == 0 && b[kBitmapStart + bit / 8] == 0) {
            // The loop adds the eighth step itself: from bit 16 this goes to 23, and the next
            // round starts at 24.
            bit += 7;  // a byte without ends
            continue;
        }
        if (!(b[kBitmapStart + bit / 8] & (1u << (bit % 8)))) continue;
        // An end equal to the capacity is valid, as the last entry may fill the area exactly.
        if (bit > kEntryCapacity) damaged(page, "the entry bitmap marks an end beyond the entry area");
        if (bit == 0) damaged(page, "the entry bitmap marks an empty first entry");
        ends.push_back(bit);
    }
    return ends;
}

// One entry from its stored bytes, with the page's shared prefix put back.
IndexEntry readEntry(std::span<const std::uint8_t> prefix, std::span<const std::uint8_t> stored, bool leaf,
                     std::uint32_t page) {
    // The pointers must lie wholly in the stored bytes, never in the shared prefix, and at least
    // one key byte must remain once the two are joined.
    const std::size_t ptr = pointerBytes(leaf);
    if (stored.size() < ptr || prefix.size() + stored.size() < ptr + 1)
        damaged(page, "an entry is too short for its pointers");
    IndexEntry e;
    // With a prefix of 3 bytes and 6 stored bytes on a leaf, whose pointer takes 4, the key has 5
    // bytes: 3 from the prefix and 2 from the entry.
    const std::size_t keyLength = prefix.size() + stored.size() - ptr;
    e.key.reserve(keyLength);
    e.key.assign(prefix.begin(), prefix.end());
    e.key.insert(e.key.end(), stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(keyLength - prefix.size()));
    const std::uint8_t* p = stored.data() + stored.size() - ptr;
    e.row = RowId{bigEndian(p, kRowPageBytes), p[kRowPageBytes]};
    if (!leaf) e.child = bigEndian(p + kRowPointerLength, kChildLength);
    return e;
}

// Must stay the mirror of readEntry. The row's page number has to fit in three bytes, as only
// those are written, and `skip` must not exceed the key's length.
void appendEntry(Bytes& out, const IndexEntry& e, bool leaf, std::size_t skip) {
    out.insert(out.end(), e.key.begin() + static_cast<std::ptrdiff_t>(skip), e.key.end());
    const std::uint32_t page = e.row.page;
    out.push_back(static_cast<std::uint8_t>((page >> 16) & 0xFF));
    out.push_back(static_cast<std::uint8_t>((page >> 8) & 0xFF));
    out.push_back(static_cast<std::uint8_t>(page & 0xFF));
    out.push_back(e.row.row);
    if (!leaf)
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>((e.child >> shift) & 0xFF));
}

}  // namespace

std::size_t pointerBytes(bool leaf) { return leaf ? kRowPointerLength : kRowPointerLength + kChildLength; }

IndexPage decodeIndexPage(std::span<const std::uint8_t> b, std::uint32_t pageNumber) {
    if (b.size() != kPageSize) damaged(pageNumber, "the page is short");
    IndexPage page;
    page.number = pageNumber;
    const std::uint8_t type = b[layout::page::kType];
    if (type != layout::page::kIndexLeafPage && type != layout::page::kIndexIntermediatePage)
        damaged(pageNumber, "the page type " + std::to_string(type) + " is not an index page");
    page.leaf = type == layout::page::kIndexLeafPage;
    page.byte1 = b[layout::page::kMark];
    page.freeSpace = u16(b, layout::page::kFreeSpace);
    page.owner = u32(b, kOwner);
    page.zero8 = u32(b, kZero8);
    page.prev = u32(b, kPrevPage);
    page.next = u32(b, kNextPage);
    page.tail = u32(b, kTailPage);
    page.prefixLength = u16(b, kPrefixLength);

    const std::vector<std::size_t> ends = entryEnds(b, pageNumber);
    page.storedBytes = ends.empty() ? 0 : ends.back();
    page.entries.reserve(ends.size());
    const std::span<const std::uint8_t> area = b.subspan(kEntryStart);
    std::size_t start = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::span<const std::uint8_t> stored = area.subspan(start, ends[i] - start);
        // This has to be tested on the first entry, before any later one takes its prefix from the
        // area.
        if (i == 0 && page.prefixLength > stored.size())
            damaged(pageNumber, "the shared prefix is longer than the first entry");
        // The first entry is stored whole and opens the area, so its leading bytes serve as the
        // prefix for the rest.
        page.entries.push_back(readEntry(i == 0 ? std::span<const std::uint8_t>() : area.first(page.prefixLength),
                                         stored, page.leaf, pageNumber));
        start = ends[i];
    }
    return page;
}

// The first entry keeps its whole key and only the others save the prefix. Three leaf entries with
// 10-byte keys and 4-byte pointers take 42 bytes without a prefix and 34 with one of 4 bytes.
std::size_t storedSize(const IndexPage& page, std::size_t prefix) {
    std::size_t size = 0;
    for (std::size_t i = 0; i < page.entries.size(); ++i)
        size += page.entries[i].key.size() + pointerBytes(page.leaf) - (i > 0 ? prefix : 0);
    return size;
}

// Comparing only the first and last key is enough because the entries must be in key order:
// whatever those two share, the keys between them share too. Keys 7F 41 42 and 7F 41 50 give 2. If
// one key is the start of the other, the result is the shorter key's whole length.
std::size_t chosenPrefix(const IndexPage& page, bool root) {
    if (root || page.entries.size() < 2 || storedSize(page, 0) <= kEntryCapacity) return 0;
    const Bytes& first = page.entries.front().key;
    const Bytes& last = page.entries.back().key;
    const auto mismatch = std::mismatch(first.begin(), first.end(), last.begin(), last.end());
    return static_cast<std::size_t>(mismatch.first - first.begin());
}

bool fits(const IndexPage& page, bool root) { return storedSize(page, chosenPrefix(page, root)) <= kEntryCapacity; }

Bytes encodeIndexPage(const IndexPage& page, bool root) {
    const std::size_t prefix = chosenPrefix(page, root);
    Bytes entries;
    entries.reserve(kEntryCapacity);
    std::vector<std::size_t> ends;
    ends.reserve(page.entries.size());
    for (std::size_t i = 0; i < page.entries.size(); ++i) {
        appendEntry(entries, page.entries[i], page.leaf, i > 0 ? prefix : 0);
        ends.push_back(entries.size());
    }
    // The total here equals storedSize for the same prefix, so a page that passed fits with the
    // same root flag does not end up in this error.
    if (entries.size() > kEntryCapacity)
        ErrorContext{}.withPage(page.number).fail(ErrorKind::Usage, "the entries do not fit in the page");

    // Starting from zeros leaves the unused bitmap bits, the zero8 field and the space after the
    // entries as they must be.
    Bytes b(kPageSize, 0);
    b[layout::page::kType] = page.leaf ? layout::page::kIndexLeafPage : layout::page::kIndexIntermediatePage;
    b[layout::page::kMark] = layout::page::kMarkValue;
    put16(b, layout::page::kFreeSpace, kEntryCapacity - entries.size());
    put32(b, kOwner, page.owner);
    put32(b, kPrevPage, page.prev);
    put32(b, kNextPage, page.next);
    put32(b, kTailPage, page.leaf ? 0 : page.tail);
    put16(b, kPrefixLength, prefix);
    b[kIntermediateMark] = page.leaf ? 0x00 : kIntermediateMarkValue;
    // The bits are combined with what is there because several ends can share a byte: ends 10 and
    // 13 both fall in bitmap byte 1.
    for (std::size_t end : ends) b[kBitmapStart + end / 8] = static_cast<std::uint8_t>(b[kBitmapStart + end / 8] | (1u << (end % 8)));
    std::copy(entries.begin(), entries.end(), b.begin() + kEntryStart);
    return b;
}

}  // namespace jet::index
