// Windows: one handle per (volume, file index), LockFileEx over the whole file.
#ifdef _WIN32

#include "jet/os/file.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "jet/error.h"
#include "jet/os/drive_path.h"
#include "jet/os/system_message_win32.h"

namespace jet::os {

namespace {

std::string quoted(const std::filesystem::path& p) { return "'" + utf8Text(p) + "'"; }

[[noreturn]] void failIo(const std::string& what, const std::filesystem::path& path, DWORD err) {
    throw Error(ErrorKind::Io, what + " " + quoted(path) + ": " + systemMessage(err) + ".");
}

[[noreturn]] void failInUse(const std::filesystem::path& path) {
    throw Error(ErrorKind::InUse, "The database " + quoted(path) + " is in use by another program.");
}

// The zeroed OVERLAPPED starts the range at byte 0 and the length is the largest there is, so
// bytes added later are covered too. It never waits: on false the caller reads GetLastError before
// any other system call.
bool lockWhole(HANDLE h, bool exclusive) {
    OVERLAPPED o{};
    DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &o) != 0;
}

// Must name exactly the range lockWhole took, since Windows does not unlock part of a locked
// range.
void unlockWhole(HANDLE h) {
    OVERLAPPED o{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &o);
}

// Tells a lock held elsewhere from a failing system: attach reports the first as InUse and the
// rest as Io.
bool lockRefused(DWORD err) { return err == ERROR_LOCK_VIOLATION || err == ERROR_SHARING_VIOLATION; }

// Opens realPath but names shownAs in errors. Sharing both reading and writing leaves conflicts to
// the locks; without FILE_SHARE_DELETE, nobody can delete or rename the file while it is open.
HANDLE openHandle(const std::filesystem::path& realPath, const std::filesystem::path& shownAs, bool write) {
    HANDLE h = CreateFileW(realPath.c_str(), write ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        if (err == ERROR_SHARING_VIOLATION)
            failInUse(shownAs);
        failIo("Cannot open the database", shownAs, err);
    }
    return h;
}

using FileKey = std::pair<DWORD, std::uint64_t>;  // volume serial, file index

}  // namespace

// The one open file behind the FileHandles of a process that name the same file. It counts them as
// readers and writers and fits the lock to the counts: exclusive once there is a writer, shared
// for readers alone. Callers of attach and detach hold registryMutex.
class OpenFile {
public:
    OpenFile(HANDLE h, bool writable, FileKey key) : h_(h), writable_(writable), key_(key) {}
    ~OpenFile();
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    HANDLE handle() const { return h_; }
    void attach(bool write, const std::filesystem::path& realPath, const std::filesystem::path& shownAs);
    void detach(bool write);

private:
    HANDLE h_;
    // Whether h_ was opened read-write; if not, the first writer makes attach open a second
    // handle.
    bool writable_;
    FileKey key_;
    int readers_ = 0;
    int writers_ = 0;
};

namespace {
// Guards the registry and also the counts, handle swaps and lock changes made in attach and
// detach.
std::mutex registryMutex;
// Weak pointers, so that the registry finds open files without keeping them open.
std::map<FileKey, std::weak_ptr<OpenFile>>& registry() {
    static std::map<FileKey, std::weak_ptr<OpenFile>> files;
    return files;
}
}  // namespace

// Takes registryMutex, so the last reference must be dropped while the caller does not hold it.
// The entry goes only if expired: another open may have put a new OpenFile under this key in the
// meantime.
OpenFile::~OpenFile() {
    std::lock_guard guard(registryMutex);
    auto it = registry().find(key_);
    if (it != registry().end() && it->second.expired())
        registry().erase(it);
    CloseHandle(h_);
}

// Only the first writer or first reader touches the lock; a reader joining a writer is covered by
// the exclusive lock. The count rises last, so a throw leaves it unchanged. With two readers on a
// read-only handle, a writer brings a read-write handle, locks it, closes the old one and makes
// writers_ 1.
void OpenFile::attach(bool write, const std::filesystem::path& realPath, const std::filesystem::path& shownAs) {
    if (write && writers_ == 0) {
        // Windows locks belong to a handle: the exclusive lock goes on a
        // read-write handle, after the shared one is dropped.
        HANDLE h = writable_ ? h_ : openHandle(realPath, shownAs, true);
        unlockWhole(h_);
        if (!lockWhole(h, true)) {
            // Saved at once, because the calls below can overwrite the thread's last error.
            DWORD err = GetLastError();
            if (h != h_)
                CloseHandle(h);
            // The readers stay attached after the refusal, so their shared lock is asked for again
            // on the old handle.
            if (readers_ > 0)
                lockWhole(h_, false);
            if (lockRefused(err))
                failInUse(shownAs);
            failIo("Cannot lock the database", shownAs, err);
        }
        // Readers move to the new handle too, as they ask for handle() at each call.
        if (h != h_) {
            CloseHandle(h_);
            h_ = h;
            writable_ = true;
        }
    } else if (!write && readers_ == 0 && writers_ == 0) {
        if (!lockWhole(h_, false)) {
            DWORD err = GetLastError();
            if (lockRefused(err))
                failInUse(shownAs);
            failIo("Cannot lock the database", shownAs, err);
        }
    }
    (write ? writers_ : readers_)++;
}

// When the last writer leaves while readers remain, the lock drops to shared. With nobody left
// there is nothing to do here: closing the handle in the destructor releases the lock.
void OpenFile::detach(bool write) {
    (write ? writers_ : readers_)--;
    if (write && writers_ == 0 && readers_ > 0) {
        // LockFileEx converts no lock: without this step the exclusive one would stay and keep
        // other programs' readers out.
        unlockWhole(h_);
        lockWhole(h_, false);
    }
}

std::unique_ptr<FileHandle> FileHandle::open(const std::filesystem::path& realPath, bool write,
                                             const std::string& shownAs) {
    // The name for messages only; the system is asked with realPath.
    const std::filesystem::path path = shownAs.empty() ? realPath : pathFromUtf8(shownAs);
    DWORD attributes = GetFileAttributesW(realPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
            throw Error(ErrorKind::NotFound, "Could not find file " + quoted(path) + ".");
        failIo("Cannot open the database", path, err);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw Error(ErrorKind::Unsupported, "The path " + quoted(path) + " is a directory, not a database file.");

    HANDLE h = openHandle(realPath, path, write);
    // Identity comes from the opened handle, not the path, so two spellings or hard links of one
    // file get the same key.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        DWORD err = GetLastError();
        CloseHandle(h);
        failIo("Cannot open the database", path, err);
    }
    // The two halves make one 64-bit index: high 1 and low 2 give 4294967298.
    FileKey key{info.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};

    // Held from the lookup through attach, so two threads opening the same file cannot both
    // register one.
    std::unique_lock guard(registryMutex);
    // A missing entry is created empty, and an empty or expired one gives null here, so both lead
    // to a new OpenFile.
    std::shared_ptr<OpenFile> file = registry()[key].lock();
    if (file) {
        // Locks belong to handles, so a second handle would conflict with the first; this one only
        // served to find the key.
        CloseHandle(h);
    } else {
        file = std::make_shared<OpenFile>(h, write, key);
        registry()[key] = file;
    }
    try {
        file->attach(write, realPath, path);
    } catch (...) {
        guard.unlock();  // the open file's destructor takes the mutex
        file.reset();
        throw;
    }
    return std::unique_ptr<FileHandle>(new FileHandle(std::move(file), realPath, utf8Text(path), write));
}

FileHandle::FileHandle(std::shared_ptr<OpenFile> file, std::filesystem::path path, std::string shownAs, bool write)
    : file_(std::move(file)), path_(std::move(path)), shownAs_(pathFromUtf8(shownAs)), write_(write) {}

FileHandle::~FileHandle() {
    {
        // The inner block releases the mutex before file_.reset(), which may run ~OpenFile and
        // lock it again.
        std::lock_guard guard(registryMutex);
        file_->detach(write_);
    }
    file_.reset();
}

std::uint64_t FileHandle::size() const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_->handle(), &size))
        failIo("Cannot read the size of the database", shownAs_, GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

// Each call carries its own position, split in two halves: 4294967312 becomes OffsetHigh 1 and
// Offset 16. Reading 4096 bytes at 6144 from a file of 8192 gets 2048, then nothing, and the error
// names byte 8192.
void FileHandle::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        OVERLAPPED o{};
        std::uint64_t at = offset + done;
        o.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        o.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        // ReadFile counts in 32 bits, so one call asks for at most 1 GiB.
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1u << 30));
        // The end of the file is let through here with n at 0, to get its own message below.
        if (!ReadFile(file_->handle(), out.data() + done, want, &n, &o) && GetLastError() != ERROR_HANDLE_EOF)
            failIo("Cannot read the database", shownAs_, GetLastError());
        if (n == 0)
            throw Error(ErrorKind::Io, "Cannot read the database " + quoted(shownAs_) + ": it ended at byte " +
                                           std::to_string(at) + ".");
        done += n;
    }
}

void FileHandle::write(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    // Checks this handle's own right: the shared system handle may be read-write because of
    // another FileHandle.
    if (!write_)
        throw Error(ErrorKind::Usage, "The database " + quoted(shownAs_) + " is open for reading only.");
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED o{};
        std::uint64_t at = offset + done;
        o.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        o.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        // A call that moves nothing counts as a failure, or the loop would not end.
        if (!WriteFile(file_->handle(), bytes.data() + done, want, &n, &o) || n == 0)
            failIo("Cannot write the database", shownAs_, GetLastError());
        done += n;
    }
}

// Does nothing for a reader, as FlushFileBuffers needs a handle open for writing.
void FileHandle::flush() {
    if (write_ && !FlushFileBuffers(file_->handle()))
        failIo("Cannot flush the database", shownAs_, GetLastError());
}

}  // namespace jet::os

#endif  // _WIN32
