// jet4: inspects a Jet 4 database. Exit 0 on success, 1 when the file or
// table cannot be read or the output cannot be written, 2 on bad usage; data
// on stdout, errors on stderr, each starting with "jet4:".
#include <iostream>
#include <string>
#include <vector>

#include "jet/table/database.h"
#include "tools/jet4/commands.h"
#include "tools/program_version.h"
#include "util/terminal/checked_output.h"
#include "util/terminal/console.h"
#include "util/terminal/version_text.h"

namespace {

// One line per command.
const jet4::Command kCommands[] = {
    {"tables", "FILE [--system]", "list the tables (--system: the system tables too)", jet4::runTables},
    {"schema", "FILE [TABLE]", "describe the columns and indexes", jet4::runSchema},
    {"export", "FILE TABLE", "write the table's rows as CSV", jet4::runExport},
    {"check", "FILE", "read every row and index: OK, or FAIL problems=N", jet4::runCheck},
    {"create-demo", "PATH", "make a demo Parcelon database", jet4::runCreateDemo},
};

constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

void printHelp() {
    std::cout << "Usage:\n";
    for (const auto& c : kCommands) {
        const std::string synopsis = std::string(c.name) + " " + c.usage;
        std::cout << "  jet4 " << synopsis << std::string(synopsis.size() < 25 ? 25 - synopsis.size() : 1, ' ')
                  << c.summary << "\n";
    }
    std::cout << "  jet4 -h | --help | -V | --version\n"
                 "Reads Access databases in the Jet 4 format (.mdb); only create-demo writes one.\n"
                 "check and export show their progress on standard error when it is a terminal.\n"
                 "Options:\n"
                 "  -h, --help     show this text (also after a command)\n"
                 "  -V, --version  show the version\n"
                 "Exit status: 0 done, 1 failed (the file, the table or the output), 2 bad usage.\n";
}

// One line that says what is wrong, one that says where help is.
int usageError(const std::string& what) {
    std::cerr << "jet4: " << what << "\nTry 'jet4 --help'.\n";
    return kBadUsage;
}

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Whether a command's own arguments ask for the help ("--" ends the options).
bool asksForHelp(const jet4::Args& args) {
    for (const std::string& arg : args) {
        if (arg == "--")
            return false;
        if (isHelp(arg))
            return true;
    }
    return false;
}

int runCommand(const jet4::Command& c, const jet4::Args& args) {
    if (asksForHelp(args)) {
        printHelp();
        return 0;
    }
    // An interrupted change beside the file is said (check says it among its notes).
    if (std::string(c.name) != "check")
        jet::Database::setNoticeSink([](const std::string& text) { std::cerr << "jet4: " << text << "\n"; });
    try {
        return c.run(args);
    } catch (const jet4::UsageError& e) {
        return usageError(std::string(c.name) + ": " + e.what() + " (usage: jet4 " + c.name + " " + c.usage + ")");
    } catch (const std::exception& e) {
        std::cerr << "jet4: " << e.what() << "\n";
        return kFailed;
    }
}

int run(const std::vector<std::string>& args) {
    if (args.empty())
        return usageError("no command given");
    if (isHelp(args[0])) {
        printHelp();
        return 0;
    }
    if (args[0] == "--version" || args[0] == "-V") {
        std::cout << util::terminal::versionText("jet4", tools::kProgramVersion);
        return 0;
    }
    for (const auto& c : kCommands)
        if (args[0] == c.name)
            return runCommand(c, jet4::Args(args.begin() + 1, args.end()));
    if (args[0].starts_with('-'))
        return usageError("unknown option '" + args[0] + "'");
    return usageError("unknown command '" + args[0] + "'");
}

}  // namespace

int main(int argc, char** argv) {
    util::terminal::StandardOutput output;
    util::terminal::useUtf8Console();
    return output.close("jet4", run(util::terminal::utf8Arguments(argc, argv)));
}
