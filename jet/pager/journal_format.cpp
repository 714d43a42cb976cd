/*
 * Turns the journal's header and records into bytes and back, without touching a file itself:
 * writers fill buffers the caller supplies, and reading goes through a callback. Records carry no
 * separators, so the reader finds each one from the size of the one before, and the sizes computed
 * for writing must match those derived for reading. The nonce decoded from the header seeds the
 * check of the records after it, so the header has to be decoded first. What the record scan
 * gathers then serves to judge whether a page now in the database could come from the interrupted
 * change.
 */
#include "jet/pager/journal_format.h"

#include <algorithm>
#include <cstring>

namespace jet::journal {

namespace {

constexpr std::uint8_t kMagic[8] = {'J', 'E', 'T', '4', 'J', 'R', 'N', 'L'};
// The header's check covers the bytes before this offset and is stored right at it, so a field
// placed beyond it would go unchecked.
constexpr std::size_t kHeaderChecked = 48;
// A written record never names more pages than a batch of writes holds.
constexpr std::uint32_t kMostWritten = 1u << 20;
// Kind, length and check, four bytes each: the least a padding record can occupy.
constexpr std::size_t kPaddingHead = 12;
// A page's entry in a sectors record, and in a version 3 written record.
constexpr std::size_t kSectorsEntry = 4 + 4 * kSectors;
constexpr std::size_t kWrittenEntry = 8;

// Shifts rather than a memory copy keep the stored order independent of the machine: 0x01020304
// goes out as 04 03 02 01.
void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put64(std::uint8_t* p, std::uint64_t v) {
    put32(p, static_cast<std::uint32_t>(v));
    put32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// A page record's check: its kind and number (at `head`) and its page's check.
std::uint32_t recordCheck(const std::uint8_t* head, std::uint32_t pageCheck, std::uint32_t nonce) {
    // Twelve bytes stand in for the whole record: the page enters only through its own check, yet
    // a change to its bytes still shows here.
    std::uint8_t covered[12];
    std::memcpy(covered, head, 8);
    put32(covered + 8, pageCheck);
    return check(covered, nonce);
}

}  // namespace

std::array<std::uint8_t, kHeaderSize> encodeHeader(const Header& header) {
    std::array<std::uint8_t, kHeaderSize> out{};
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    put32(&out[8], header.version);
    put32(&out[12], static_cast<std::uint32_t>(kPageSize));
    put64(&out[16], header.volume);
    put64(&out[24], header.index);
    put64(&out[32], header.originalLength);
    put32(&out[40], header.firstPageCheck);
    put32(&out[44], header.nonce);
    // Must come last, as it covers every field set above. It takes no nonce as seed, since a
    // reader learns the nonce only from this header.
    put32(&out[48], check(std::span(out).first(kHeaderChecked)));
    return out;
}

std::uint32_t sealPage(std::span<std::uint8_t> record, RecordKind kind, std::uint32_t pageNo, std::uint32_t nonce) {
    const std::uint32_t pageCheck = check(record.subspan(kPageRecordPage, kPageSize));
    put32(&record[0], static_cast<std::uint32_t>(kind));
    put32(&record[4], pageNo);
    // The kind and number must already be in place, because recordCheck() reads them back from the
    // record.
    put32(&record[kPageRecordSize - 4], recordCheck(&record[0], pageCheck, nonce));
    return pageCheck;
}

void appendPage(std::vector<std::uint8_t>& out, RecordKind kind, std::uint32_t pageNo,
                std::span<const std::uint8_t> stored, std::uint32_t nonce) {
    const std::size_t start = out.size();
    out.resize(start + kPageRecordSize);
    std::copy(stored.begin(), stored.end(), out.begin() + static_cast<std::ptrdiff_t>(start + kPageRecordPage));
    // The span is taken after the resize, which may have moved the buffer; from `start` to the end
    // is exactly one page record.
    sealPage(std::span(out).subspan(start), kind, pageNo, nonce);
}

void sealWritten(std::span<std::uint8_t> record, std::span<const PageCheck> pages, std::uint32_t nonce) {
    put32(&record[0], static_cast<std::uint32_t>(RecordKind::Sectors));
    put32(&record[4], static_cast<std::uint32_t>(pages.size()));
    std::size_t at = 8;
    for (const PageCheck& p : pages) {
        put32(&record[at], p.pageNo);
        at += 4;
        for (std::uint32_t sectorCheck : p.sectors) {
            put32(&record[at], sectorCheck);
            at += 4;
        }
    }
    // After the loop `at` is 8 plus the entries, which leaves just the four bytes of the check in
    // a record of writtenRecordSize().
    put32(&record[at], check(record.first(at), nonce));
}

void sealGrowth(std::span<std::uint8_t> record, std::uint64_t length, std::uint32_t nonce) {
    put32(&record[0], static_cast<std::uint32_t>(RecordKind::Growth));
    put64(&record[4], length);
    put32(&record[12], check(record.first(12), nonce));
}

void appendWritten(std::vector<std::uint8_t>& out, std::span<const PageCheck> pages, std::uint32_t nonce) {
    const std::size_t start = out.size();
    out.resize(start + writtenRecordSize(pages.size()));
    sealWritten(std::span(out).subspan(start), pages, nonce);
}

std::size_t writtenRecordSize(std::size_t pages) { return 12 + kSectorsEntry * pages; }

// For 100 bytes the gap is 3996 and is used as it is. For 4090 the gap of 6 cannot hold the
// 12-byte head, so a block is added: 4102, ending at 8192.
std::size_t paddingSize(std::size_t length) {
    const std::size_t gap = (kBlock - length % kBlock) % kBlock;
    return gap == 0 || gap >= kPaddingHead ? gap : gap + kBlock;
}

void sealPadding(std::span<std::uint8_t> padding, std::uint32_t nonce) {
    if (padding.empty())
        return;  // the records end on a boundary already
    std::fill(padding.begin(), padding.end(), std::uint8_t{0});
    put32(&padding[0], static_cast<std::uint32_t>(RecordKind::Padding));
    put32(&padding[4], static_cast<std::uint32_t>(padding.size()));
    // Covers only kind and length, so the reader can accept the padding from its head alone.
    put32(&padding[8], check(padding.first(8), nonce));
}

HeaderRead decodeHeader(std::span<const std::uint8_t> bytes) {
    HeaderRead read;
    // Too few bytes or another magic leaves the state at its default, Empty, rather than Failed.
    if (bytes.size() < kHeaderChecked + 4 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return read;
    read.header.version = le32(&bytes[8]);
    // Tested before the check, so that a header of another version is reported as such, with its
    // number filled in, whatever its check says. A differing page size ends in the same state.
    if ((read.header.version != kVersion && read.header.version != kLegacyVersion) || le32(&bytes[12]) != kPageSize) {
        read.state = HeaderState::UnknownVersion;
        return read;
    }
    if (le32(&bytes[48]) != check(bytes.first(kHeaderChecked))) {
        read.state = HeaderState::Failed;
        return read;
    }
    read.header.volume = le64(&bytes[16]);
    read.header.index = le64(&bytes[24]);
    read.header.originalLength = le64(&bytes[32]);
    read.header.firstPageCheck = le32(&bytes[40]);
    read.header.nonce = le32(&bytes[44]);
    read.state = HeaderState::Valid;
    return read;
}

// Each break leaves `records.end` after the last record that passed, so a torn tail contributes
// nothing and what follows it is not looked at.
Records readRecords(const ReadAt& read, std::uint32_t nonce) {
    Records records;
    std::vector<std::uint8_t> record(kPageRecordSize);
    for (;;) {
        const std::uint64_t at = records.end;
        std::uint8_t head[8];
        if (!read(at, head))
            break;
        const std::uint32_t kind = le32(head);
        const bool pageRecord = kind == static_cast<std::uint32_t>(RecordKind::Original) ||
                                kind == static_cast<std::uint32_t>(RecordKind::Savepoint);
        if (kind == static_cast<std::uint32_t>(RecordKind::Padding)) {
            std::uint8_t padding[kPaddingHead];
            const std::uint32_t size = le32(head + 4);
            // The accepted lengths, 12 to 4107, are those paddingSize() can give: a gap of 11
            // becomes 11 + 4096. Refusing less than 12 also makes sure the scan moves forward.
            if (size < kPaddingHead || size >= kPaddingHead + kBlock || !read(at, padding) ||
                le32(padding + 8) != check(std::span(padding).first(8), nonce))
                break;
            records.end = at + size;  // the zeros that follow are not read: nothing depends on them
            continue;
        }
        // A count only in the two kinds of written record; elsewhere these bytes are the page
        // number or the low half of the growth length. It is not yet verified here, hence the
        // bound before it sizes a buffer.
        const std::uint32_t count = le32(head + 4);
        std::size_t size = 0;
        if (pageRecord)
            size = kPageRecordSize;
        else if (kind == static_cast<std::uint32_t>(RecordKind::Sectors) && count <= kMostWritten)
            size = writtenRecordSize(count);
        else if (kind == static_cast<std::uint32_t>(RecordKind::Written) && count <= kMostWritten)
            size = 12 + kWrittenEntry * count;
        else if (kind == static_cast<std::uint32_t>(RecordKind::Growth))
            size = kGrowthRecordSize;
        else
            break;
        record.resize(size);
        if (!read(at, record))
            break;
        if (pageRecord) {
            const std::uint32_t pageCheck = check(std::span(record).subspan(kPageRecordPage, kPageSize));
            if (le32(&record[size - 4]) != recordCheck(record.data(), pageCheck, nonce))
                break;
            // The first original of a page wins and a later duplicate is ignored. Savepoint
            // records are verified and stepped over, but not collected.
            if (kind == static_cast<std::uint32_t>(RecordKind::Original))
                records.originals.try_emplace(le32(&record[4]), Original{at + kPageRecordPage, pageCheck});
        } else {
            if (le32(&record[size - 4]) != check(std::span(record).first(size - 4), nonce))
                break;
            if (kind == static_cast<std::uint32_t>(RecordKind::Growth)) {
                // Growth records may repeat; the largest length holds, whatever their order.
                records.growth = std::max(records.growth, le64(&record[4]));
            } else if (kind == static_cast<std::uint32_t>(RecordKind::Written)) {
                // The bound stops short of the trailing check: with one entry the size is 20, so i
                // = 8 is taken and i = 16 is not. A count of zero gives size 12 and no pass.
                for (std::size_t i = 8; i + 4 < size; i += kWrittenEntry)
                    records.written.insert(writtenKey(le32(&record[i]), 0, le32(&record[i + 4])));
            } else {
                for (std::size_t i = 8; i + 4 < size; i += kSectorsEntry)
                    for (std::size_t s = 0; s < kSectors; ++s)
                        records.written.insert(writtenKey(le32(&record[i]), s, le32(&record[i + 4 + 4 * s])));
            }
        }
        records.end = at + size;
    }
    return records;
}

bool heldByChange(std::uint32_t version, std::uint32_t pageNo, std::span<const std::uint8_t> original,
                  std::span<const std::uint8_t> now, const std::unordered_set<std::uint64_t>& written) {
    // Version 3 recorded one check for the whole page, so a mixture of old and new sectors does
    // not match here.
    if (version == kLegacyVersion) {
        const std::uint32_t whole = check(now);
        return whole == check(original) || written.count(writtenKey(pageNo, 0, whole)) != 0;
    }
    // Sectors are judged independently, so a page whose first sectors are new and the rest still
    // original passes. Comparing with the original first spares hashing unchanged sectors.
    for (std::size_t s = 0; s < kSectors; ++s) {
        const auto sector = now.subspan(s * kSector, kSector);
        if (std::equal(sector.begin(), sector.end(), original.begin() + static_cast<std::ptrdiff_t>(s * kSector)))
            continue;
        // The key includes page and sector, so content written elsewhere by the same change does
        // not count here. One unknown sector refuses the whole page.
        if (written.count(writtenKey(pageNo, s, check(sector))) == 0)
            return false;
    }
    return true;
}

}  // namespace jet::journal
