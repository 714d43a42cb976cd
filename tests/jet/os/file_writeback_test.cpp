// The write-back of an open file shared by several writing handles, on
// several threads: made once for them all, and ended by the last one without
// holding up the opens of the rest of the process while its flush finishes.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "jet/os/file.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

// Holds the data flushes of this program, while closed, until opened again.
class FlushGate {
public:
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        waiting_ = 0;
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            closed_ = false;
        }
        changed_.notify_all();
    }
    bool waitForAFlush(std::chrono::seconds patience) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [this] { return waiting_ > 0; });
    }
    void pass() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !closed_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    int waiting_ = 0;
};

FlushGate& gate() {
    static FlushGate g;
    return g;
}

fs::path makeFile(const testsupport::TempDir& dir, const std::string& name) {
    const fs::path path = dir.path() / name;
    std::ofstream(path) << "bytes";
    return path;
}

// More than a write-back waits for before it flushes.
constexpr std::size_t kChunk = 64 * 1024, kChunks = 80;

void writeChunks(jet::os::FileHandle& file, std::uint64_t from) {
    const std::vector<std::uint8_t> chunk(kChunk, 0x5a);
    for (std::size_t i = 0; i < kChunks; ++i) file.write(from + i * kChunk, chunk);
}

}  // namespace

// The engine's data flushes pass the gate first.
extern "C" int fdatasync(int fd) {
    using Real = int (*)(int);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "fdatasync"));
    gate().pass();
    return real(fd);
}

TEST(FileWriteback, WritersOfOneFileOnSeveralThreadsShareItsWriteback) {
    testsupport::TempDir dir;
    const fs::path path = makeFile(dir, "shared.bin");
    std::vector<std::thread> writers;
    for (std::uint64_t k = 0; k < 4; ++k)
        writers.emplace_back([&, k] {
            auto file = jet::os::FileHandle::open(path, true);
            writeChunks(*file, k * kChunks * kChunk);
            file->flush();
        });
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(fs::file_size(path), 4 * kChunks * kChunk);
}

TEST(FileWriteback, ALastWriterWaitingForItsFlushHoldsUpNoOtherOpen) {
    testsupport::TempDir dir;
    const fs::path written = makeFile(dir, "written.bin"), other = makeFile(dir, "other.bin");
    auto writer = jet::os::FileHandle::open(written, true);
    gate().close();
    writeChunks(*writer, 0);
    ASSERT_TRUE(gate().waitForAFlush(std::chrono::seconds(30))) << "no flush started in the background";

    std::thread closing([&] { writer.reset(); });  // waits for the flush at the gate
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto opening = std::async(std::launch::async, [&] { return jet::os::FileHandle::open(other, false); });
    const bool opened = opening.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    gate().open();
    closing.join();
    EXPECT_TRUE(opened) << "the open of another file waited for the closing writer's flush";
    EXPECT_NE(opening.get(), nullptr);
}
