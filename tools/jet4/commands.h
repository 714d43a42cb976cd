// The jet4 commands. Each takes the arguments after its name and returns the
// exit status; bad usage throws UsageError, engine errors throw jet::Error.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace jet4 {

using Args = std::vector<std::string>;

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Command {
    const char* name;
    const char* usage;    // arguments, as shown in the help text
    const char* summary;  // what it does, in a few words
    int (*run)(const Args& args);
};

int runTables(const Args& args);
int runSchema(const Args& args);
int runExport(const Args& args);
int runCheck(const Args& args);
int runCreateDemo(const Args& args);

}  // namespace jet4
