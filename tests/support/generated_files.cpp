/*
 * Makes a costly test file once per build and hands the same file to later callers, even in other
 * processes. The name carries the build of the running program and of each maker, so a rebuild
 * leads to a new file. One lock per name covers the check, the clean-up and the making.
 */
#include "tests/support/generated_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Which build of a program this is: its time of writing and its size.
std::string buildOf(const fs::path& program) {
    const auto written = fs::last_write_time(program).time_since_epoch();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(written).count();
    return std::to_string(static_cast<unsigned long long>(nanoseconds)) + "." + std::to_string(fs::file_size(program));
}

// Holds an exclusive lock on a file while it lives.
class FolderLock {
public:
    // Waits while another holder has the lock; the system drops it if the process dies.
    explicit FolderLock(const fs::path& lockFile) : fd_(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + lockFile.string());
    }
    ~FolderLock() { ::close(fd_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

}  // namespace

fs::path generatedOnce(const std::string& name, const std::function<void(const fs::path&)>& make,
                       const std::vector<fs::path>& makers) {
    const fs::path folder = GENERATED_DIR;
    fs::create_directories(folder);
    std::string build = buildOf("/proc/self/exe");
    for (const fs::path& maker : makers) build += "-" + buildOf(maker);
    const std::string prefix = name + "-";
    const fs::path file = folder / (prefix + build + ".mdb");

    const FolderLock lock(folder / (name + ".lock"));
    if (fs::exists(file))
        return file;
    // This also clears a partial file left by a killed run, but not the lock file, which has no
    // dash after the name. No name may therefore begin with another name and a dash.
    for (const auto& entry : fs::directory_iterator(folder))  // older builds'
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            fs::remove(entry.path());
    const fs::path partial = folder / (prefix + "partial");
    try {
        make(partial);
    } catch (...) {
        fs::remove(partial);
        throw;
    }
    // Renaming last means the final name only ever shows a finished file.
    fs::rename(partial, file);
    return file;
}

}  // namespace testsupport
