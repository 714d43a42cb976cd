// New pages for a write: appended at the end of the file and marked in use in
// the global page map (page 1, row 0, where a set bit means free). Pages the
// map calls free inside the file are never reused: their history is unknown,
// and leaving them costs only space.
//
// The map starts inline and widens as the file grows, as Access does. Access
// tracks files up to 2 GB (524,288 pages), which an inline row cannot describe
// (page 1 holds at most about 32,000 pages' worth of bits); so once the row
// can widen no further it becomes a reference map of the same length, whose
// slots name bitmap pages of 32,736 pages each, made at the end of the file
// when the file reaches their range.
#pragma once

#include <cstdint>

namespace jet {

class WriteBatch;

class PageAllocator {
public:
    explicit PageAllocator(WriteBatch& batch) : batch_(batch) {}

    // A zero-filled page of the batch. Throws Damaged when the global map
    // calls the end of the file in use or names a bitmap page that is not
    // one, Unsupported when the file would grow past 2 GB.
    std::uint32_t allocate();

private:
    void widenInlineMap(std::uint32_t pageNo);
    WriteBatch& batch_;
};

}  // namespace jet
