// A usage map (the row that lists a table's, an index's or a long-value
// column's pages, or the global map of free pages), read and changed through
// a write batch. Both forms: inline (start page and bitmap in the row) and
// reference (the row lists bitmap pages).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "jet/base/error.h"
#include "jet/format/schema.h"

namespace jet {

class UsageMapTrust;
class WriteBatch;

class UsageMapWriter {
public:
    // A fresh page of the batch, for the bitmap pages a reference map needs.
    using NewPage = std::function<std::uint32_t()>;

    // Table, index and long-value maps list pages in use; a page they do not
    // reach is not listed. The global map (page 1, row 0) lists the free
    // pages, and a page past the end of the file that it does not reach is
    // free too. It goes out before the maps that list new pages
    // (WritePhase::Unreferenced), so that it never calls them free.
    enum class Lists { PagesInUse, FreePages };

    // `owner` is where errors say the map belongs (a table, its column or
    // index; nothing for the global map), `what` names the map in them
    // ("its page map"). A map that `trust` found sound is not checked again
    // (usage_map_trust.h); one found sound now is remembered there.
    UsageMapWriter(WriteBatch& batch, RowId where, ErrorContext owner, std::string what,
                   Lists lists = Lists::PagesInUse, UsageMapTrust* trust = nullptr);

    // Listed pages, ascending.
    std::vector<std::uint32_t> pages();
    // Listed pages inside the file from the highest down, until `visit`
    // returns false; reads no more of the map than it must (placing a row
    // looks at a few pages, and a map's bits past the file's end are not read).
    void visitDescending(const std::function<bool(std::uint32_t)>& visit);
    // One bit read, not the whole map.
    bool contains(std::uint32_t page);

    // Lists a page, or takes it off the list. A change an inline map's
    // window cannot hold moves the window when all its pages fit (maps of
    // pages in use), else turns the row into a reference map of the same
    // length, every bit carried over. Bitmap pages come from `newPage`.
    void add(std::uint32_t page, const NewPage& newPage);
    void remove(std::uint32_t page, const NewPage& newPage = {});

private:
    struct Row;
    Row load();
    // A map of pages in use, before it is trusted (see map_listing.h).
    void checkListing(const Row& r);
    // A bitmap page of a reference map, checked.
    std::span<const std::uint8_t> bitmapPage(std::uint32_t mapPage);
    // What the map says of a page it does not reach.
    bool unreachedBit(std::uint32_t page) const;
    void setBit(std::uint32_t page, bool on, const NewPage& newPage);
    void rewriteInline(const std::vector<std::uint32_t>& pages);
    void convertToReference(std::uint32_t page, const NewPage& newPage);
    std::uint32_t freshBitmapPage(const NewPage& newPage);
    // A new bitmap page of slot `slot` says of pages past the end of the file
    // what the map said of them before it reached them.
    void markPastTheEnd(std::uint32_t mapPage, std::size_t slot);

    // The owner's place in the database, for errors.
    ErrorContext place() const;

    WriteBatch& batch_;
    RowId where_;
    ErrorContext owner_;
    std::string what_;
    Lists lists_;
    UsageMapTrust* trust_;
    bool listingChecked_ = false;
};

}  // namespace jet
