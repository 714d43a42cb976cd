// Rows onto data pages (table rows, long-value rows, usage-map rows): the
// offset table after the header, rows placed from the end of the page downwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "jet/layout/data_page.h"

namespace jet {

// An empty data page owned by `owner` (a TDEF page, kLvalOwner, or 0 for map pages).
void initDataPage(std::span<std::uint8_t> page, std::uint32_t owner);

std::size_t rowEntries(std::span<const std::uint8_t> page);
// Bytes between the offset table and the lowest row, as the header should say.
std::size_t freeBytes(std::span<const std::uint8_t> page);
// A row of `length` bytes fits: its bytes and a new offset entry, under 255 rows.
bool canTake(std::span<const std::uint8_t> page, std::size_t length);

// The start and end of row `row` in the page; throws Damaged on a bad table.
struct RowExtent {
    std::size_t start = 0;
    std::size_t end = 0;
    std::uint16_t flags = 0;
};
RowExtent rowExtent(std::span<const std::uint8_t> page, std::size_t row);

// Before a write changes a data page: throws Damaged, naming the page and
// `role` (why the write uses it), when it is not a data page of `owner` or a
// row of its offset table lies outside the page or above the row before it
// (each row ends where the one before it starts, so such a row overlaps its
// neighbours).
void checkDataPage(std::span<const std::uint8_t> page, std::uint32_t pageNo, std::uint32_t owner,
                   std::string_view role);

// Appends a row below the lowest one; returns its row number. Precondition: canTake.
std::uint8_t appendRow(std::span<std::uint8_t> page, std::span<const std::uint8_t> bytes, std::uint16_t flags = 0);

// Overwrites a row with bytes of exactly its length, and sets its flags.
void rewriteRow(std::span<std::uint8_t> page, std::size_t row, std::span<const std::uint8_t> bytes,
                std::uint16_t flags);
void setRowFlags(std::span<std::uint8_t> page, std::size_t row, std::uint16_t flags);
// Whether a row can take `length` bytes where it is: the page's free bytes
// cover any growth. Throws Damaged when the page's rows are out of order.
bool canResize(std::span<const std::uint8_t> page, std::size_t row, std::size_t length);
// Rewrites a row with bytes of another length where it is (precondition:
// canResize): the rows below it move by the difference and keep their
// numbers, so nothing that points at a row of the page changes.
void resizeRow(std::span<std::uint8_t> page, std::size_t row, std::span<const std::uint8_t> bytes,
               std::uint16_t flags);

}  // namespace jet
