// The journal's checks are part of its format: a journal one build wrote is
// judged by every other, so their values never change. Pinned here for
// lengths that take each path through a check (whole blocks of its lanes,
// words after them, bytes after those), with and without a seed; and the
// sectors of a page, however they are computed, are each sector's check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "jet/pager/journal_format.h"

namespace {

std::vector<std::uint8_t> patterned(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 131 + 7) ^ (i >> 5));
    return bytes;
}

TEST(JournalCheck, KeepsTheValuesOfTheFormat) {
    const std::vector<std::uint8_t> bytes = patterned(8192);
    struct Case {
        std::size_t at, length;
        std::uint32_t seed, expected;
    };
    const Case cases[] = {
        {0, 0, 0x0, 0x1d5206cf},    {0, 1, 0x0, 0x88004712},      {3, 7, 0x3, 0x10635721},
        {0, 8, 0x0, 0x4bac3347},    {1, 31, 0x0, 0xf4a5bfd5},     {0, 32, 0x0, 0x01d0f0ca},
        {5, 33, 0x5, 0x34d94c51},   {0, 512, 0x0, 0xb37dab68},    {512, 512, 0x9, 0x35bce9e8},
        {0, 4096, 0x0, 0xd324a7ea}, {100, 4096, 0x3e3e, 0xe2168168}, {0, 4100, 0x1, 0x841294ca},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jet::journal::check(std::span(bytes).subspan(c.at, c.length), c.seed), c.expected)
            << c.length << " bytes from " << c.at << ", seed " << c.seed;
    const std::uint32_t sectors[] = {0xe5f7db4e, 0x66cf2564, 0xa73745cf, 0x93e08636,
                                     0x464f9760, 0x5566da63, 0xda6a93ce, 0x37212b4e};
    const jet::journal::PageCheck page = jet::journal::checkSectors(9, std::span(bytes).subspan(4096, 4096));
    EXPECT_EQ(page.pageNo, 9u);
    for (std::size_t s = 0; s < jet::journal::kSectors; ++s) EXPECT_EQ(page.sectors[s], sectors[s]) << "sector " << s;
}

TEST(JournalCheck, EachSectorOfAPageIsCheckedAsOnItsOwn) {
    std::mt19937_64 random(29);
    std::vector<std::uint8_t> page(jet::kPageSize);
    for (int round = 0; round < 200; ++round) {
        for (auto& byte : page) byte = static_cast<std::uint8_t>(random());
        if (round % 4 == 0)
            std::fill(page.begin() + round % 512, page.end(), std::uint8_t{0xFF});  // carries through every product
        const jet::journal::PageCheck checks = jet::journal::checkSectors(static_cast<std::uint32_t>(round), page);
        for (std::size_t s = 0; s < jet::journal::kSectors; ++s)
            ASSERT_EQ(checks.sectors[s],
                      jet::journal::check(std::span(page).subspan(s * jet::journal::kSector, jet::journal::kSector)))
                << "round " << round << ", sector " << s;
    }
}

}  // namespace
