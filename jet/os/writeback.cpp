/*
 * Runs the flush callback on a background thread that the first request starts. Callers and thread
 * meet in requested_, guarded by mutex_: request() sets it, run() flushes with the lock released,
 * then clears it and wakes the waiters. A failure is kept in failure_ until written(), start() or
 * settle() throws it.
 */
#include "jet/os/writeback.h"

#include <utility>

namespace jet::os {

Writeback::Writeback(std::function<void()> flush, std::uint64_t every) : flush_(std::move(flush)), every_(every) {}

Writeback::~Writeback() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Writeback::written(std::uint64_t bytes) {
    std::unique_lock lock(mutex_);
    throwFailure(lock);
    unflushed_ += bytes;
    if (unflushed_ < every_ || requested_ || noThread_) return;
    request(lock);
}

void Writeback::start() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !requested_; });
    throwFailure(lock);
    // request() has released the lock either way, so this flush runs without it.
    if (!request(lock)) flush_();
}

bool Writeback::request(std::unique_lock<std::mutex>& lock) {
    if (!thread_.joinable() && !noThread_) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (...) {
            noThread_ = true;
        }
    }
    if (noThread_) {
        lock.unlock();
        return false;
    }
    unflushed_ = 0;
    requested_ = true;
    lock.unlock();
    changed_.notify_all();
    return true;
}

void Writeback::settle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !requested_; });
    throwFailure(lock);
}

bool Writeback::busy() {
    std::lock_guard lock(mutex_);
    return requested_;
}

void Writeback::throwFailure(std::unique_lock<std::mutex>& lock) {
    if (!failure_) return;
    // Taken out before the throw, so that one failure is reported once.
    std::exception_ptr failure = std::exchange(failure_, nullptr);
    lock.unlock();
    std::rethrow_exception(failure);
}

void Writeback::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return requested_ || stopping_; });
        // Stopping alone does not end the thread: a flush already requested is still done first.
        if (!requested_) return;
        lock.unlock();
        std::exception_ptr failure;
        try {
            flush_();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure) failure_ = failure;
        requested_ = false;
        changed_.notify_all();
    }
}

}  // namespace jet::os
