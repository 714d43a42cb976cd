/*
 * Cuts an install short at a predictable point by running it twice. A run without faults on a
 * scratch copy counts the write events, then a run on the caller's file fails from the middle
 * event on. Both happen inside the test process; only the install meant to be killed gets a
 * process of its own.
 */
#include "tests/hardness/cut_install.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "install/UPS.h"
#include "jet/os/fault.h"
#include "tests/support/fixtures.h"
#include "tests/support/generated_files.h"
#include "util/recording_windowing.h"

namespace hardness {

namespace {

// The toolkit and the fault plan hold only until this returns. The event count is read while its
// scope is still alive, and is set even when the install fails.
bool InstallWith(const std::filesystem::path& file, jet::os::WritePlan plan, std::uint64_t* writes = nullptr) {
    util::RecordingWindowing toolkit({util::BoxAnswer::Ok});
    util::ScopedToolkit installed(toolkit);
    jet::os::FaultScope faults(std::move(plan));
    const bool result = install::InstallService(install::BuiltInService(), file.string());
    if (writes) *writes = faults.writesSeen();
    return result;
}

}  // namespace

std::filesystem::path StandardParcelon() { return testsupport::sharedDir() / "fixtures" / "parcelon" / "Parcelon.mdb"; }

// The panel count is part of the name, so each size is generated separately; callers get a copy
// they may alter.
std::filesystem::path GeneratedParcelon(const testsupport::TempDir& dir, long panels) {
    const std::string name = "generated" + std::to_string(panels);
    const std::filesystem::path made = testsupport::generatedOnce(name, [&](const std::filesystem::path& to) {
        const std::string command = testsupport::shellQuote(MAKE_PARCELON_TOOL) + " " +
                                    testsupport::shellQuote(to.string()) + " --panels " + std::to_string(panels) +
                                    " --master 200 >/dev/null";
        int status = 0;
        testsupport::run(command, &status);
        if (status != 0)
            throw std::runtime_error(command + ": exit status " + std::to_string(status));
    }, {MAKE_PARCELON_TOOL});
    return dir.copy(made, name + ".mdb");
}

std::filesystem::path JournalOf(const std::filesystem::path& file) { return file.string() + "-journal"; }

bool CutInstallHalfWay(const std::filesystem::path& path, const std::filesystem::path& realFile) {
    testsupport::TempDir scratch;
    std::uint64_t events = 0;
    // Counted on the standard file, so `path` should hold the same content for the cut to fall
    // half way: 41 events give 20.
    if (!InstallWith(scratch.copy(StandardParcelon(), "count.mdb"),
                     [](std::uint64_t, std::uint64_t) { return jet::os::WriteFate::Write; }, &events))
        return false;
    return !InstallWith(path, jet::os::failFrom(events / 2)) && std::filesystem::exists(JournalOf(realFile));
}

// The caller must wait for the returned process.
int StartInstall(const std::filesystem::path& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, 1);
        ::dup2(quiet, 2);
        ::execl(CLI_TOOL, CLI_TOOL, "--yes", path.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _Exit keeps the child from running on into the parent's
        // tests.
        std::_Exit(127);
    }
    return child;
}

}  // namespace hardness
