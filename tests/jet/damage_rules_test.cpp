// A corpus of damaged files built by rule from the fixtures: each rule breaks
// one structure the reader checks, and the reader must say so, naming the
// file, the table and what is wrong, never returning a shortened result.
#include <gtest/gtest.h>

#include "jet/base/error.h"
#include "tests/support/damage_rules.h"
#include "tests/support/file_surgeon.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/read_all.h"

namespace fs = std::filesystem;
using testsupport::FileSurgeon;

namespace {

class DamageRule : public ::testing::TestWithParam<testsupport::DamageRule> {};

TEST_P(DamageRule, IsReportedWithFileTableAndCause) {
    REQUIRE_SHARED();
    const testsupport::DamageRule& rule = GetParam();
    testsupport::TempDir dir;
    FileSurgeon surgeon(testsupport::sharedDir() / "fixtures" / rule.fixture);
    rule.damage(surgeon);
    fs::path damaged = dir.path() / "damaged.mdb";
    surgeon.save(damaged);
    try {
        testsupport::readEverything(damaged);
        FAIL() << "read without complaint";
    } catch (const jet::Error& e) {
        std::string m = e.what();
        EXPECT_EQ(e.kind(), rule.kind) << m;
        EXPECT_NE(m.find(damaged.string()), std::string::npos) << m;
        if (*rule.table) {
            EXPECT_NE(m.find("table '" + std::string(rule.table) + "'"), std::string::npos) << m;
        }
        EXPECT_NE(m.find(rule.says), std::string::npos) << m;
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, DamageRule, ::testing::ValuesIn(testsupport::DamageRules()),
                         [](const ::testing::TestParamInfo<testsupport::DamageRule>& i) { return std::string(i.param.name); });

}  // namespace
