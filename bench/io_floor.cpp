// The least an install of ORIGINAL into INSTALLED (the same database before
// and after) could cost in reads and writes, timed on this machine:
//   io_floor ORIGINAL INSTALLED SCRATCH_DIR
// prints, in milliseconds, reading the whole original through the page cache,
// writing the changed pages (runs of neighbours in one call) into a copy and
// flushing it, and writing their originals one after the other into a new
// file and flushing it, as a rollback journal would; then the number of
// changed pages and of those among them that existed before (whose originals
// a journal keeps).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/file_bytes.h"

namespace {

constexpr std::size_t kPage = 4096;

int openOrFail(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    return fd;
}

void writeAll(int fd, const char* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, at);
        if (n <= 0) throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
        data += n;
        size -= static_cast<std::size_t>(n);
        at += n;
    }
}

template <class Work>
double millis(Work work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc != 4) throw std::runtime_error("usage: io_floor ORIGINAL INSTALLED SCRATCH_DIR");
        const std::string original = argv[1], installed = argv[2], scratch = argv[3];
        const std::string before = fileBytes(original), after = fileBytes(installed);
        // Changed pages, the ones past the original's end included.
        std::vector<std::size_t> changed;
        for (std::size_t p = 0; p * kPage < after.size(); ++p) {
            const std::size_t at = p * kPage, n = std::min(kPage, after.size() - at);
            if (at + n > before.size() || std::memcmp(before.data() + at, after.data() + at, n) != 0)
                changed.push_back(p);
        }
        const std::string copy = scratch + "/io_floor.copy", journal = scratch + "/io_floor.journal";
        std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
        {
            const int fd = openOrFail(copy, O_RDWR);
            ::fsync(fd);
            ::close(fd);
        }
        // The page cache holds the original already (read whole above).
        std::vector<char> buffer(1 << 20);
        const double read = millis([&] {
            const int fd = openOrFail(original, O_RDONLY);
            for (off_t at = 0;;) {
                const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), at);
                if (n <= 0) break;
                at += n;
            }
            ::close(fd);
        });
        const double write = millis([&] {
            const int fd = openOrFail(copy, O_RDWR);
            for (std::size_t k = 0; k < changed.size();) {
                std::size_t end = k + 1;
                while (end < changed.size() && changed[end] == changed[end - 1] + 1) ++end;
                const std::size_t at = changed[k] * kPage;
                const std::size_t size = std::min((end - k) * kPage, after.size() - at);
                writeAll(fd, after.data() + at, size, static_cast<off_t>(at));
                k = end;
            }
            ::fdatasync(fd);
            ::close(fd);
        });
        // Gathered before the clock starts: the install has them in memory.
        std::string records;
        for (std::size_t p : changed)
            if (p * kPage < before.size()) records.append(before, p * kPage, kPage);
        const double originals = millis([&] {
            const int fd = openOrFail(journal, O_RDWR | O_CREAT | O_TRUNC);
            writeAll(fd, records.data(), records.size(), 0);
            ::fdatasync(fd);
            ::close(fd);
        });
        std::filesystem::remove(copy);
        std::filesystem::remove(journal);
        std::printf("%.1f %.1f %.1f %zu %zu\n", read, write, originals, changed.size(), records.size() / kPage);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "io_floor: %s\n", e.what());
        return 1;
    }
}
