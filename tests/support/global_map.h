// What the global page map (page 1, row 0; a set bit means free) says, read
// from the file's bytes apart from the engine's writer, and the rule every
// write must keep: no page in use is called free.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

namespace testsupport {

class GlobalMapView {
public:

    // The file must not be encoded.
    explicit GlobalMapView(const std::filesystem::path& file);

    std::uint8_t type() const { return row_.at(0); }
    std::size_t rowLength() const { return row_.size(); }
    // Reference form: the bitmap page of slot i, 0 for none.
    std::uint32_t slot(std::size_t i) const;
    std::uint32_t pageCount() const { return pageCount_; }

    // A page the map does not reach is free past the end of the file and in
    // use inside it. Throws std::runtime_error when the page's slot names no
    // bitmap page.
    bool isFree(std::uint32_t page);

private:
    const std::vector<std::uint8_t>& page(std::uint32_t n);

    std::ifstream in_;
    std::uint32_t pageCount_ = 0;
    std::vector<std::uint8_t> row_;
    std::map<std::uint32_t, std::vector<std::uint8_t>> pages_;
};

// A test failure for each page in use that the global map calls free: the
// pages of every table's definition and usage-map rows, the pages its maps
// (owned, free space, indexes, long values) list, the global map's own
// bitmap pages.
void expectNoPageInUseCalledFree(const std::filesystem::path& file);

}  // namespace testsupport
