// New pages for a write: appended at the end of the file and marked in use in
// the global page map (page 1, row 0, where a set bit means free). Pages the
// map calls free inside the file are never reused: their history is unknown,
// and leaving them costs only space.
#pragma once

#include <cstdint>

namespace jet {

class WriteBatch;

class PageAllocator {
public:
    explicit PageAllocator(WriteBatch& batch) : batch_(batch) {}

    // A zero-filled page of the batch. Throws Damaged when the global map
    // calls the end of the file in use, Unsupported when the map cannot be
    // widened to cover it.
    std::uint32_t allocate();

private:
    void widenGlobalMap(std::uint32_t pageNo);
    WriteBatch& batch_;
};

}  // namespace jet
