// The committed sort-code table is what the generator makes from the data.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/fixtures.h"

namespace {

TEST(IndexSortCodes, CommittedTableIsTheGeneratorsOutput) {
    REQUIRE_SHARED();
    // Starting from -1 keeps an unset status from passing for success.
    int status = -1;
    testsupport::run("python3 --version >/dev/null 2>&1", &status);
    if (status != 0) GTEST_SKIP() << "python3 is absent: generator check skipped";
    // Three steps up: from this source file to tests/jet, then to tests, then to the root that
    // holds jet.
    const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    const std::string generated =
        testsupport::run("python3 " + testsupport::shellQuote((source / "jet/index/gen/gen_sort_codes.py").string()) + " " +
                             testsupport::shellQuote((testsupport::sharedDir() / "jet4/data").string()),
                         &status);
    ASSERT_EQ(status, 0);
    std::ifstream in(source / "jet/index/sort_codes_genleg.cpp");
    std::stringstream committed;
    committed << in.rdbuf();
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full; only the hint
    // on how to regenerate appears.
    EXPECT_TRUE(generated == committed.str()) << "regenerate jet/index/sort_codes_genleg.cpp with jet/index/gen/gen_sort_codes.py";
}

}  // namespace
