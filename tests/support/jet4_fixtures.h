// The Jet 4 fixture files: every .mdb of fixtures/access and fixtures/parcelon
// except the Access 97 one, sorted by name.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

std::vector<std::filesystem::path> jet4Fixtures();
std::filesystem::path accessFixture(const std::string& name);
std::filesystem::path parcelonFixture(const std::string& name);

// A test name part made of the file name's letters and digits.
std::string testNameOf(const std::filesystem::path& file);

}  // namespace testsupport
