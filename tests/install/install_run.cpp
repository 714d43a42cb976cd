/*
 * Runs one installation under a recording toolkit and returns what it showed, and builds the
 * status and error texts that a run is compared with.
 */
#include "tests/install/install_run.h"

#include "install/UPS.h"

namespace unitsupport {

Outcome Install(const std::filesystem::path& file, util::BoxAnswer confirmation) {
    util::RecordingWindowing toolkit({confirmation});
    util::ScopedToolkit installed(toolkit);
    const bool result = install::InstallService(install::BuiltInService(), file.string());
    return {result, toolkit.Boxes(), toolkit.StatusLines(), toolkit.Calls().size()};
}

std::vector<std::string> MasterProgress(int columns) {
    std::vector<std::string> lines;
    for (int i = 0; i < columns; ++i)
        lines.push_back("Adding service settings " + std::to_string(i) + " of " + std::to_string(columns));
    // Counting starts at 0, so 66 columns give 67 lines: "0 of 66" up to "65 of 66", then this
    // one.
    lines.push_back("Finished adding service successfully!");
    return lines;
}

std::string ErrorBoxText(const std::string& headline, const std::string& description) {
    return headline + "\r\rThe following error has occurred:\r" + description;
}

}  // namespace unitsupport
