// Large databases that tests generate, made once per build and shared by
// every test process that asks for the same one (ctest runs each test in a
// process of its own), so that a suite's tests do not each make it again.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The file `make` writes at the path it is given, under `name`, made by the
// first caller and read by the others; callers copy it before writing. It is
// made anew when this program or one of `makers` (the programs `make` runs)
// was built again since. A failure of `make` throws, and nothing is kept.
std::filesystem::path generatedOnce(const std::string& name,
                                    const std::function<void(const std::filesystem::path&)>& make,
                                    const std::vector<std::filesystem::path>& makers = {});

}  // namespace testsupport
