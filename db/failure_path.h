// The units' way of handling a failing platform call: run the work, and on the
// first failure leave it for the operation's failure point with the platform's
// error state describing what went wrong.
#pragma once

#include <exception>
#include <utility>

#include "platform/error_state.h"

namespace db {

// Runs `work`; false when it failed. After a failure Err() holds the failure's
// number and description, also for a failure that did not come through the
// platform (which then carries number -1 and its own message).
template <class Work>
bool Attempt(Work&& work) {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const platform::Failure& failure) {
        platform::Err().Set(failure.number(), failure.what());
    } catch (const std::exception& other) {
        platform::Err().Set(-1, other.what());
    }
    return false;
}

}  // namespace db
