// Paths as the system is asked for them, and as messages show them.
//
// Windows limits a path to 260 characters unless it is given in its `\\?\`
// form, which the system takes as it stands: no `..`, no `/`, no relative
// names. So every path the engine hands to Windows is first made absolute
// and normalised, then given that form (`\\?\UNC\server\share\...` for a
// share). Elsewhere paths go to the system as they are.
#pragma once

#include <filesystem>
#include <string>

namespace jet::os {

// What the system is asked for: on Windows the `\\?\` form of the full path
// (a path already in a `\\?\` or `\\.\` form stays as it is); elsewhere
// `path` itself.
std::filesystem::path systemForm(const std::filesystem::path& path);

// What messages show of a path in that form: `C:\...` and `\\server\share\...`
// again. Other paths as they are.
std::filesystem::path shownForm(const std::filesystem::path& path);

#ifdef _WIN32
// The `\\?\` form of a full, normalised path (as GetFullPathNameW gives one):
// `C:\a` is `\\?\C:\a`, `\\server\share\a` is `\\?\UNC\server\share\a`.
std::wstring extendedForm(const std::wstring& fullPath);

// systemForm() with each name in its long form (an 8.3 short name such as
// `PARCEL~1` spelt out), for a path that names an existing file; as
// systemForm() gives it where the system cannot tell.
std::filesystem::path longSystemForm(const std::filesystem::path& path);
#endif

}  // namespace jet::os
