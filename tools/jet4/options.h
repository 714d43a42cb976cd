// Splitting a command's arguments into positionals and known flags.
#pragma once

#include <set>
#include <string>

#include "tools/jet4/commands.h"

namespace jet4 {

struct Parsed {
    Args positional;
    std::set<std::string> flags;
};

// Refuses unknown flags and a positional count outside [minimum, maximum].
Parsed parseArgs(const Args& args, const std::set<std::string>& knownFlags, std::size_t minimum,
                 std::size_t maximum);

}  // namespace jet4
