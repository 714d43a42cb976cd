/*
 * Grows an aligned buffer by swapping in a new block, so old contents are dropped, not copied. A
 * smaller resize changes just the size; release() gives the memory back.
 */
#include "jet/os/aligned_bytes.h"

#include <algorithm>
#include <fstream>
#include <string>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace jet::os {

void AlignedBytes::resize(std::size_t n) {
    if (n > capacity_) {
        // Large pages only for what fills most of one.
        const std::size_t wanted = std::max(n, 2 * capacity_);
        // Asked for 3 MiB, an empty buffer takes 4 MiB; a later request for 5 MiB doubles that to
        // 8.
        const std::size_t unit = wanted >= kLargePage / 2 ? kLargePage : kUnbufferedBlock;
        const std::size_t grown = (wanted + unit - 1) / unit * unit;
        data_.reset(static_cast<std::uint8_t*>(::operator new(grown, kAlignment)));
        capacity_ = grown;
#ifdef __linux__
        ::madvise(data_.get(), grown, MADV_HUGEPAGE);  // a hint: small pages serve too
#endif
    }
    size_ = n;
}

bool AlignedBytes::largePages() {
#ifdef __linux__
    // Read once per process; an unreadable file leaves the line empty, giving false.
    static const bool given = [] {
        std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string line;
        std::getline(mode, line);
        return line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos;
    }();
    return given;
#else
    return false;
#endif
}

void AlignedBytes::release() {
    data_.reset();
    size_ = capacity_ = 0;
}

}  // namespace jet::os
