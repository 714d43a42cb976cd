// The command line of add-dhl-docs-cli.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct CliArguments {
    bool yes = false;       // answer the confirmation with OK unasked
    bool check = false;     // only report what the tables hold
    bool complete = false;  // fill the template panels that still lack the service
    bool verbose = false;   // every status text on a line of its own
    bool help = false;
    bool version = false;
    std::string path;
};

struct ParsedArguments {
    CliArguments arguments;
    std::string error;  // empty when the command line is usable
};

// Options may come before or after the path; "--" ends the options, so a path
// that begins with '-' can still be given.
ParsedArguments ParseArguments(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace cli
