// POSIX: descriptors, pread/pwrite, and open-file-description locks.
#ifndef _WIN32

#include "jet/os/system_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory_resource>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "jet/os/file_error.h"

namespace jet::os {

namespace {

[[noreturn]] void failIo(FileRole role, const std::string& what, const std::filesystem::path& path, int err) {
    failOnFile(ErrorKind::Io, role, path, what + ": " + std::strerror(err));
}

// 0 when `fd` now holds `mode`, else errno. An open-file-description lock
// conflicts with the record locks other programs take (Wine, Samba) but
// belongs to the open file, not the process, and a new mode replaces the
// old one in one step.
int setRecordLock(int fd, LockMode mode) {
    struct flock fl {};
    fl.l_type = static_cast<short>(mode == LockMode::Exclusive ? F_WRLCK : mode == LockMode::Shared ? F_RDLCK : F_UNLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 0 : errno;
}

// The same with a BSD lock, which the record lock does not see where BSD
// locks are the system's own (programs that take only flock).
int setBsdLock(int fd, LockMode mode) {
    const int op = mode == LockMode::Exclusive ? LOCK_EX | LOCK_NB : mode == LockMode::Shared ? LOCK_SH | LOCK_NB : LOCK_UN;
    while (::flock(fd, op) != 0) {
        if (errno != EINTR)
            return errno == EWOULDBLOCK ? EAGAIN : errno;
    }
    return 0;
}

// Network file systems whose BSD locks are record locks on the server
// (NFS; SMB and CIFS mounts): a BSD lock of ours would conflict with our own
// record lock, and the record lock alone refuses other programs' BSD locks.
bool emulatesBsdLocks(int fd) {
    constexpr unsigned long kNfs = 0x6969, kSmb = 0x517B, kCifs = 0xFF534D42, kSmb2 = 0xFE534D42;
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return type == kNfs || type == kSmb || type == kCifs || type == kSmb2;
}

// pread/pwrite until every byte moved; `op` returns what one call did.
template <typename Op>
void transferAll(std::size_t size, std::uint64_t offset, FileRole role, const std::filesystem::path& path,
                 const char* what, Op op) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = op(done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failIo(role, what, path, errno);
        }
        if (n == 0)
            failOnFile(ErrorKind::Io, role, path, std::string(what) + ": it ended at byte " + std::to_string(offset + done));
        done += static_cast<std::size_t>(n);
    }
}

template <typename Byte>
std::size_t totalSize(std::span<const std::span<Byte>> parts) {
    std::size_t size = 0;
    for (const auto& part : parts) size += part.size();
    return size;
}

// What is still to move of `parts` once `done` bytes have: from the part
// that `done` ends in. (iovec has no const; writes never change the bytes.)
template <typename Byte>
void still(std::span<const std::span<Byte>> parts, std::size_t done, std::pmr::vector<iovec>& left) {
    left.clear();
    for (const auto& part : parts) {
        if (done >= part.size()) {
            done -= part.size();
            continue;
        }
        left.push_back({const_cast<std::uint8_t*>(part.data()) + done, part.size() - done});
        done = 0;
    }
}

// The iovecs of one transfer, on the stack for as many parts as a run of
// pages usually has: a read or write allocates nothing for them.
struct Iovecs {
    explicit Iovecs(std::size_t parts) { list.reserve(parts); }
    std::array<iovec, 32> space;
    std::pmr::monotonic_buffer_resource resource{space.data(), sizeof space};
    std::pmr::vector<iovec> list{&resource};
};

}  // namespace

SystemFile SystemFile::openExisting(const std::filesystem::path& path, const std::filesystem::path& shownAs,
                                    bool write) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            failOnFile(ErrorKind::NotFound, FileRole::Database, shownAs, "could not find the file");
        failIo(FileRole::Database, "cannot open", shownAs, errno);
    }
    if (S_ISDIR(st.st_mode))
        failOnFile(ErrorKind::Unsupported, FileRole::Database, shownAs, "the path is a directory, not a database file");
    if (!S_ISREG(st.st_mode))
        failOnFile(ErrorKind::Unsupported, FileRole::Database, shownAs, "the path is not a regular file");
    if (write && st.st_nlink > 1)
        failManyNames(shownAs, static_cast<std::uint64_t>(st.st_nlink));
    int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        failIo(FileRole::Database, "cannot open", shownAs, errno);
    // Its own open file, so that where BSD locks are record locks in
    // disguise its lock is told apart from the record lock (setLocks). Open
    // as the file is: such a lock is exclusive only on a file open for writing.
    int lockFd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (lockFd < 0) {
        const int err = errno;
        ::close(fd);
        failIo(FileRole::Database, "cannot open", shownAs, err);
    }
    SystemFile file(fd, write, lockFd);
    file.recordLockOnly_ = emulatesBsdLocks(fd);
    return file;
}

SystemFile SystemFile::createNew(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            failOnFile(ErrorKind::Usage, FileRole::Database, path, "cannot create it: the file exists");
        failIo(FileRole::Database, "cannot create", path, errno);
    }
    return SystemFile(fd, true);
}

void SystemFile::close() noexcept {
    for (Native* n : {&native_, &lockNative_}) {
        if (*n != kClosed)
            ::close(*n);
        *n = kClosed;
    }
}

FileIdentity SystemFile::identity(const std::filesystem::path& shownAs) const {
    struct stat st {};
    if (::fstat(native_, &st) != 0)
        failIo(FileRole::Database, "cannot open", shownAs, errno);
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::filesystem::path SystemFile::finalPath(const std::filesystem::path& given) const {
    if (char* resolved = ::realpath(given.c_str(), nullptr)) {
        std::filesystem::path path(resolved);
        std::free(resolved);
        return path;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(given, ec);
    return (ec ? given : absolute).lexically_normal();
}

void SystemFile::shareAccessWith(const SystemFile& other) const noexcept {
    struct stat st {};
    if (::fstat(native_, &st) != 0)
        return;
    // The group first: a change of group may clear bits that the mode then sets.
    (void)::fchown(other.native_, static_cast<uid_t>(-1), st.st_gid);
    (void)::fchmod(other.native_, st.st_mode & 0777);
}

// The BSD lock first: its refusal is another program's. The record lock
// after it can then be refused by our own BSD lock only where the file
// system makes BSD locks record locks and was not known to (see
// emulatesBsdLocks); it is then asked for again without the BSD lock, which
// another program's lock of either kind refuses alike. No call waits, so the
// two locks can never deadlock.
int SystemFile::setLocks(LockMode mode) noexcept {
    if (mode == LockMode::None) {
        const int err = setRecordLock(native_, mode);
        if (lockNative_ != kClosed)
            setBsdLock(lockNative_, mode);
        return err;
    }
    if (lockNative_ != kClosed && !recordLockOnly_) {
        const int err = setBsdLock(lockNative_, mode);
        if (err == EAGAIN)
            return err;
        // A file system without BSD locks: no other program holds one either.
        recordLockOnly_ = err != 0;
    }
    int err = setRecordLock(native_, mode);
    if (err == EAGAIN || err == EACCES) {
        if (lockNative_ != kClosed && !recordLockOnly_) {
            setBsdLock(lockNative_, LockMode::None);
            err = setRecordLock(native_, mode);
            recordLockOnly_ = err == 0;
        }
    }
    return err;
}

void SystemFile::lock(LockMode mode, const std::filesystem::path& shownAs) {
    const int err = setLocks(mode);
    if (err == EAGAIN || err == EACCES)
        failOnFile(ErrorKind::InUse, FileRole::Database, shownAs, "");
    if (err != 0)
        failIo(FileRole::Database, "cannot lock", shownAs, err);
}

bool SystemFile::tryLock(LockMode mode) noexcept { return setLocks(mode) == 0; }

std::uint64_t SystemFile::size(const std::filesystem::path& shownAs) const {
    struct stat st {};
    if (::fstat(native_, &st) != 0)
        failIo(role_, "cannot read its size", shownAs, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

void SystemFile::read(std::uint64_t offset, std::span<std::uint8_t> out, const std::filesystem::path& shownAs) const {
    buffered();
    transferAll(out.size(), offset, role_, shownAs, "cannot read", [&](std::size_t done, off_t at) {
        return ::pread(native_, out.data() + done, out.size() - done, at);
    });
}

void SystemFile::readInto(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts,
                          const std::filesystem::path& shownAs) const {
    buffered();
    Iovecs left(parts.size());
    transferAll(totalSize(parts), offset, role_, shownAs, "cannot read", [&](std::size_t done, off_t at) {
        still(parts, done, left.list);
        return ::preadv(native_, left.list.data(), static_cast<int>(left.list.size()), at);
    });
}

void SystemFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                       const std::filesystem::path& shownAs) {
    transferAll(bytes.size(), offset, role_, shownAs, "cannot write", [&](std::size_t done, off_t at) {
        const ssize_t n = ::pwrite(native_, bytes.data() + done, bytes.size() - done, at);
        if (n >= 0 || errno != EINVAL || !unbuffered_)
            return n;
        // Not aligned as the system wants it (or what is left after a short write).
        buffered();
        return ::pwrite(native_, bytes.data() + done, bytes.size() - done, at);
    });
}

void SystemFile::writeFrom(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> parts,
                           const std::filesystem::path& shownAs) {
    buffered();  // parts are not laid out for unbuffered writes
    Iovecs left(parts.size());
    transferAll(totalSize(parts), offset, role_, shownAs, "cannot write", [&](std::size_t done, off_t at) {
        still(parts, done, left.list);
        return ::pwritev(native_, left.list.data(), static_cast<int>(left.list.size()), at);
    });
}

void SystemFile::flush(const std::filesystem::path& shownAs) {
    // The data and what reading it back needs (the size), not the times:
    // a journal commit less on most file systems.
    if (::fdatasync(native_) != 0)
        failIo(role_, "cannot flush", shownAs, errno);
}

void SystemFile::forgetFlushed() const noexcept {
    if (!unbuffered_)
        ::posix_fadvise(native_, 0, 0, POSIX_FADV_DONTNEED);
}

bool SystemFile::writeUnbuffered() noexcept {
    const int flags = ::fcntl(native_, F_GETFL);
    unbuffered_ = flags >= 0 && ::fcntl(native_, F_SETFL, flags | O_DIRECT) == 0;
    return unbuffered_;
}

void SystemFile::buffered() const noexcept {
    if (!unbuffered_)
        return;
    const int flags = ::fcntl(native_, F_GETFL);
    if (flags >= 0)
        ::fcntl(native_, F_SETFL, flags & ~O_DIRECT);
    unbuffered_ = false;
}

SystemFile SystemFile::openJournal(const std::filesystem::path& path, bool create, bool write) {
    const int flags = create ? (O_RDWR | O_CREAT | O_TRUNC) : (write ? O_RDWR : O_RDONLY);
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENOENT && !create)
            failOnFile(ErrorKind::NotFound, FileRole::Journal, path, "it does not exist");
        failIo(FileRole::Journal, create ? "cannot create" : "cannot open", path, errno);
    }
    return SystemFile(fd, create || write, kClosed, FileRole::Journal);
}

bool SystemFile::remove(const std::filesystem::path& path) noexcept { return ::unlink(path.c_str()) == 0; }

namespace {

// The thread that closes the last file removeOpen() left behind. It is
// joined before the next one starts, before this process forks (so that the
// child never starts beside a thread in the midst of a close) and at exit.
struct ClosingBehind {
    std::mutex mutex;
    std::thread thread;
    void join() {
        std::lock_guard lock(mutex);
        if (thread.joinable())
            thread.join();
    }
    ~ClosingBehind() { join(); }
};

ClosingBehind& closingBehind() {
    static ClosingBehind behind;
    static const bool joinedBeforeFork = ::pthread_atfork([] { closingBehind().join(); }, nullptr, nullptr) == 0;
    (void)joinedBeforeFork;  // else a child may start beside a close: harmless, but for a sanitizer
    return behind;
}

}  // namespace

void SystemFile::removeOpen(SystemFile file, const std::filesystem::path& path) noexcept {
    remove(path);
    ClosingBehind& behind = closingBehind();
    std::lock_guard lock(behind.mutex);
    if (behind.thread.joinable())
        behind.thread.join();
    try {
        behind.thread = std::thread([closing = std::move(file)]() mutable { closing.close(); });
    } catch (...) {
        // No thread to be had: the file was closed here all the same.
    }
}

void SystemFile::rename(const std::filesystem::path& from, const std::filesystem::path& to,
                        const std::filesystem::path& shownAs) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        failIo(FileRole::Journal, "cannot rename it to '" + to.string() + "'", shownAs, errno);
}

void SystemFile::flushFolder(const std::filesystem::path& folder, const std::filesystem::path& shownAs) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        failIo(FileRole::Journal, "cannot flush its folder", shownAs, errno);
    const int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot flush a folder (EINVAL): they keep names at once.
    if (err != 0 && err != EINVAL)
        failIo(FileRole::Journal, "cannot flush its folder", shownAs, err);
}

std::optional<std::pair<FileIdentity, std::uint64_t>> SystemFile::lookUp(const std::filesystem::path& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return std::pair{FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
                     static_cast<std::uint64_t>(st.st_size)};
}

void SystemFile::truncate(std::uint64_t size, const std::filesystem::path& shownAs) {
    int result;
    do {
        result = ::ftruncate(native_, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        failIo(role_, "cannot cut", shownAs, errno);
}

}  // namespace jet::os

#endif  // !_WIN32
