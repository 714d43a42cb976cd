// Files of other formats, made by a test, and the words with which opening
// one is refused.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct OtherFormat {
    std::string name;     // a test name, and the file's stem
    std::string bytes;    // the file's content
    std::string finding;  // what the refusal says the file is
};

// Another version of the format from a few header bytes, an empty file, a
// short one, a text file, zeros and random bytes.
const std::vector<OtherFormat>& otherFormats();

// Writes the file into `dir` and returns its path.
std::filesystem::path writeOtherFormat(const OtherFormat& format, const std::filesystem::path& dir);

// The whole refusal of `file`, which was found to be `finding`.
std::string formatRefusal(const std::filesystem::path& file, const std::string& finding);

}  // namespace testsupport
