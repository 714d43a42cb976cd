// Drive-letter paths (`C:\Parcelon\Parcelon.mdb`) as this system finds them.
//
// The shipping product runs on Windows, or on Linux under Wine; its database
// path is always written the Windows way. On POSIX systems such a path is
// looked up the way Wine would: through the prefix's `dosdevices/x:` link,
// with backslashes (or slashes) as separators, and each name matched without
// regard to letter case where the exact name is absent.
#pragma once

#include <filesystem>
#include <string>

namespace jet::os {

// The file that `path` names on this machine. Identity on Windows and for
// paths not of the form `X:\...`. On POSIX the prefix is $WINEPREFIX, else
// ~/.wine; with neither variable set the path is left as it is. Never throws
// for a missing or unreadable folder: names that cannot be looked up are kept
// as written, so the result simply names no file.
std::filesystem::path resolveDrivePath(const std::string& path);

// A path from UTF-8 text, and its UTF-8 text. The narrow conversions of
// std::filesystem use the system's code page on Windows, which mangles names
// outside it; on POSIX these are the plain conversions.
std::filesystem::path pathFromUtf8(const std::string& text);
std::string utf8Text(const std::filesystem::path& path);

}  // namespace jet::os
