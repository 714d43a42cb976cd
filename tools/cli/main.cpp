// add-dhl-docs-cli: the installation of the window, run from a terminal for
// roll-outs to many workstations. Boxes and status texts go to standard error,
// the outcome to standard output.
#include <exception>
#include <iostream>

#include "install/UPS.h"
#include "install/completion.h"
#include "platform/file_session.h"
#include "tools/cli/arguments.h"
#include "tools/cli/check_report.h"
#include "tools/cli/exit_status.h"
#include "tools/program_version.h"
#include "util/MsgBox_.h"
#include "util/console_windowing.h"
#include "util/terminal/checked_output.h"
#include "util/terminal/console.h"

namespace cli {

namespace {

const char* const kSuccess = "'DHL International Documents' service was added successfully !";
const char* const kFailure = "Failed to add 'DHL International Documents' service...";
const char* const kDeclinedText = "Cancelled: the database was not changed.";

using util::ConsoleWindowing;

ConsoleWindowing::StatusTexts StatusTextsFor(const CliArguments& args) {
    if (args.verbose)
        return ConsoleWindowing::StatusTexts::EveryText;
    return util::terminal::stderrIsTerminal() ? ConsoleWindowing::StatusTexts::OneLine
                                       : ConsoleWindowing::StatusTexts::Hidden;
}

ExitStatus RunInstall(const CliArguments& args, ConsoleWindowing& console) {
    bool installed = false;
    try {
        installed = args.complete ? install::CompleteService(install::BuiltInService(), args.path)
                                  : install::InstallService(install::BuiltInService(), args.path);
    } catch (const std::exception& e) {
        // The steps catch their own failures; this is the window's last resort.
        util::ReportError(e.what(), "Failed to add the service...", "");
    }
    console.ClearStatusLine();
    if (console.Declined()) {
        std::cout << kDeclinedText << '\n';
        return kDeclined;
    }
    std::cout << (installed ? kSuccess : kFailure) << '\n';
    return installed ? kDone : kNotDone;
}

// The whole program but the check of its standard output.
int Run(int argc, char** argv) {
    util::terminal::useUtf8Console();
    const cli::ParsedArguments parsed = cli::ParseArguments(util::terminal::utf8Arguments(argc, argv));
    if (!parsed.error.empty()) {
        std::cerr << "add-dhl-docs-cli: " << parsed.error << '\n' << cli::kUsage;
        return cli::kBadUsage;
    }
    const cli::CliArguments& args = parsed.arguments;
    if (args.help) {
        std::cout << cli::kUsage;
        return cli::kDone;
    }
    if (args.version) {
        std::cout << "add-dhl-docs-cli " << tools::kProgramVersion << '\n';
        return cli::kDone;
    }
    const bool hasTerminal = util::terminal::stdinIsTerminal();
    // Refused before the file is opened: nobody could answer the question.
    if (!args.check && !args.yes && !hasTerminal) {
        std::cerr << "add-dhl-docs-cli: no terminal to answer the confirmation on: give --yes to answer OK\n";
        return cli::kBadUsage;
    }
    util::ConsoleWindowing console(std::cerr, cli::StatusTextsFor(args),
                                   {hasTerminal ? &std::cin : nullptr, args.yes, args.path});
    util::ScopedToolkit installedToolkit(console);
    // An interrupted change that the open undid (or, reading, read around) is
    // said on a line of its own, whatever the status texts show.
    platform::NoticeScope notices([&console](const std::string& text) {
        console.ClearStatusLine();
        std::cerr << text << '\n';
    });
    if (args.check)
        return cli::RunCheck(args.path, std::cout);
    return cli::RunInstall(args, console);
}

}  // namespace

}  // namespace cli

int main(int argc, char** argv) {
    util::terminal::StandardOutput output;
    return output.close("add-dhl-docs-cli", cli::Run(argc, argv));
}
