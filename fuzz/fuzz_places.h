// Where the fuzz targets find the fixtures and keep their files.
#pragma once

#include <filesystem>

namespace fuzzing {

// FUZZ_FIXTURES, else ../shared/fixtures next to the checkout.
std::filesystem::path Fixtures();

// FUZZ_SCRATCH, else /dev/shm when there is one (the copies are rewritten on
// every input), else the temporary folder.
std::filesystem::path ScratchDir();

// A folder of this process in ScratchDir(), removed with its files at exit.
const std::filesystem::path& ProcessFolder();

}  // namespace fuzzing
