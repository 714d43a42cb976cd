// Reading into several buffers gives the bytes one read would give, however
// the buffers cut them, and a read past the end is an error naming the file.
#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <vector>

#include "jet/base/error.h"
#include "jet/os/file.h"
#include "tests/support/fixtures.h"

TEST(FileRead, IntoSeveralBuffersAsIntoOne) {
    testsupport::TempDir dir;
    const auto path = dir.path() / "bytes.bin";
    std::vector<std::uint8_t> bytes(3 * 4096 + 100);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    auto file = jet::os::FileHandle::open(path, false);

    // The parts add up to 9117 bytes, so the read from offset 11 ends at 9128, inside the 12388
    // bytes of the file. The empty part takes nothing, and the one after it goes on at 4111.
    const std::vector<std::size_t> sizes{3, 4096, 1, 0, 5000, 17};
    std::vector<std::vector<std::uint8_t>> buffers;
    for (std::size_t size : sizes) buffers.emplace_back(size, 0);
    // The spans view the buffers' own storage, so the read fills the buffers themselves and they
    // must outlive it.
    std::vector<std::span<std::uint8_t>> parts(buffers.begin(), buffers.end());
    file->readInto(11, parts);
    std::vector<std::uint8_t> joined;
    for (const auto& buffer : buffers) joined.insert(joined.end(), buffer.begin(), buffer.end());
    const auto from = bytes.begin() + 11;
    EXPECT_EQ(joined, std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(joined.size())));

    std::vector<std::uint8_t> tail(200);
    // The read starts 120 bytes before the end and asks for 200. The first part, of 50, still
    // fits; the second, of 150, finds only 70 left, so the end falls in the middle of a part.
    std::vector<std::span<std::uint8_t>> pastTheEnd{std::span(tail).first(50), std::span(tail).subspan(50)};
    try {
        file->readInto(bytes.size() - 120, pastTheEnd);
        FAIL() << "a read past the end succeeded";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::Io);
        EXPECT_NE(std::string(e.what()).find("bytes.bin"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(std::to_string(bytes.size())), std::string::npos) << e.what();
    }
}
