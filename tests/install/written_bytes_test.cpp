// What the installation writes, byte for byte: the changes it makes to each
// database against digests recorded when they were known good, so that a
// change of the engine's way of working that alters one written byte shows.
// A database made for the test carries its creation time, so the digest is
// of the changes (each changed offset and its new byte), not of the file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "bench/written_change.h"
#include "tests/install/install_run.h"
#include "tests/support/fixtures.h"
#include "tests/support/generated_files.h"
#include "tests/support/jet_builder.h"

namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Installs into `file` and digests what changed; the outcome is part of it.
std::string InstallDigest(const fs::path& file) {
    const std::string before = Bytes(file);
    const bool result = unitsupport::Install(file).result;
    return std::string(result ? "added " : "refused ") + bench::ChangeDigest(before, Bytes(file));
}

struct Case {
    const char* name;
    const char* digest;
};
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class FixtureWrites : public ::testing::TestWithParam<Case> {};

TEST_P(FixtureWrites, SameBytesAsRecorded) {
    const fs::path original = testsupport::sharedDir() / "fixtures" / "parcelon" / GetParam().name;
    if (!fs::exists(original)) GTEST_SKIP() << "no fixture " << original << " (../shared missing?)";
    testsupport::TempDir dir;
    EXPECT_EQ(InstallDigest(dir.copy(original)), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Parcelon, FixtureWrites,
                         ::testing::Values(Case{"Parcelon.mdb", "added 8fa167f2f3a7999d/22018"}, Case{"Parcelon-2003.mdb", "added 789b6392c16fdea0/22017"},
                                           Case{"Parcelon-installed.mdb", "added 89ab2d93acb764be/0"}, Case{"Parcelon-masteronly.mdb", "added 78b411e54df22638/3312"},
                                           Case{"Parcelon-nopanel.mdb", "refused c41a260b36c138cb/18706"}, Case{"Parcelon-notemplate.mdb", "refused 551949c79e648e98/3312"}),
                         [](const ::testing::TestParamInfo<Case>& tested) {
                             std::string name;
                             for (char c : std::string(tested.param.name)) if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name;
                         });

// Thousands of generated panels: full pages, rows that move, many rounds of a scan.
TEST(BuiltWrites, GeneratedDatabase) {
    const fs::path made = testsupport::generatedOnce("written-bytes-3000", [](const fs::path& to) {
        int status = 0;
        testsupport::run(testsupport::shellQuote(MAKE_PARCELON_TOOL) + " " + testsupport::shellQuote(to.string()) +
                             " --panels 3000 --master 200 >/dev/null",
                         &status);
        ASSERT_EQ(status, 0);
    }, {MAKE_PARCELON_TOOL});
    testsupport::TempDir dir;
    EXPECT_EQ(InstallDigest(dir.copy(made)), "added 1f7500c8e60f627e/400167");
}

// Indexes on the slots (kept up as rows change), decoy columns, and an encoded file.
TEST(BuiltWrites, IndexedSlotsAndEncoded) {
    demo::parcelon::Shape indexed;
    indexed.indexedSlots = true;
    indexed.decoyColumns = true;
    struct Built {
        const char* name;
        testsupport::DatabaseBuilder builder;
        const char* digest;
    };
    Built built[] = {
        {"indexed", testsupport::parcelonBuilder(indexed).rows("Panel", testsupport::emptySlotPanels(indexed, 400)), "added 20798577ea87d845/25247"},
        {"encoded", testsupport::parcelonBuilder().encoded(), "added 205fb3be2ccce40a/22010"},
    };
    for (const Built& b : built) {
        testsupport::TempDir dir;
        EXPECT_EQ(InstallDigest(b.builder.build(dir.path() / "built.mdb")), b.digest) << b.name;
    }
}

}  // namespace
