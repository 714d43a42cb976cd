// The promise the install's fuzzer holds the install to, on the inputs it
// starts from and on one it must refuse: each case kept, and the file
// written or left byte for byte as the case says.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/hardness/damage_script.h"
#include "tests/hardness/install_on_damage.h"
#include "tests/support/fixtures.h"

namespace {

struct Case {
    const char* name;
    std::vector<std::uint8_t> script;  // on the standard database (seed 0)
    bool written;
};

const Case kCases[] = {
    {"no journal: installed", {0x00}, true},
    {"a matching journal: rolled back, then installed", {0x80}, true},
    // A byte of page 1, which the journal holds the original of: the page
    // holds neither that nor what the change wrote.
    {"a journaled page changed since: refused", {0x80, 0x00, 0x10, 0x64, 0x5a}, false},
};

TEST(InstallOnDamage, EachCaseKeepsThePromiseAndEndsAsItShould) {
    REQUIRE_SHARED();
    for (const Case& c : kCases) {
        testsupport::TempDir dir;
        const auto files = hardness::ApplyDamageScript(testsupport::sharedDir() / "fixtures", c.script);
        const auto database = dir.path() / "installed.mdb";
        EXPECT_EQ(hardness::InstallBreaks(database, files), "") << c.name;
        EXPECT_EQ(hardness::ReadBytes(database) != files.database, c.written) << c.name;
    }
}

}  // namespace
