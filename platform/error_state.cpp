/*
 * Keeps one error record per thread and, in Raise, stores the number and description there before
 * throwing, so a catch handler finds them already set.
 */
#include "platform/error_state.h"

namespace platform {

void ErrorState::Clear() {
    number_ = 0;
    description_.clear();
}

void ErrorState::Set(std::int32_t number, const std::string& description) {
    number_ = number;
    description_ = description;
}

void ErrorState::Raise(std::int32_t number, const std::string& description) {
    Set(number, description);
    throw Failure(number, description);
}

ErrorState& Err() {
    thread_local ErrorState state;
    return state;
}

}  // namespace platform
