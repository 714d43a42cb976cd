// Errors of the files the engine keeps: the database is the place of the
// error; the journal beside it is named in the message.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "jet/base/error.h"

namespace jet::os {

enum class FileRole { Database, Journal };

// `message` says what failed, e.g. "cannot read: it ended at byte 8192".
[[noreturn]] void failOnFile(ErrorKind kind, FileRole role, const std::filesystem::path& path,
                             const std::string& message);

// A database with `names` hard links refused for writing: why, and the way on.
[[noreturn]] void failManyNames(const std::filesystem::path& path, std::uint64_t names);

}  // namespace jet::os
