// A journal that an install cut off part way leaves beside a copy of the
// standard Parcelon file: the device goes away half way through the install,
// so that the undoing cannot write either (as after a kill or a power loss).
#pragma once

#include <filesystem>

namespace hardness {

std::filesystem::path StandardParcelon();
std::filesystem::path JournalOf(const std::filesystem::path& file);

// Cuts an install of the file that `path` names (through that name) half
// way. False when the install was not cut or left no journal beside the
// file that `realFile` is.
bool CutInstallHalfWay(const std::filesystem::path& path, const std::filesystem::path& realFile);

}  // namespace hardness
