// A corpus of damaged files built by rule from the fixtures: each rule breaks
// one structure the reader checks, and says what the error must name. The
// reader's tests and the install's refusals share it.
#pragma once

#include <span>

#include "jet/base/error.h"
#include "tests/support/file_surgeon.h"

namespace testsupport {

struct DamageRule {
    const char* name;
    const char* fixture;  // under fixtures/
    const char* table;    // the table the error must name; "" for the file as a whole
    jet::ErrorKind kind;
    const char* says;     // a part of the message
    void (*damage)(FileSurgeon& s);
};

std::span<const DamageRule> DamageRules();

}  // namespace testsupport
