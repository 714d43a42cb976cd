// Writes that bypass the system's cache leave the same bytes as cached ones,
// and whatever they cannot take (unaligned bytes, a read) falls back to the
// cache without an error.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "jet/os/aligned_bytes.h"
#include "jet/os/system_file.h"
#include "tests/support/fixtures.h"

TEST(UnbufferedWrite, SameBytesAsCachedWritesAndAnyOtherWriteFallsBack) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "journal.bin";
    auto file = jet::os::SystemFile::openJournal(path, true, true);
    if (!file.writeUnbuffered())
        GTEST_SKIP() << "the file system of " << dir.path() << " cannot write past its cache";
    constexpr std::size_t kBlock = jet::os::kUnbufferedBlock;

    jet::os::AlignedBytes aligned;
    aligned.resize(2 * kBlock);
    std::iota(aligned.bytes().begin(), aligned.bytes().end(), std::uint8_t{3});
    const std::vector<std::uint8_t> unaligned(100, 0xAB);
    std::vector<std::uint8_t> expected(5 * kBlock, 0);
    auto put = [&](std::size_t at, std::span<const std::uint8_t> bytes) {
        file.write(at, bytes, path);
        std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(0, aligned.bytes());
    put(2 * kBlock + 10, unaligned);  // refused unbuffered: written through the cache
    put(3 * kBlock, aligned.bytes());

    std::vector<std::uint8_t> read(expected.size());
    file.read(0, read, path);
    EXPECT_EQ(read, expected);
}
