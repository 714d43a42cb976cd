// What --version prints, in the form GNU programs use: the name and version,
// then who holds the copyright and under which licence.
#pragma once

#include <string>
#include <string_view>

namespace util::terminal {

std::string versionText(std::string_view program, std::string_view version);

}  // namespace util::terminal
