// A file that did not exist before: the start of a new database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace jet::os {

// Creates `path` holding `bytes`, refusing (Error Usage) a path that exists
// and (Io) anything the system refuses; a half-written file is removed.
void createNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace jet::os
