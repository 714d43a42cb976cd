// jet4: inspects a Jet 4 database. Exit 0 on success, 1 when the file or
// table cannot be read, 2 on bad usage; data on stdout, errors on stderr.
#include <iostream>
#include <string>
#include <vector>

#include "jet/base/error.h"
#include "jet/table/database.h"
#include "tools/jet4/commands.h"
#include "tools/program_version.h"
#include "util/terminal/console.h"

namespace {

// One line per command.
const jet4::Command kCommands[] = {
    {"tables", "FILE [--system]", jet4::runTables},
    {"schema", "FILE [TABLE]", jet4::runSchema},
    {"export", "FILE TABLE", jet4::runExport},
    {"create-demo", "PATH", jet4::runCreateDemo},
    {"check", "FILE", jet4::runCheck},
    {"journal", "[--set-aside | --apply] FILE", jet4::runJournal},
};

void printUsage(std::ostream& out) {
    out << "usage:\n";
    for (const auto& c : kCommands)
        out << "  jet4 " << c.name << " " << c.usage << "\n";
    out << "  jet4 --help | --version\n"
           "check and export show their progress on standard error when it is a terminal.\n"
           "journal tells what the journal beside FILE holds; for a refused one, --set-aside renames it and\n"
           "--apply restores its pages (after a copy of FILE beside it).\n";
}

}  // namespace

int main(int argc, char** argv) {
    util::terminal::useUtf8Console();
    const std::vector<std::string> args = util::terminal::utf8Arguments(argc, argv);
    if (args.empty()) {
        printUsage(std::cerr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h") {
        printUsage(std::cout);
        return 0;
    }
    if (args[0] == "--version") {
        std::cout << "jet4 " << tools::kProgramVersion << "\n";
        return 0;
    }
    for (const auto& c : kCommands) {
        if (args[0] != c.name)
            continue;
        // An interrupted change beside the file is said (check says it among its notes).
        if (args[0] != "check")
            jet::Database::setNoticeSink([](const std::string& text) { std::cerr << "jet4: " << text << "\n"; });
        try {
            return c.run(jet4::Args(args.begin() + 1, args.end()));
        } catch (const jet4::UsageError& e) {
            std::cerr << "jet4 " << c.name << ": " << e.what() << "\nusage: jet4 " << c.name << " " << c.usage << "\n";
            return 2;
        } catch (const jet::Error& e) {
            std::cerr << e.what() << "\n";
            return 1;
        } catch (const std::exception& e) {
            std::cerr << "jet4 " << c.name << ": " << e.what() << "\n";
            return 1;
        }
    }
    std::cerr << "jet4: unknown command '" << args[0] << "'\n";
    printUsage(std::cerr);
    return 2;
}
