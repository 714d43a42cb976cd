// The bytes of the rollback journal beside a database: a header that ties it
// to the database, then records, each with a check that covers it and the
// header's nonce (so that bytes left by another journal never pass).
//
// Every write of the journal begins and ends on a kBlock boundary, so that
// it can bypass the system's cache, and a block that holds flushed records
// is never written again (a torn rewrite would take them with it).
//
//   header (kHeaderSize = kBlock bytes, the rest zero):
//     0 "JET4JRNL", 8 version, 12 page size, 16 and 24 zero (version 3: the
//     file's volume and index, which a copy, another build or another machine
//     does not share), 32 the database's length before the change, 40 check of
//     the database's page 0 as stored, 44 nonce, 48 check of bytes 0..47
//   page record:    kind (Original or Savepoint), page number, the page as
//                   stored, check of kind, page number and the page's check
//                   (so that the page is hashed once, for both)
//   sectors record: kind (Sectors), count, count x (page number, kSectors x
//                   check of each 512-byte sector about to be written there),
//                   check; a page torn by a power cut is then still known
//                   sector by sector (version 3: kind Written, one check of
//                   the whole page each)
//   growth record:  kind (Growth), the length the file may grow to (eight
//                   bytes), check
//   padding record: kind (Padding), its length in bytes, check of both, then
//                   zeros up to the next kBlock boundary
// Integers are little-endian, four bytes unless the offset says eight.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "jet/pager/page.h"

namespace jet::journal {

inline constexpr std::uint32_t kVersion = 4;
// The version before: still rolled back, as the program that wrote it did.
inline constexpr std::uint32_t kLegacyVersion = 3;
inline constexpr std::size_t kBlock = 4096;
inline constexpr std::size_t kHeaderSize = kBlock;
inline constexpr std::size_t kPageRecordSize = 12 + kPageSize;
inline constexpr std::size_t kPageRecordPage = 8;  // where the page lies in its record
inline constexpr std::size_t kSector = 512;
inline constexpr std::size_t kSectors = kPageSize / kSector;
static_assert(kPageSize % kSector == 0);

struct Header {
    std::uint32_t version = kVersion;
    std::uint64_t volume = 0;  // version 3 only
    std::uint64_t index = 0;   // version 3 only
    std::uint64_t originalLength = 0;
    std::uint32_t firstPageCheck = 0;
    std::uint32_t nonce = 0;
};

enum class RecordKind : std::uint32_t { Original = 1, Written = 2, Savepoint = 3, Padding = 4, Sectors = 5, Growth = 6 };

// A fast check of bytes (not a cryptographic one): what tells a torn or
// foreign record, and a page's content, apart. Several independent lanes, so
// that it keeps up with memory.
std::uint32_t check(std::span<const std::uint8_t> bytes, std::uint32_t seed = 0);

std::array<std::uint8_t, kHeaderSize> encodeHeader(const Header& header);
// A page record made in place: `record` (kPageRecordSize bytes) already holds
// the page at kPageRecordPage (read or copied there); its kind, number and
// check are filled in. Returns the page's check.
std::uint32_t sealPage(std::span<std::uint8_t> record, RecordKind kind, std::uint32_t pageNo, std::uint32_t nonce);
void appendPage(std::vector<std::uint8_t>& out, RecordKind kind, std::uint32_t pageNo,
                std::span<const std::uint8_t> stored, std::uint32_t nonce);
// The checks of a page's sectors, as a sectors record holds them.
struct PageCheck {
    std::uint32_t pageNo;
    std::array<std::uint32_t, kSectors> sectors;
};
PageCheck checkSectors(std::uint32_t pageNo, std::span<const std::uint8_t> stored);
std::size_t writtenRecordSize(std::size_t pages);
// `record`: writtenRecordSize(pages.size()) bytes.
void sealWritten(std::span<std::uint8_t> record, std::span<const PageCheck> pages, std::uint32_t nonce);
void appendWritten(std::vector<std::uint8_t>& out, std::span<const PageCheck> pages, std::uint32_t nonce);
inline constexpr std::size_t kGrowthRecordSize = 16;
// `record`: kGrowthRecordSize bytes.
void sealGrowth(std::span<std::uint8_t> record, std::uint64_t length, std::uint32_t nonce);
// The size of the padding record after records of `length` bytes that
// began on a kBlock boundary: up to the next boundary, or the one after it
// where less room is left than the record's own head needs; 0 where the
// records end on one.
std::size_t paddingSize(std::size_t length);
// Fills `padding` (paddingSize() bytes, maybe none) with the padding record.
void sealPadding(std::span<std::uint8_t> padding, std::uint32_t nonce);

enum class HeaderState {
    Empty,           // no header was completed: the database was never written
    Valid,
    UnknownVersion,  // `header.version` is not one this engine knows
    Failed,          // the header's own check fails
};
struct HeaderRead {
    HeaderState state = HeaderState::Empty;
    Header header;
};
// `bytes`: the journal's first bytes (fewer when it is shorter).
HeaderRead decodeHeader(std::span<const std::uint8_t> bytes);

// The valid records, in order, up to the first torn or failing one (a torn
// tail is what a crash while the journal grew leaves).
struct Original {
    std::uint64_t offset;  // of the stored page in the journal
    std::uint32_t check;   // of the stored page
};
struct Records {
    std::unordered_map<std::uint32_t, Original> originals;
    // writtenKey(): the checks of what the change wrote, by sector (or by
    // page in version 3).
    std::unordered_set<std::uint64_t> written;
    std::uint64_t growth = 0;         // the most the file may have grown to (0: not past its length)
    std::uint64_t end = kHeaderSize;  // after the last valid record
};
// `read(offset, out)` fills `out` from the journal, false past its end.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;
Records readRecords(const ReadAt& read, std::uint32_t nonce);

// A sector's check (a page's in version 3, where `sector` is always 0).
inline std::uint64_t writtenKey(std::uint32_t pageNo, std::size_t sector, std::uint32_t check) {
    return ((static_cast<std::uint64_t>(pageNo) * kSectors + sector) << 32) | check;
}

// Whether a page the file holds now is one the change may have left there:
// each sector its original's or one the change wrote (version 3: the whole
// page). `original` and `now` as stored.
bool heldByChange(std::uint32_t version, std::uint32_t pageNo, std::span<const std::uint8_t> original,
                  std::span<const std::uint8_t> now, const std::unordered_set<std::uint64_t>& written);

}  // namespace jet::journal
