// A usage map (the row that lists a table's, an index's or a long-value
// column's pages), read and changed through a write batch. Both forms: inline
// (start page and bitmap in the row) and reference (the row lists bitmap pages).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "jet/format/schema.h"

namespace jet {

class WriteBatch;

class UsageMapWriter {
public:
    // A fresh page of the batch, for the bitmap pages a reference map needs.
    using NewPage = std::function<std::uint32_t()>;

    // `what` names the map in errors ("the owned pages of table 'Panel'").
    UsageMapWriter(WriteBatch& batch, RowId where, std::string what);

    // Listed pages, ascending.
    std::vector<std::uint32_t> pages();
    // Listed pages from the highest down, until `visit` returns false; reads
    // no more of the map than it must (placing a row looks at a few pages).
    void visitDescending(const std::function<bool(std::uint32_t)>& visit);
    // One bit read, not the whole map.
    bool contains(std::uint32_t page);

    // Lists a page. An inline map whose window cannot reach the page moves
    // its window when all its pages fit, else becomes a reference map of the
    // same row length.
    void add(std::uint32_t page, const NewPage& newPage);
    void remove(std::uint32_t page);

private:
    struct Row;
    Row load();
    // A bitmap page of a reference map, checked.
    std::span<const std::uint8_t> bitmapPage(std::uint32_t mapPage);
    void setBit(std::uint32_t page, bool on, const NewPage* newPage);
    void rewriteInline(const std::vector<std::uint32_t>& pages);
    void convertToReference(const std::vector<std::uint32_t>& pages, const NewPage& newPage);

    WriteBatch& batch_;
    RowId where_;
    std::string what_;
};

}  // namespace jet
