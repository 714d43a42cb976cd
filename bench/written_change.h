// What an install wrote, as one short digest that a generated database's
// creation time does not alter: FNV-1a over AFTER's length and each (offset,
// new byte) where AFTER differs from BEFORE (bytes past BEFORE's end
// included), then "/" and the number of such bytes. The tests record it for
// the fixtures, the bench for its generated databases.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace bench {

inline std::string ChangeDigest(const std::string& before, const std::string& after) {
    constexpr std::size_t kPage = 4096;
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&](std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) hash = (hash ^ ((value >> (8 * i)) & 0xFF)) * 1099511628211ull;
    };
    mix(after.size(), 8);
    std::size_t changed = 0;
    for (std::size_t page = 0; page < after.size(); page += kPage) {
        const std::size_t size = std::min(kPage, after.size() - page);
        // Most pages are untouched: compare them whole, bytes only where they differ.
        if (page + size <= before.size() && std::memcmp(before.data() + page, after.data() + page, size) == 0) continue;
        for (std::size_t at = page; at < page + size; ++at) {
            if (at < before.size() && before[at] == after[at]) continue;
            mix(at, 8);
            mix(static_cast<unsigned char>(after[at]), 1);
            ++changed;
        }
    }
    char text[64];
    std::snprintf(text, sizeof text, "%016llx/%zu", static_cast<unsigned long long>(hash), changed);
    return text;
}

}  // namespace bench
