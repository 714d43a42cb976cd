// Databases for the tests that cut an install off, and the journal such an
// install leaves: the device goes away half way through the install, so that
// the undoing cannot write either (as after a kill or a power loss).
#pragma once

#include <filesystem>

namespace testsupport {
class TempDir;
}

namespace hardness {

std::filesystem::path StandardParcelon();
// A copy in `dir` of a Parcelon-shaped database of `panels` panels (and 200
// Master rows), which the install writes in several batches; made once.
std::filesystem::path GeneratedParcelon(const testsupport::TempDir& dir, long panels);
std::filesystem::path JournalOf(const std::filesystem::path& file);

// Cuts an install of the file that `path` names (through that name) half
// way. False when the install was not cut or left no journal beside the
// file that `realFile` is.
bool CutInstallHalfWay(const std::filesystem::path& path, const std::filesystem::path& realFile);

// `add-dhl-docs-cli --yes PATH` started as a child process with its output
// thrown away, for a test to kill; returns its process id.
int StartInstall(const std::filesystem::path& path);

}  // namespace hardness
