// Index pages (leaf 0x04, intermediate 0x03): header, entry-end bitmap,
// shared prefix, entries. Decoded entries carry their whole key.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "jet/format/schema.h"
#include "jet/format/value.h"
#include "jet/layout/index_page.h"

namespace jet::index {

struct IndexEntry {
    Bytes key;               // prefix restored
    RowId row;               // the row's header slot (leaf) or the subtree's last row (intermediate)
    std::uint32_t child = 0; // intermediate entries: the child page

    bool operator==(const IndexEntry&) const = default;
};

struct IndexPage {
    std::uint32_t number = 0;
    bool leaf = true;
    std::uint32_t owner = 0;  // TDEF page of the table
    std::uint32_t prev = 0, next = 0;
    std::uint32_t tail = 0;   // intermediate: the child that has no entry
    std::vector<IndexEntry> entries;

    // As stored, for the checker; the encoder computes its own.
    std::uint8_t byte1 = 0x01;
    std::uint16_t freeSpace = 0;
    std::uint32_t zero8 = 0;
    std::uint16_t prefixLength = 0;
    std::size_t storedBytes = 0;  // entry bytes on the page, as the bitmap says
};

// Throws Error(Damaged), naming the page, when the bytes cannot be read as an
// index page (type, bitmap beyond the entry area, prefix longer than the
// first entry, entries too short for their pointers).
IndexPage decodeIndexPage(std::span<const std::uint8_t> bytes, std::uint32_t pageNumber);

// Bytes after the key: row pointer, and on intermediate pages the child.
std::size_t pointerBytes(bool leaf);

// Stored size of the entries with a shared prefix of `prefix` bytes.
std::size_t storedSize(const IndexPage& page, std::size_t prefix);
// The shared prefix a writer uses: 0 if the entries fit without one (and
// always on the root, as Access does), else the common prefix of the first
// and last key. Never on a page with fewer than two entries.
std::size_t chosenPrefix(const IndexPage& page, bool root);
// True when the entries fit on one page with the prefix chosen above.
bool fits(const IndexPage& page, bool root);

// The 4096-byte image of a page, prefix chosen as above, bytes after the last
// entry zero; byte 26 is 0x01 on intermediate pages as Access writes it.
// Throws Error(Usage) when the entries do not fit.
Bytes encodeIndexPage(const IndexPage& page, bool root);

}  // namespace jet::index
