// The checked output of the console programs: what is written arrives whole,
// and a write the system refuses is kept as the reason and stops the stream.
#include "util/terminal/checked_output.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "tests/support/fixtures.h"

namespace {

using util::terminal::CheckedBuffer;
using util::terminal::CheckedFile;

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Small pieces, one larger than the buffer, and single characters, in order.
TEST(CheckedOutput, EveryPieceArrivesInOrder) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.path() / "out.txt";
    std::string expected;
    {
        CheckedFile out(file);
        for (int i = 0; i < 5000; ++i) {
            out.stream() << "line " << i << '\n';
            expected += "line " + std::to_string(i) + "\n";
        }
        const std::string large(200 * 1024, 'x');
        out.stream() << large << '!';
        expected += large + "!";
        EXPECT_EQ(out.close(), "");
    }
    EXPECT_EQ(fileText(file), expected);
}

TEST(CheckedOutput, FlushHandsWhatIsWrittenToTheSystemAtOnce) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.path() / "report.jsonl";
    CheckedFile out(file);
    out.stream() << "{\"first\":1}\n";
    EXPECT_EQ(out.flush(), "");
    EXPECT_EQ(fileText(file), "{\"first\":1}\n") << "a run cut off now keeps the line";
}

// /dev/full takes nothing: the first flush says why, the stream goes bad so
// that a long writer stops, and later writes change nothing.
TEST(CheckedOutput, AFullDeviceGivesItsReasonAndStopsTheStream) {
    const int descriptor = ::open("/dev/full", O_WRONLY);
    if (descriptor < 0)
        GTEST_SKIP() << "no /dev/full on this system";
    CheckedBuffer buffer(descriptor);
    std::ostream out(&buffer);
    out << "a short line\n";
    EXPECT_TRUE(out.good()) << "still in the buffer";
    out.flush();
    EXPECT_FALSE(out.good());
    EXPECT_EQ(buffer.failure(), "No space left on device");
    out.clear();
    out << std::string(100 * 1024, 'y');
    EXPECT_FALSE(out.good()) << "nothing is taken after a failure";
    EXPECT_EQ(buffer.flushAll(), "No space left on device");
    ::close(descriptor);
}

TEST(CheckedOutput, AFileThatCannotBeWrittenIsReportedWhenClosed) {
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full on this system";
    CheckedFile out("/dev/full");
    out.stream() << "{\"lost\":true}\n";
    EXPECT_EQ(out.close(), "No space left on device");
}

TEST(CheckedOutput, AFileThatCannotBeCreatedIsNamed) {
    testsupport::TempDir dir;
    const std::filesystem::path file = dir.path() / "no-such-folder" / "out.jsonl";
    try {
        CheckedFile out(file);
        FAIL() << "created " << file;
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
}

}  // namespace
