// The platform's error state: the number and description of the last failure.
//
// Every platform call that fails first records its error here and then throws
// Failure, so a caller written in the "go to the failure path" style catches
// Failure and reads Err() there:
//
//     try { recordset->Open(...); ... }
//     catch (const platform::Failure&) { show(platform::Err().Description()); }
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

class Failure : public std::runtime_error {
public:
    Failure(std::int32_t number, const std::string& description)
        : std::runtime_error(description), number_(number) {}
    std::int32_t number() const noexcept { return number_; }

private:
    std::int32_t number_;
};

class ErrorState {
public:
    std::int32_t Number() const { return number_; }
    const std::string& Description() const { return description_; }
    // Number 0, description empty.
    void Clear();
    // Records the error and throws Failure carrying it.
    [[noreturn]] void Raise(std::int32_t number, const std::string& description);
    // Records the error without throwing (restoring a saved state).
    void Set(std::int32_t number, const std::string& description);

private:
    std::int32_t number_ = 0;
    std::string description_;
};

// The state of the calling thread.
ErrorState& Err();

}  // namespace platform
