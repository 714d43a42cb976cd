// POSIX: one descriptor per (device, inode), open-file-description locks.
#ifndef _WIN32

#include "jet/os/file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "jet/error.h"

namespace jet::os {

namespace {

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

[[noreturn]] void failIo(const std::string& what, const std::filesystem::path& path, int err) {
    throw Error(ErrorKind::Io, what + " " + quoted(path) + ": " + std::strerror(err) + ".");
}

[[noreturn]] void failInUse(const std::filesystem::path& path) {
    throw Error(ErrorKind::InUse, "The database " + quoted(path) + " is in use by another program.");
}

// An open-file-description lock over the whole file: it conflicts with the
// record locks other programs take (Wine, Samba) but belongs to the open file,
// not the process, so it is released when that file is closed.
bool setLock(int fd, short type) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

using FileKey = std::pair<dev_t, ino_t>;

}  // namespace

// The process's one open file for a (device, inode), with the lock that the
// strongest of its current handles needs.
class OpenFile {
public:
    OpenFile(int fd, bool writableFd, FileKey key) : fd_(fd), writableFd_(writableFd), key_(key) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }
    FileKey key() const { return key_; }

    // Called with the registry mutex held.
    void attach(bool write, const std::filesystem::path& realPath, const std::filesystem::path& shownAs);
    void detach(bool write);

private:
    int fd_;
    bool writableFd_;
    FileKey key_;
    int readers_ = 0;
    int writers_ = 0;
};

namespace {

std::mutex registryMutex;
std::map<FileKey, std::weak_ptr<OpenFile>>& registry() {
    static std::map<FileKey, std::weak_ptr<OpenFile>> files;
    return files;
}

int openDescriptor(const std::filesystem::path& realPath, const std::filesystem::path& shownAs, bool write) {
    int flags = (write ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    int fd = ::open(realPath.c_str(), flags);
    if (fd < 0)
        failIo("Cannot open the database", shownAs, errno);
    return fd;
}

}  // namespace

OpenFile::~OpenFile() {
    std::lock_guard guard(registryMutex);
    auto it = registry().find(key_);
    if (it != registry().end() && it->second.expired())
        registry().erase(it);
    ::close(fd_);  // releases the lock
}

void OpenFile::attach(bool write, const std::filesystem::path& realPath, const std::filesystem::path& path) {
    if (write && writers_ == 0) {
        if (!writableFd_) {
            // Upgrade: the lock moves to a new read-write description. Drop the
            // shared lock first, or the two descriptions would conflict.
            int fd = openDescriptor(realPath, path, true);
            setLock(fd_, F_UNLCK);
            if (!setLock(fd, F_WRLCK)) {
                int err = errno;
                ::close(fd);
                setLock(fd_, F_RDLCK);
                if (err == EAGAIN || err == EACCES)
                    failInUse(path);
                failIo("Cannot lock the database", path, err);
            }
            ::close(fd_);
            fd_ = fd;
            writableFd_ = true;
        } else if (!setLock(fd_, F_WRLCK)) {
            int err = errno;
            if (err == EAGAIN || err == EACCES)
                failInUse(path);
            failIo("Cannot lock the database", path, err);
        }
    } else if (!write && readers_ == 0 && writers_ == 0) {
        if (!setLock(fd_, F_RDLCK)) {
            int err = errno;
            if (err == EAGAIN || err == EACCES)
                failInUse(path);
            failIo("Cannot lock the database", path, err);
        }
    }
    (write ? writers_ : readers_)++;
}

void OpenFile::detach(bool write) {
    (write ? writers_ : readers_)--;
    if (write && writers_ == 0 && readers_ > 0)
        setLock(fd_, F_RDLCK);  // a downgrade never conflicts
}

std::unique_ptr<FileHandle> FileHandle::open(const std::filesystem::path& realPath, bool write,
                                             const std::string& shownAs) {
    // `path` names the file in messages; the system is asked about `realPath`.
    const std::filesystem::path path = shownAs.empty() ? realPath : std::filesystem::path(shownAs);
    struct stat st {};
    if (::stat(realPath.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw Error(ErrorKind::NotFound, "Could not find file " + quoted(path) + ".");
        failIo("Cannot open the database", path, errno);
    }
    if (S_ISDIR(st.st_mode))
        throw Error(ErrorKind::Unsupported, "The path " + quoted(path) + " is a directory, not a database file.");
    if (!S_ISREG(st.st_mode))
        throw Error(ErrorKind::Unsupported, "The path " + quoted(path) + " is not a regular file.");

    int fd = openDescriptor(realPath, path, write);
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        failIo("Cannot open the database", path, err);
    }
    FileKey key{st.st_dev, st.st_ino};

    std::unique_lock guard(registryMutex);
    std::shared_ptr<OpenFile> file = registry()[key].lock();
    if (file) {
        ::close(fd);  // the process already holds this file open
    } else {
        file = std::make_shared<OpenFile>(fd, write, key);
        registry()[key] = file;
    }
    try {
        file->attach(write, realPath, path);
    } catch (...) {
        // The open file's destructor takes the mutex.
        guard.unlock();
        file.reset();
        throw;
    }
    return std::unique_ptr<FileHandle>(new FileHandle(std::move(file), realPath, path.string(), write));
}

FileHandle::FileHandle(std::shared_ptr<OpenFile> file, std::filesystem::path path, std::string shownAs, bool write)
    : file_(std::move(file)), path_(std::move(path)), shownAs_(std::move(shownAs)), write_(write) {}

FileHandle::~FileHandle() {
    {
        std::lock_guard guard(registryMutex);
        file_->detach(write_);
    }
    file_.reset();
}

std::uint64_t FileHandle::size() const {
    struct stat st {};
    if (::fstat(file_->fd(), &st) != 0)
        failIo("Cannot read the size of the database", shownAs_, errno);
    return static_cast<std::uint64_t>(st.st_size);
}

namespace {

// pread/pwrite until every byte moved; `op` returns what one call did.
template <typename Op>
void transferAll(std::size_t size, std::uint64_t offset, const std::filesystem::path& path, const char* what, Op op) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = op(done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            failIo(what, path, errno);
        }
        if (n == 0)
            throw Error(ErrorKind::Io, std::string(what) + " " + quoted(path) + ": it ended at byte " +
                                           std::to_string(offset + done) + ".");
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace

void FileHandle::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    transferAll(out.size(), offset, shownAs_, "Cannot read the database", [&](std::size_t done, off_t at) {
        return ::pread(file_->fd(), out.data() + done, out.size() - done, at);
    });
}

void FileHandle::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (!write_)
        throw Error(ErrorKind::Usage, "The database " + quoted(shownAs_) + " is open for reading only.");
    transferAll(bytes.size(), offset, shownAs_, "Cannot write the database", [&](std::size_t done, off_t at) {
        return ::pwrite(file_->fd(), bytes.data() + done, bytes.size() - done, at);
    });
}

void FileHandle::flush() {
    if (write_ && ::fsync(file_->fd()) != 0)
        failIo("Cannot flush the database", shownAs_, errno);
}

}  // namespace jet::os

#endif  // !_WIN32
