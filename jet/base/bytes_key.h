// A short byte string told apart from others in two words: scans compare
// stored values that mostly fit, millions of times, so that a compare is
// three word compares rather than a call of memcmp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace jet {

struct BytesKey {
    static constexpr std::size_t kWhole = 16;  // strings up to this long are their key

    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    std::size_t size = 0;

    // Equal keys of strings no longer than kWhole mean equal strings; longer
    // strings with equal keys agree in length and in their first and last
    // eight bytes, and the bytes between must decide.
    explicit BytesKey(std::span<const std::uint8_t> bytes) : size(bytes.size()) {
        const std::uint8_t* p = bytes.data();
        // Two loads that overlap where the string is shorter than both.
        if (size >= 8) {
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + size - 8, 8);
        } else if (size >= 4) {
            std::uint32_t first = 0, last = 0;
            std::memcpy(&first, p, 4);
            std::memcpy(&last, p + size - 4, 4);
            head = first | (static_cast<std::uint64_t>(last) << 32);
        } else if (size > 0) {
            head = p[0] | (static_cast<std::uint64_t>(p[size / 2]) << 8) | (static_cast<std::uint64_t>(p[size - 1]) << 16);
        }
    }
    BytesKey() = default;

    bool whole() const { return size <= kWhole; }
    bool operator==(const BytesKey&) const = default;
    // Its high bits are the best mixed: take a table's slot from the top.
    std::uint64_t hash() const { return ((head ^ size) + tail * 0xC2B2AE3D27D4EB4Full) * 0x9E3779B97F4A7C15ull; }
};

// Whether `a` and `b`, whose keys are equal, are the same bytes.
inline bool sameBytes(const BytesKey& key, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
    if (key.whole()) [[likely]]
        return true;
    return std::memcmp(a.data() + 8, b.data() + 8, key.size - 16) == 0;
}

}  // namespace jet
