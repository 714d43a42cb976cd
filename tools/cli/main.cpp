// add-dhl-docs-cli: the installation of the window, run from a terminal for
// roll-outs to many workstations. Boxes and status texts go to standard error,
// the outcome to standard output.
#include <exception>
#include <iostream>

#include "install/UPS.h"
#include "jet/os/console.h"
#include "tools/cli/arguments.h"
#include "util/MsgBox_.h"
#include "util/console_windowing.h"

namespace {

const char* const kSuccess = "'DHL International Documents' service was added successfully !";
const char* const kFailure = "Failed to add 'DHL International Documents' service...";

const char* CheckWord(bool present, bool failed) {
    if (failed)
        return "failed";
    return present ? "present" : "absent";
}

int RunCheck(const std::string& path) {
    const std::string& code = BuiltInService().ServiceCode;
    bool masterFailed = false;
    bool panelFailed = false;
    const bool inMaster = IsServiceInMaster(code, path, masterFailed);
    const bool inPanel = IsServiceInPanel(code, path, panelFailed);
    std::cout << "Master: " << CheckWord(inMaster, masterFailed) << '\n'
              << "Panel: " << CheckWord(inPanel, panelFailed) << '\n';
    const bool bothPresent = inMaster && inPanel && !masterFailed && !panelFailed;
    return bothPresent ? 0 : 1;
}

int RunInstall(const std::string& path) {
    bool installed = false;
    try {
        installed = InstallService(BuiltInService(), path);
    } catch (const std::exception& e) {
        // The steps catch their own failures; this is the window's last resort.
        ReportError(e.what(), "Failed to add the service...", "");
    }
    std::cout << (installed ? kSuccess : kFailure) << '\n';
    return installed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    jet::os::useUtf8Console();
    const ParsedArguments parsed = ParseArguments(jet::os::utf8Arguments(argc, argv));
    if (!parsed.error.empty()) {
        std::cerr << "add-dhl-docs-cli: " << parsed.error << '\n' << kUsage;
        return 2;
    }
    const CliArguments& args = parsed.arguments;
    if (args.help) {
        std::cout << kUsage;
        return 0;
    }
    util::ConsoleWindowing console(std::cerr, jet::os::stdinIsTerminal() ? &std::cin : nullptr, args.yes);
    util::ScopedToolkit installedToolkit(console);
    return args.check ? RunCheck(args.path) : RunInstall(args.path);
}
