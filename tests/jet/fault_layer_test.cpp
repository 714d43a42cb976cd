// The fault-injecting write layer: which writes it fails or drops, and that
// it names the file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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

// The power-loss model: a child writes a flushed first half, then an unflushed
// second one, makes a file whose folder it never flushes, and loses power.
// What survives: the flushed bytes always; of the unflushed write, sector by
// sector the old bytes or the new (all, none, or a torn mix, as the seed
// draws); the new name, or not.
TEST(PowerLoss, KeepsWhatWasFlushedAndAnySectorsOfWhatWasNot) {
    constexpr std::size_t kSize = 8 * os::kSectorSize;
    std::size_t kept = 0, dropped = 0, torn = 0, namesLost = 0;
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        testsupport::TempDir dir;
        const auto path = dir.path() / "f.bin";
        const auto made = dir.path() / "made.bin";
        std::ofstream(path, std::ios::binary) << std::string(2 * kSize, '.');
        const pid_t child = ::fork();
        if (child == 0) {
            os::keepUnflushed();
            auto file = os::FileHandle::open(path, true);
            const std::vector<std::uint8_t> flushed(kSize, 'f'), unflushed(kSize, 'u');
            os::writeThroughFaults(*file, 0, flushed);
            file->flush();
            os::writeThroughFaults(*file, kSize, unflushed);
            os::beforeCreate(made);
            std::ofstream(made) << "new";
            os::losePowerAndExit(0, seed);
        }
        int status = -1;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const std::string now = contents(path);
        ASSERT_EQ(now.size(), 2 * kSize);
        EXPECT_EQ(now.substr(0, kSize), std::string(kSize, 'f'));
        std::size_t newSectors = 0;
        for (std::size_t s = 0; s < 8; ++s) {
            const std::string sector = now.substr(kSize + s * os::kSectorSize, os::kSectorSize);
            EXPECT_TRUE(sector == std::string(os::kSectorSize, 'u') || sector == std::string(os::kSectorSize, '.'))
                << "seed " << seed << ", sector " << s;
            newSectors += sector[0] == 'u' ? 1u : 0u;
        }
        (newSectors == 8 ? kept : newSectors == 0 ? dropped : torn)++;
        namesLost += std::filesystem::exists(made) ? 0u : 1u;
    }
    // Every fate is drawn.
    EXPECT_GT(kept, 0u);
    EXPECT_GT(dropped, 0u);
    EXPECT_GT(torn, 0u);
    EXPECT_GT(namesLost, 0u);
    EXPECT_LT(namesLost, 24u);
}
