// Flushes started in the background as writes add up (or when asked): one at
// a time, none before enough was written, and a failed one reported once, by
// the next write or by the wait before the last flush.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "jet/base/error.h"
#include "jet/os/writeback.h"

namespace {

// A flush that the test lets finish, and counts.
class GatedFlush {
public:
    void operator()() {
        std::unique_lock lock(mutex_);
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_ || released_ >= started_; });
        if (failNext_) {
            failNext_ = false;
            throw jet::Error(jet::ErrorKind::Io, "Cannot flush the database 'x.mdb': Input/output error.");
        }
    }
    void waitStarted(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_ >= n; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        ++released_;
        changed_.notify_all();
    }
    void openGate() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void failNext() {
        std::lock_guard lock(mutex_);
        failNext_ = true;
    }
    int started() {
        std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int started_ = 0, released_ = 0;
    bool open_ = false, failNext_ = false;
};

}  // namespace

TEST(Writeback, AFlushStartsOnceEnoughIsWrittenAndOnlyOneAtATime) {
    GatedFlush flush;
    jet::os::Writeback writeback([&] { flush(); }, 100);
    writeback.written(60);
    writeback.settle();
    EXPECT_EQ(flush.started(), 0);
    writeback.written(60);  // 120 since the start: due
    flush.waitStarted(1);
    writeback.written(500);  // one is under way: no second one yet
    flush.release();
    writeback.settle();
    EXPECT_EQ(flush.started(), 1);
    writeback.written(0);  // what came during the first is due now
    flush.waitStarted(2);
    flush.release();
    writeback.settle();
    writeback.written(99);  // counted from the start of the last one
    writeback.settle();
    EXPECT_EQ(flush.started(), 2);
    writeback.written(1);
    flush.waitStarted(3);
    flush.openGate();
    writeback.settle();
    EXPECT_EQ(flush.started(), 3);
}

TEST(Writeback, AFailedFlushIsReportedOnceByWhateverComesNext) {
    GatedFlush flush;
    flush.openGate();
    jet::os::Writeback writeback([&] { flush(); }, 100);
    for (bool bySettle : {true, false}) {
        SCOPED_TRACE(bySettle ? "the wait before the last flush" : "the next write");
        flush.failNext();
        writeback.written(100);
        flush.waitStarted(bySettle ? 1 : 2);  // the first pass made one
        if (!bySettle) {
            // The first write after the failure is known reports it.
            bool reported = false;
            for (int i = 0; i < 2000 && !reported; ++i) {
                try {
                    writeback.written(0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                } catch (const jet::Error& e) {
                    EXPECT_EQ(e.kind(), jet::ErrorKind::Io);
                    reported = true;
                }
            }
            EXPECT_TRUE(reported);
        } else {
            EXPECT_THROW(writeback.settle(), jet::Error);
        }
        EXPECT_NO_THROW(writeback.settle());
        EXPECT_NO_THROW(writeback.written(0));
    }
}

// The journal's use: a flush asked for now runs on the thread, after the one
// under way; its failure is thrown by the wait, or by the next start.
TEST(Writeback, AStartedFlushRunsBehindAfterTheOneUnderWay) {
    GatedFlush flush;
    jet::os::Writeback writeback([&] { flush(); }, 0);
    writeback.start();
    flush.waitStarted(1);
    std::thread second([&] { writeback.start(); });  // waits for the first
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(flush.started(), 1);
    flush.release();
    flush.waitStarted(2);
    second.join();
    flush.failNext();
    flush.release();
    EXPECT_THROW(writeback.settle(), jet::Error);
    EXPECT_NO_THROW(writeback.settle());
    flush.failNext();
    flush.openGate();
    writeback.start();
    flush.waitStarted(3);
    EXPECT_THROW(writeback.start(), jet::Error);  // waits for it first
    EXPECT_NO_THROW(writeback.settle());
}
