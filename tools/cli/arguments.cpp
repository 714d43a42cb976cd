#include "tools/cli/arguments.h"

const char* const kUsage =
    "usage: add-dhl-docs-cli [--yes] [--check] PATH\n"
    "  Adds the service 'DHL International Documents' to the Parcelon database at PATH.\n"
    "  --yes    answer the confirmation with OK (needed when no terminal is attached)\n"
    "  --check  only tell whether Master and Panel hold the service; write nothing\n"
    "Exit status: 0 installed (with --check: present in both), 1 not, 2 bad usage.\n";

ParsedArguments ParseArguments(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    CliArguments& out = parsed.arguments;
    bool optionsEnded = false;
    bool havePath = false;
    for (const std::string& arg : args) {
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--yes") {
            out.yes = true;
        } else if (!optionsEnded && arg == "--check") {
            out.check = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            out.help = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            parsed.error = "unknown option '" + arg + "'";
            return parsed;
        } else if (havePath) {
            parsed.error = "more than one PATH ('" + out.path + "' and '" + arg + "')";
            return parsed;
        } else {
            out.path = arg;
            havePath = true;
        }
    }
    if (!havePath && !out.help)
        parsed.error = "PATH is missing";
    return parsed;
}
