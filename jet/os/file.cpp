// One open file per file per process, shared by every connection to it, with
// the lock the strongest of its current handles needs, and its writes on
// their way to the disk meanwhile. The system's part (open, lock, read,
// write, flush) is SystemFile's.
#include "jet/os/file.h"

#include <map>
#include <mutex>
#include <utility>

#include "jet/base/error.h"
#include "jet/os/drive_path.h"
#include "jet/os/fault.h"
#include "jet/os/system_file.h"
#include "jet/os/writeback.h"

namespace jet::os {

class OpenFile {
public:
    OpenFile(SystemFile file, FileIdentity identity) : file_(std::move(file)), identity_(identity) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    SystemFile& file() { return file_; }
    const FileIdentity& identity() const { return identity_; }
    int writers() const { return writers_; }
    // What writers write starts on its way to the disk meanwhile. Made by
    // the first writer's attach and ended after the last one's detach, so
    // that a writer finds it in place without a lock.
    Writeback& writeback() { return *writeback_; }

    // Called with the registry mutex held. The last writer's detach hands
    // back the write-back, for the caller to end once it let the mutex go:
    // its end waits for a flush under way, which must not hold up every
    // other open of this process.
    void attach(bool write, const std::filesystem::path& realPath, const std::filesystem::path& shownAs);
    [[nodiscard]] std::unique_ptr<Writeback> detach(bool write);
    // With the registry mutex held too.
    std::weak_ptr<void>& user(bool write) { return users_[write ? 1 : 0]; }

private:
    SystemFile file_;
    FileIdentity identity_;
    int readers_ = 0;
    int writers_ = 0;
    std::unique_ptr<Writeback> writeback_;  // after file_, so that it ends first: its flushes use file_
    std::weak_ptr<void> users_[2];          // see FileHandle::share
};

namespace {

// A flush on the way once this much was written after the last one began.
constexpr std::uint64_t kWritebackBytes = 4u << 20;

std::mutex registryMutex;
std::map<FileIdentity, std::weak_ptr<OpenFile>>& registry() {
    static std::map<FileIdentity, std::weak_ptr<OpenFile>> files;
    return files;
}

}  // namespace

OpenFile::~OpenFile() {
    std::lock_guard guard(registryMutex);
    auto it = registry().find(identity_);
    if (it != registry().end() && it->second.expired())
        registry().erase(it);
}

void OpenFile::attach(bool write, const std::filesystem::path& realPath, const std::filesystem::path& shownAs) {
    if (write && writers_ == 0) {
        auto writeback = std::make_unique<Writeback>(
            [this, realPath, shownAs] {
                const std::uint64_t mark = flushMark();
                file_.flush(shownAs);
                afterFlush(realPath, mark);
            },
            kWritebackBytes);
        if (file_.writable()) {
            try {
                file_.lock(LockMode::Exclusive, shownAs);
            } catch (const Error&) {
                if (readers_ > 0)
                    file_.tryLock(LockMode::Shared);  // where the refusal dropped it
                throw;
            }
        } else {
            // Upgrade: the lock moves to a new read-write open file. The shared
            // lock goes first, or the two open files would conflict.
            SystemFile writable = SystemFile::openExisting(realPath, shownAs, true);
            file_.tryLock(LockMode::None);
            try {
                writable.lock(LockMode::Exclusive, shownAs);
            } catch (const Error&) {
                file_.tryLock(LockMode::Shared);
                throw;
            }
            file_ = std::move(writable);
        }
        writeback_ = std::move(writeback);
    } else if (!write && readers_ == 0 && writers_ == 0) {
        file_.lock(LockMode::Shared, shownAs);
    }
    (write ? writers_ : readers_)++;
}

std::unique_ptr<Writeback> OpenFile::detach(bool write) {
    (write ? writers_ : readers_)--;
    if (!write || writers_ > 0)
        return nullptr;
    if (readers_ > 0)
        file_.tryLock(LockMode::Shared);  // other programs may read again
    return std::move(writeback_);
}

std::unique_ptr<FileHandle> FileHandle::open(const std::filesystem::path& realPath, bool write,
                                             const std::string& shownAs) {
    // `path` names the file in messages; the system is asked about `realPath`.
    const std::filesystem::path path = shownAs.empty() ? realPath : pathFromUtf8(shownAs);
    SystemFile opened = SystemFile::openExisting(realPath, path, write);
    const FileIdentity identity = opened.identity(path);
    std::filesystem::path finalPath = opened.finalPath(realPath);

    std::unique_lock guard(registryMutex);
    std::shared_ptr<OpenFile> file = registry()[identity].lock();
    if (!file) {
        file = std::make_shared<OpenFile>(std::move(opened), identity);
        registry()[identity] = file;
    }  // else the process already holds this file open, and `opened` closes
    try {
        file->attach(write, realPath, path);
    } catch (...) {
        guard.unlock();  // the open file's destructor takes the mutex
        file.reset();
        throw;
    }
    return std::unique_ptr<FileHandle>(
        new FileHandle(std::move(file), realPath, std::move(finalPath), utf8Text(path), write));
}

FileHandle::FileHandle(std::shared_ptr<OpenFile> file, std::filesystem::path path, std::filesystem::path finalPath,
                       std::string shownAs, bool write)
    : file_(std::move(file)),
      path_(std::move(path)),
      finalPath_(std::move(finalPath)),
      shownAs_(pathFromUtf8(shownAs)),
      write_(write) {}

FileHandle::~FileHandle() {
    std::unique_ptr<Writeback> retired;
    {
        std::lock_guard guard(registryMutex);
        retired = file_->detach(write_);
    }
    retired.reset();  // the last writer is done: no flush may outlive it
    file_.reset();
}

std::uint64_t FileHandle::size() const { return file_->file().size(shownAs_); }

void FileHandle::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    file_->file().read(offset, out, shownAs_);
}

void FileHandle::readInto(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts) const {
    file_->file().readInto(offset, parts, shownAs_);
}

void FileHandle::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    const std::span<const std::uint8_t> parts[] = {bytes};
    writeFrom(offset, parts);
}

void FileHandle::writeFrom(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> parts) {
    if (!write_)
        failOnFile(ErrorKind::Usage, FileRole::Database, shownAs_, "it is open for reading only");
    std::uint64_t size = 0;
    for (const auto& part : parts) size += part.size();
    if (parts.size() == 1)
        file_->file().write(offset, parts[0], shownAs_);
    else
        file_->file().writeFrom(offset, parts, shownAs_);
    file_->writeback().written(size);
}

void FileHandle::flush() {
    if (!write_)
        return;
    file_->writeback().settle();
    if (!passThroughFaults(FaultOperation::Flush, FileRole::Database, "cannot flush", shownAs_, 0))
        return;
    const std::uint64_t mark = flushMark();
    file_->file().flush(shownAs_);
    afterFlush(path_, mark);
}

void FileHandle::truncate(std::uint64_t size) {
    if (!write_)
        failOnFile(ErrorKind::Usage, FileRole::Database, shownAs_, "it is open for reading only");
    beforeTruncate(path_, size);
    file_->file().truncate(size, shownAs_);
}

std::uint64_t FileHandle::identityVolume() const { return file_->identity().volume; }
std::uint64_t FileHandle::identityIndex() const { return file_->identity().index; }

bool FileHandle::stillNamed() const {
    const auto now = SystemFile::lookUp(path_);
    return now && now->first == file_->identity() && now->second == size();
}

bool FileHandle::otherWriter() const {
    std::lock_guard guard(registryMutex);
    return file_->writers() > (write_ ? 1 : 0);
}

void FileHandle::shareAccessWith(const SystemFile& companion) const noexcept {
    file_->file().shareAccessWith(companion);
}

void FileHandle::share(const std::shared_ptr<void>& user) {
    std::lock_guard guard(registryMutex);
    file_->user(write_) = user;
}

std::shared_ptr<void> FileHandle::sharedUser(const std::filesystem::path& realPath, bool write) {
    const auto found = SystemFile::lookUp(realPath);
    if (!found)
        return nullptr;
    // Declared before the guard: the last reference to an open file may go
    // here, and its destructor takes the mutex.
    std::shared_ptr<OpenFile> file;
    std::shared_ptr<void> user;
    std::lock_guard guard(registryMutex);
    const auto it = registry().find(found->first);
    if (it == registry().end() || !(file = it->second.lock()))
        return nullptr;
    user = file->user(true).lock();
    if (!user && !write)
        user = file->user(false).lock();
    return user;
}

}  // namespace jet::os
