// A written file's data on its way to the disk while more is written: a
// thread of its own flushes what was written so far, a few megabytes at a
// time, so that the flush that must be waited for (at close) finds most of it
// there already.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace jet::os {

class Writeback {
public:
    // `flush` makes what was written durable and may run beside writes; one
    // starts once `every` bytes were written after the last one started.
    Writeback(std::function<void()> flush, std::uint64_t every);
    // Waits for a flush under way.
    ~Writeback();
    Writeback(const Writeback&) = delete;
    Writeback& operator=(const Writeback&) = delete;

    // After a write of `bytes`: starts a flush when one is due. Throws first
    // the error of a flush that failed since the last call.
    void written(std::uint64_t bytes);
    // Waits for a flush under way; throws its error if it failed.
    void settle();
    // A flush asked for and not done yet.
    bool busy();
    // Starts a flush now, after the one under way (here, when no thread
    // could be started). Throws first the error of one that failed.
    void start();

private:
    // Under the lock, no flush requested: hands one to the thread, or
    // returns false when there is none.
    bool request(std::unique_lock<std::mutex>& lock);
    void run();
    void throwFailure(std::unique_lock<std::mutex>& lock);

    std::function<void()> flush_;
    std::uint64_t every_;
    std::uint64_t unflushed_ = 0;  // bytes written since the last flush started
    bool noThread_ = false;        // none could be started: flushing waits for the close
    std::mutex mutex_;
    std::condition_variable changed_;
    bool requested_ = false;  // a flush asked for and not yet done
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread thread_;  // started with the first flush
};

}  // namespace jet::os
