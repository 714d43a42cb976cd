// Index pages (0x03 intermediate, 0x04 leaf): entries with their shared
// prefix restored. Entry bytes are big-endian, unlike the rest of the file.
#pragma once

#include <cstdint>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"
#include "jet/format/where.h"

namespace jet {

class Pager;

struct IndexEntry {
    Bytes key;                // the encoded key, without row pointer or child
    RowId row;                // the indexed row's header slot
    std::uint32_t child = 0;  // intermediate pages: the subtree this entry ends
};

struct IndexPage {
    std::uint32_t pageNo = 0;
    std::uint8_t type = 0;    // 0x03 intermediate, 0x04 leaf
    std::uint32_t prev = 0;
    std::uint32_t next = 0;
    std::uint32_t tail = 0;   // intermediate pages: the child without an entry
    std::uint16_t prefixLength = 0;
    std::uint16_t freeSpace = 0;
    std::vector<IndexEntry> entries;
    bool leaf() const { return type == 0x04; }
};

inline constexpr std::size_t kIndexEntriesStart = 0x1E0;
inline constexpr std::size_t kIndexBitmapStart = 27;

// Decodes and checks one page of the index of the table at `tdefPage`.
IndexPage readIndexPage(Pager& pager, std::uint32_t pageNo, std::uint32_t tdefPage, const Where& where);

}  // namespace jet
