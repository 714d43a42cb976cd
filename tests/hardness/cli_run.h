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

// The console's line for a failed install: one line, naming the file.
inline bool IsFailureLine(const std::string& out, const std::filesystem::path& file) {
    return out.rfind(file.string() + ": failed: ", 0) == 0 && out.find('\n') == out.size() - 1;
}
// All the program said: the reason is in the line, the boxes of the steps on
// standard error.
inline std::string Said(const CliResult& r) { return r.out + r.err; }
// How often `part` is in `text`: a message is said once per program.
inline std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace hardness
