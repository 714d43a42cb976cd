// Where the shared fixtures are, and throw-away copies of them for tests that write.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// ../shared next to the checkout; tests that need it call GTEST_SKIP when absent.
std::filesystem::path sharedDir();
bool haveShared();

// A fresh temporary folder, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    // Copies a file into the folder (writable) and returns the copy's path.
    std::filesystem::path copy(const std::filesystem::path& from, const std::string& as = {}) const;

private:
    std::filesystem::path path_;
};

// Runs a command, returns its standard output; exit status in *status.
std::string run(const std::string& command, int* status = nullptr);
std::string shellQuote(const std::string& s);

}  // namespace testsupport

#define REQUIRE_SHARED()                                                        \
    do {                                                                        \
        if (!::testsupport::haveShared())                                       \
            GTEST_SKIP() << "../shared is absent: fixture test skipped";       \
    } while (0)
