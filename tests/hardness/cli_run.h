// add-dhl-docs-cli run as a separate process, bounded in time, as the
// hardness tests drive it.
#pragma once

#include <filesystem>
#include <string>

namespace hardness {

struct CliResult {
    int status = -1;   // exit status; 124 when it had to be stopped (a hang)
    bool crashed = false;  // ended by a signal
    std::string out, err;
};

// `prefix` goes before the program (e.g. a command that changes the user).
CliResult RunCli(const std::string& arguments, const std::string& prefix = {});

// The file's bytes, to show that a run left them as they were.
std::string Bytes(const std::filesystem::path& file);

inline const std::string kFailureText = "Failed to add 'DHL International Documents' service...\n";

}  // namespace hardness
