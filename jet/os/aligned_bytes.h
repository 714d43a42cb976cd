// Bytes whose memory begins on a kUnbufferedBlock boundary, as writes that
// bypass the system's cache need them. Keeps its memory (so that each batch
// written does not ask the system for fresh pages); what it holds after a
// resize is for the caller to fill.
//
// The memory comes in large pages where the system has them: a write that
// bypasses the cache goes to the disk in pieces of contiguous memory, and a
// few large ones go many times faster than a piece per small page.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "jet/os/system_file.h"

namespace jet::os {

class AlignedBytes {
public:
    std::size_t size() const { return size_; }
    std::span<std::uint8_t> bytes() { return {data_.get(), size_}; }
    std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }

    void resize(std::size_t n);
    void release();

    // Whether the system gives large pages to memory that asks for them.
    static bool largePages();

private:
    static constexpr std::size_t kLargePage = std::size_t{2} << 20;
    static_assert(kLargePage % kUnbufferedBlock == 0);
    static constexpr std::align_val_t kAlignment{kLargePage};
    struct Free {
        void operator()(std::uint8_t* p) const { ::operator delete(p, kAlignment); }
    };
    std::unique_ptr<std::uint8_t[], Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace jet::os
