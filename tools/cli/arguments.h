// The command line of add-dhl-docs-cli.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct CliArguments {
    bool yes = false;       // answer every confirmation with OK unasked
    bool check = false;     // only report what the tables hold
    bool complete = false;  // fill the template panels that still lack the service
    bool verbose = false;   // status texts on lines of their own
    bool help = false;
    bool version = false;
    std::vector<std::string> paths;  // the databases named on the command line, in order
    std::string from;                // a file of further paths, one a line; "-": standard input
    std::string report;              // where the JSON lines go; empty: nowhere
};

struct ParsedArguments {
    CliArguments arguments;
    std::string error;  // empty when the command line is usable
};

// Options may come before, between or after the paths; short ones may be
// grouped (-yv); "--" ends the options, so a path that begins with '-' can
// still be given. An option's value follows it (--report FILE) or an '='.
ParsedArguments ParseArguments(const std::vector<std::string>& args);

extern const char* const kUsage;

}  // namespace cli
