// Checks that platform work fails the platform's way: Failure thrown, and the
// error state holding the expected number and description.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/error_state.h"
#include "platform/errors.h"

namespace platformtest {

template <class Work>
void expectFailure(Work&& work, platform::ErrorCode code, const std::string& description) {
    platform::Err().Clear();
    EXPECT_THROW(work(), platform::Failure);
    EXPECT_EQ(platform::Err().Number(), static_cast<std::int32_t>(code));
    EXPECT_EQ(platform::Err().Description(), description);
}

}  // namespace platformtest
