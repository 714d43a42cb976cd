// A test that writes to its own copy of the standard Parcelon database.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"

namespace testsupport {

class ParcelonCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_SHARED();
        file_ = dir_.copy(parcelonFixture("Parcelon.mdb"));
    }
    TempDir dir_;
    std::filesystem::path file_;
};

}  // namespace testsupport
