/*
 * Turns the argument list into a CliArguments value or one error text, and holds the usage text.
 * ParseArguments walks the list once, letting SetFlag look each option up in a table of names and
 * member pointers, and takes the one remaining argument as the path. It prints nothing and opens
 * nothing: the caller must look at the error before using the fields.
 */
#include "tools/cli/arguments.h"

#include <utility>

namespace cli {

const char* const kUsage =
    "usage: add-dhl-docs-cli [--yes] [--verbose] [--check | --complete] PATH\n"
    "       add-dhl-docs-cli --help | --version\n"
    "  Adds the service 'DHL International Documents' (DHL-INT-DOC) to the Parcelon\n"
    "  database at PATH, once the confirmation is answered on the terminal.\n"
    "  --yes       answer the confirmation with OK (needed when no terminal is attached)\n"
    "  --verbose   write every status text to standard error, a line each; otherwise\n"
    "              they show on one line, with the panels done, only on a terminal\n"
    "  --check     only tell whether Master and Panel hold the service, and how many\n"
    "              of the panels that offer DHL-INT hold it; write nothing\n"
    "  --complete  install, filling every panel that offers DHL-INT and lacks the\n"
    "              service even when other panels hold it (a run left half done)\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "Exit status:\n"
    "  0  installed, or already present\n"
    "  1  failed\n"
    "  2  bad usage, or no terminal to answer on and no --yes\n"
    "  3  declined at the confirmation\n"
    "With --check:\n"
    "  0  present in both tables\n"
    "  1  absent from one or both, or only in some of the panels that offer DHL-INT\n"
    "  4  could not be checked (file missing, damaged or in use)\n";

namespace {

// The flags by name, each with the field it sets.
const std::pair<const char*, bool CliArguments::*> kFlags[] = {
    {"--yes", &CliArguments::yes},         {"--check", &CliArguments::check},
    {"--complete", &CliArguments::complete}, {"--verbose", &CliArguments::verbose},
    {"--help", &CliArguments::help},       {"-h", &CliArguments::help},
    {"--version", &CliArguments::version},
};

// A new flag needs only a field and a row in kFlags. Returns false for an unknown name and then
// leaves out untouched; a repeated flag just sets the same field again.
bool SetFlag(const std::string& arg, CliArguments& out) {
    for (const auto& [name, field] : kFlags)
        if (arg == name) {
            out.*field = true;
            return true;
        }
    return false;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    CliArguments& out = parsed.arguments;
    bool optionsEnded = false;
    // Kept apart from out.path so that an empty argument still counts as a given path.
    bool havePath = false;
    for (const std::string& arg : args) {
        // Only the first "--" ends the options; a second one is taken as the path.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // A lone "-" does not get here, being too short for an option, and is taken as the
            // path.
            if (!SetFlag(arg, out)) {
                parsed.error = "unknown option '" + arg + "'";
                return parsed;
            }
        } else if (havePath) {
            parsed.error = "more than one PATH ('" + out.path + "' and '" + arg + "')";
            return parsed;
        } else {
            out.path = arg;
            havePath = true;
        }
    }
    // Checked after the loop, since the flags may come in any order. Help and version need no
    // path.
    if (out.check && out.complete)
        parsed.error = "--check and --complete exclude each other";
    else if (!havePath && !out.help && !out.version)
        parsed.error = "PATH is missing";
    return parsed;
}

}  // namespace cli
