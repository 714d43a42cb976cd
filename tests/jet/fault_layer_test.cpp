// The fault-injecting write layer: which writes it fails or drops, and that
// it names the file.
#include <gtest/gtest.h>

#include <fstream>
#include <span>
#include <vector>

#include "jet/base/error.h"
#include "jet/os/fault.h"
#include "jet/os/file.h"
#include "tests/support/fixtures.h"

using namespace jet;

namespace {

// Read as binary, so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, which no test here expects.
std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so it is flushed and closed by the end of its statement, before a
// handle opens the file. A dot left over later marks a byte that was not written.
std::filesystem::path fourDots(const testsupport::TempDir& dir) {
    auto path = dir.path() / "f.bin";
    std::ofstream(path) << "....";
    return path;
}

// "abcd" over the four bytes: a write each, or one write of four parts, each
// of which the plan decides on its own.
void writeFour(os::FileHandle& file, bool oneCall) {
    static const std::uint8_t bytes[] = {'a', 'b', 'c', 'd'};
    std::vector<std::span<const std::uint8_t>> parts;
    for (std::size_t i = 0; i < 4; ++i) parts.emplace_back(bytes + i, 1);
    if (oneCall) {
        // The parts follow one another from offset 0, so both forms put each letter at the same
        // place.
        os::writeThroughFaults(file, 0, parts);
        return;
    }
    for (std::size_t i = 0; i < 4; ++i) os::writeThroughFaults(file, i, parts[i]);
}

TEST(FaultLayer, DropsOnlyTheChosenWrite) {
    // Both forms must end alike, which shows that the plan counts parts and not calls.
    for (bool oneCall : {false, true}) {
        SCOPED_TRACE(oneCall ? "one call" : "a call each");
        testsupport::TempDir dir;
        auto path = fourDots(dir);
        {
            // Writes are counted from 1, so the second one, the b at byte 1, is dropped and the
            // later ones go on.
            os::FaultScope scope(os::dropOnly(2));
            auto file = os::FileHandle::open(path, true);
            writeFour(*file, oneCall);
            // The dropped write is counted too.
            EXPECT_EQ(scope.writesSeen(), 4u);
        }
        EXPECT_EQ(contents(path), "a.cd");
    }
}

TEST(FaultLayer, FailsFromTheChosenWriteOn) {
    for (bool oneCall : {false, true}) {
        SCOPED_TRACE(oneCall ? "one call" : "a call each");
        testsupport::TempDir dir;
        auto path = fourDots(dir);
        {
            // The third write is the c at byte 2, the offset the message must give. The two before
            // it reach the file even when all four are parts of one call.
            os::FaultScope scope(os::failFrom(3));
            auto file = os::FileHandle::open(path, true);
            try {
                writeFour(*file, oneCall);
                ADD_FAILURE() << "no write failed";
            } catch (const Error& e) {
                EXPECT_EQ(e.kind(), ErrorKind::Io);
                EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("at byte 2"), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(contents(path), "ab..");
        // Without a plan every write is made.
        auto file = os::FileHandle::open(path, true);
        // The scope ended with its block, so its plan no longer applies and the same file can be
        // written in full.
        writeFour(*file, oneCall);
        EXPECT_EQ(contents(path), "abcd");
    }
}

}  // namespace
