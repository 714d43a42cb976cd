/*
 * Locates the shared fixtures, gives tests temporary folders that vanish with their object, and
 * runs shell commands for their output. Arguments put into a command for run() need shellQuote()
 * first, because the shell interprets the whole string.
 */
#include "tests/support/fixtures.h"

#include <array>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace testsupport {

fs::path sharedDir() { return fs::path(SHARED_DIR); }

bool haveShared() { return fs::is_directory(sharedDir() / "fixtures"); }

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() / ("jet-test-" + std::to_string(rd()));
        std::error_code ec;
        // False also when the folder already exists, so another test's folder is never taken over.
        if (fs::create_directory(p, ec)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempDir::copy(const fs::path& from, const std::string& as) const {
    fs::path to = path_ / (as.empty() ? from.filename().string() : as);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    // A copy takes over the source's permissions, so one of a read-only fixture could not be
    // written otherwise.
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return to;
}

std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        // A quote cannot stand inside single quotes: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot run: " + command);
    std::array<char, 65536> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0)
        out.append(buf.data(), n);
    int rc = pclose(pipe);
    // A command ended by a signal has no exit status and gives -1.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

}  // namespace testsupport
