// Locks as other programs see them: a reading connection holds a shared lock,
// a writing one an exclusive lock, both as record locks over the whole file;
// connections of this process share one open file and never conflict (one
// writer at most: see one_change_test.cpp).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "jet/base/error.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/parcelon_copy_test.h"
#include "tests/support/jet4_fixtures.h"

namespace fs = std::filesystem;

namespace {

bool lockRange(int fd, short type, off_t start, off_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    return fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0;
}

// Another program: a child process that takes a classic POSIX record lock on
// a byte range (as Wine and Samba do) and holds it until released.
class OtherProgram {
public:
    OtherProgram(const fs::path& file, short type) {
        int ready[2], release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char ok = lockRange(::open(file.c_str(), O_RDWR), type, 0x100, 1) ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char ok = 'n';
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(ok, 'y') << "the other program could not take its lock";
    }
    ~OtherProgram() {
        ::close(release_);
        int status;
        ::waitpid(pid_, &status, 0);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

// Whether another program could take a lock of `type` on the file now.
bool otherCouldLock(const fs::path& file, short type) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(lockRange(::open(file.c_str(), O_RDWR), type, 0, 0) ? 0 : 1);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

jet::OpenOptions writing() {
    jet::OpenOptions o;
    o.mode = jet::OpenMode::Write;
    return o;
}

void expectInUse(const fs::path& file, jet::OpenOptions options) {
    try {
        jet::Database::open(file, options);
        FAIL() << "opened a file another program has locked";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::InUse);
        EXPECT_EQ(std::string(e.what()), "The database '" + file.string() + "' is in use by another program.");
    }
}

using FileLock = testsupport::ParcelonCopyTest;

TEST_F(FileLock, AnotherProgramsWriteLockRefusesEveryOpen) {
    OtherProgram other(file_, F_WRLCK);
    expectInUse(file_, {});
    expectInUse(file_, writing());
}

TEST_F(FileLock, AnotherProgramsReadLockAllowsReadingOnly) {
    OtherProgram other(file_, F_RDLCK);
    auto reader = jet::Database::open(file_);
    expectInUse(file_, writing());
    // The failed upgrade left the reader's shared lock in place.
    EXPECT_FALSE(otherCouldLock(file_, F_WRLCK));
    EXPECT_EQ(reader->tableNames().size(), 4u);
}

TEST_F(FileLock, OthersSeeReadersAsSharedAndWritersAsExclusive) {
    {
        auto reader = jet::Database::open(file_);
        EXPECT_TRUE(otherCouldLock(file_, F_RDLCK));
        EXPECT_FALSE(otherCouldLock(file_, F_WRLCK));
        {
            auto writer = jet::Database::open(file_, writing());
            EXPECT_FALSE(otherCouldLock(file_, F_RDLCK));
        }
        // The writer went away: back to shared.
        EXPECT_TRUE(otherCouldLock(file_, F_RDLCK));
        EXPECT_FALSE(otherCouldLock(file_, F_WRLCK));
    }
    EXPECT_TRUE(otherCouldLock(file_, F_WRLCK));
}

TEST_F(FileLock, ConnectionsOfThisProcessNeverConflict) {
    // The same file under another spelling is still the same open file.
    fs::path other = file_.parent_path() / "." / file_.filename();
    auto a = jet::Database::open(file_);
    auto w = jet::Database::open(other, writing());
    auto b = jet::Database::open(file_);
    EXPECT_EQ(a->tableNames(), b->tableNames());
    EXPECT_EQ(w->tableNames(), b->tableNames());
    w.reset();
    a.reset();
    EXPECT_EQ(b->table("Master")->def().name, "Master");
}

}  // namespace
