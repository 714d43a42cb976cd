// The fault-injecting write layer: which writes it fails or drops, and that
// it names the file.
#include <gtest/gtest.h>

#include <fstream>

#include "jet/error.h"
#include "jet/os/fault.h"
#include "jet/os/file.h"
#include "tests/support/fixtures.h"

using namespace jet;

namespace {

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path fourDots(const testsupport::TempDir& dir) {
    auto path = dir.path() / "f.bin";
    std::ofstream(path) << "....";
    return path;
}

void writeFour(os::FileHandle& file) {
    for (std::uint8_t i = 0; i < 4; ++i) {
        std::uint8_t b = static_cast<std::uint8_t>('a' + i);
        os::writeThroughFaults(file, i, std::span<const std::uint8_t>(&b, 1));
    }
}

TEST(FaultLayer, DropsOnlyTheChosenWrite) {
    testsupport::TempDir dir;
    auto path = fourDots(dir);
    {
        os::FaultScope scope(os::dropOnly(2));
        auto file = os::FileHandle::open(path, true);
        writeFour(*file);
        EXPECT_EQ(scope.writesSeen(), 4u);
    }
    EXPECT_EQ(contents(path), "a.cd");
}

TEST(FaultLayer, FailsFromTheChosenWriteOn) {
    testsupport::TempDir dir;
    auto path = fourDots(dir);
    {
        os::FaultScope scope(os::failFrom(3));
        auto file = os::FileHandle::open(path, true);
        try {
            writeFour(*file);
            ADD_FAILURE() << "no write failed";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Io);
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(contents(path), "ab..");
    // Without a plan every write is made.
    auto file = os::FileHandle::open(path, true);
    writeFour(*file);
    EXPECT_EQ(contents(path), "abcd");
}

}  // namespace
