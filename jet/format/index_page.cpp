/*
 * Decodes one index page into entries that stand on their own, checking its type, its owning table
 * and its links first. The end of each entry comes from a bitmap in the page header, and the bytes
 * between two ends are joined to the shared prefix, then split into key, row and, on intermediate
 * pages, child. Page numbers go through checkPageNumber before they are handed on, so callers can
 * follow them.
 */
#include "jet/format/index_page.h"

#include "jet/format/data_page.h"
#include "jet/pager/page.h"
#include "jet/pager/pager.h"

namespace jet {

namespace {
std::uint32_t be24(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
}
std::uint32_t be32(const std::uint8_t* p) { return (be24(p) << 8) | p[3]; }
}  // namespace

IndexPage readIndexPage(Pager& pager, std::uint32_t pageNo, std::uint32_t tdefPage, const Where& where) {
    std::string at = "index page " + std::to_string(pageNo);
    checkPageNumber(pager, pageNo, where, "an index");
    PageRef ref = pager.page(pageNo);
    const std::uint8_t* p = ref->data();
    IndexPage page;
    page.pageNo = pageNo;
    page.type = p[0];
    if (page.type != 0x03 && page.type != 0x04)
        where.damaged(at + " has type " + std::to_string(page.type));
    if (le32(p + 4) != tdefPage)
        where.damaged(at + " belongs to another table (" + std::to_string(le32(p + 4)) + ")");
    page.freeSpace = le16(p + 2);
    page.prev = le32(p + 12);
    page.next = le32(p + 16);
    page.tail = le32(p + 20);
    page.prefixLength = le16(p + 24);
    // Zero stands for no link and is let through, as on the first and last page of a chain.
    for (std::uint32_t link : {page.prev, page.next, page.tail})
        if (link != 0)
            checkPageNumber(pager, link, where, at + ", a link");

    // Three bytes of page and one of row end each entry; intermediate pages add four bytes of
    // child.
    std::size_t trailer = page.leaf() ? 4 : 8;
    std::size_t start = kIndexEntriesStart;
    Bytes first;
    // A set bit n means an entry ends just before byte 0x1E0 + n: if bit 9 is the first one set,
    // the first entry is the 9 bytes from 0x1E0, on a leaf 5 of key and 4 of row.
    for (std::size_t bit = 0; bit < kPageSize - kIndexEntriesStart; ++bit) {
        if (!(p[kIndexBitmapStart + bit / 8] & (1u << (bit % 8))))
            continue;
        std::size_t end = kIndexEntriesStart + bit;
        if (end <= start)
            where.damaged(at + " has an empty entry");
        Bytes entry;
        // The first entry is stored whole; later ones leave out their first prefixLength bytes,
        // which are taken from it.
        if (!page.entries.empty()) {
            if (page.prefixLength > first.size())
                where.damaged(at + " shares a prefix longer than its first entry");
            entry.assign(first.begin(), first.begin() + page.prefixLength);
        }
        entry.insert(entry.end(), p + start, p + end);
        // Must precede the subtraction below, which would wrap around for a shorter entry.
        if (entry.size() < trailer)
            where.damaged(at + " holds an entry of " + std::to_string(entry.size()) + " bytes");
        if (page.entries.empty())
            first = entry;
        IndexEntry e;
        std::size_t keyLength = entry.size() - trailer;
        const std::uint8_t* tail = entry.data() + keyLength;
        e.row = RowId{be24(tail), tail[3]};
        checkPageNumber(pager, e.row.page, where, at + ", an entry's row");
        if (!page.leaf()) {
            e.child = be32(tail + 4);
            checkPageNumber(pager, e.child, where, at + ", an entry's child");
        }
        e.key.assign(entry.begin(), entry.begin() + static_cast<std::ptrdiff_t>(keyLength));
        page.entries.push_back(std::move(e));
        start = end;
    }
    return page;
}

}  // namespace jet
