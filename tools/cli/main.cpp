// add-dhl-docs-cli: the installation of the window, run from a terminal or a
// script for roll-outs to many sites. Boxes and status texts go to standard
// error; each database's outcome is a line on standard output.
#include <algorithm>
#include <iostream>
#include <vector>

#include "platform/file_session.h"
#include "tools/cli/arguments.h"
#include "tools/cli/check_report.h"
#include "tools/cli/database_run.h"
#include "tools/cli/exit_status.h"
#include "tools/cli/json_report.h"
#include "tools/cli/notices.h"
#include "tools/cli/path_list.h"
#include "tools/program_version.h"
#include "util/console_windowing.h"
#include "util/terminal/checked_output.h"
#include "util/terminal/console.h"
#include "util/terminal/version_text.h"

namespace cli {

namespace {

const char* const kName = "add-dhl-docs-cli";

int BadUsage(const std::string& error) {
    std::cerr << kName << ": " << error << "\nTry '" << kName << " --help'.\n";
    return kBadUsage;
}

int Fail(const std::string& error) {
    std::cerr << kName << ": " << error << '\n';
    return kNotDone;
}

// Flushed at once, so that a reader on a pipe gets a database's line when that database ends.
void PrintLine(const std::string& line) { std::cout << line << '\n' << std::flush; }

using util::ConsoleWindowing;

ConsoleWindowing::StatusTexts StatusTextsFor(const CliArguments& args) {
    // --verbose wins over the terminal check; a status line rewritten in place needs a terminal on
    // standard error.
    if (args.verbose)
        return ConsoleWindowing::StatusTexts::EveryText;
    return util::terminal::stderrIsTerminal() ? ConsoleWindowing::StatusTexts::OneLine
                                              : ConsoleWindowing::StatusTexts::Hidden;
}

int RunChecks(const std::vector<std::string>& paths) {
    ExitStatus worst = kDone;
    for (const std::string& path : paths) {
        const CheckOutcome outcome = CheckOne(path);
        PrintLine(outcome.line);
        // The larger number wins: a database absent from a table (1) and one that could not be
        // read (4) give 4.
        worst = std::max(worst, outcome.status);
    }
    return worst;
}

int RunInstalls(const CliArguments& args, const std::vector<std::string>& paths, Notices& notices) {
    // Opened before any database is touched, so a report that cannot be created ends the run with
    // nothing installed.
    JsonReport report(args.report);
    const auto reportFailed = [&] { return Fail("cannot write the report '" + args.report + "': " + report.Failure()); };
    if (!report.Failure().empty())
        return reportFailed();
    // A list read from standard input has used that input up, so no answer can come from it even
    // when it is a terminal.
    const bool hasTerminal = util::terminal::stdinIsTerminal() && args.from != "-";
    ConsoleWindowing console(std::cerr, StatusTextsFor(args), {hasTerminal ? &std::cin : nullptr, args.yes, {}},
                             util::terminal::stderrColumns());
    // Declared after the console it refers to, so it is destroyed first.
    util::ScopedToolkit installedToolkit(console);
    notices.ClearFirst(&console);
    std::vector<Outcome> outcomes;
    bool reported = true;
    for (const std::string& path : paths) {
        // The place is worked out before push_back adds the outcome, hence the + 1: the first of
        // three databases gets {1, 3}.
        outcomes.push_back(InstallOne(path, args.complete, {outcomes.size() + 1, paths.size()}, console, notices));
        PrintLine(LineOf(outcomes.back()));
        // A failed report is told once; the remaining databases are still installed, but nothing
        // more is added to the report.
        if (reported && !report.Add(outcomes.back())) {
            reported = false;
            reportFailed();
        }
    }
    if (paths.size() > 1)
        PrintLine(SummaryOf(outcomes));
    if (reported && !report.Close())
        return reportFailed();
    // A report that failed makes the run kNotDone even when all installations succeeded.
    return reported ? RunStatus(outcomes) : kNotDone;
}

}  // namespace

int Main(const std::vector<std::string>& arguments) {
    const ParsedArguments parsed = ParseArguments(arguments);
    if (!parsed.error.empty())
        return BadUsage(parsed.error);
    const CliArguments& args = parsed.arguments;
    if (args.help) {
        std::cout << kUsage;
        return kDone;
    }
    if (args.version) {
        std::cout << util::terminal::versionText(kName, tools::kProgramVersion);
        return kDone;
    }
    // Refused before any file is looked at: nobody could answer the question.
    if (!args.check && !args.yes && !util::terminal::stdinIsTerminal()) {
        std::cerr << kName << ": no terminal to answer the confirmation on: give --yes to answer OK\n";
        return kBadUsage;
    }
    std::vector<std::string> paths = args.paths;
    if (!args.from.empty()) {
        const PathList list = ReadPathList(args.from, std::cin);
        if (!list.error.empty())
            return Fail(list.error);
        // Paths from the command line come first, then those of the list in its order.
        paths.insert(paths.end(), list.paths.begin(), list.paths.end());
        // Tested after the merge: an empty list is an error only when the command line names no
        // database either.
        if (paths.empty())
            return Fail("the list of paths '" + args.from + "' names no database");
    }
    // An interrupted change that an open undid (or, reading, read around) is
    // said on a line of its own, once, whatever the status texts show.
    Notices notices(std::cerr);
    // The lambda holds a reference to notices, which must therefore be declared first and outlive
    // the scope.
    platform::NoticeScope scope([&notices](const std::string& text) { notices.Tell(text); });
    return args.check ? RunChecks(paths) : RunInstalls(args, paths, notices);
}

}  // namespace cli

int main(int argc, char** argv) {
    util::terminal::useUtf8Console();
    util::terminal::StandardOutput output;
    // Main runs as an argument of close, so its output is complete and its status known before
    // standard output is closed; what close returns is the exit status of the process.
    return output.close(cli::kName, cli::Main(util::terminal::utf8Arguments(argc, argv)));
}
