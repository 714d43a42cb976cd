// The few file operations the engine asks of the operating system, one
// implementation per system (system_file.cpp for POSIX, system_file_win32.cpp
// for Windows). Everything above them (one open file per file per process,
// which lock its handles need) is shared, in file.cpp.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "jet/os/file_error.h"

namespace jet::os {

enum class LockMode { None, Shared, Exclusive };

// What makes two paths the same file: device and inode on POSIX, volume
// serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    auto operator<=>(const FileIdentity&) const = default;
};

// What unbuffered writes are aligned to: a page of memory, and a multiple of
// any disk's sector.
inline constexpr std::size_t kUnbufferedBlock = 4096;

// One open file of the system. Every operation that can fail throws
// jet::Error naming the file as `shownAs` (the path as the user wrote it).
class SystemFile {
public:
#ifdef _WIN32
    using Native = void*;  // HANDLE; null once closed (CreateFileW never returns it)
    static constexpr Native kClosed = nullptr;
#else
    using Native = int;  // file descriptor
    static constexpr Native kClosed = -1;
#endif

    // An existing regular file. Throws NotFound (no such file), Unsupported
    // (a directory or not a regular file; for writing, a file with more than
    // one name, whose journal another name would not find), InUse (refused by
    // another program's sharing mode) or Io.
    static SystemFile openExisting(const std::filesystem::path& path, const std::filesystem::path& shownAs,
                                   bool write);
    // A file that must not exist yet, open for writing. Throws Usage when
    // it exists, Io on anything else.
    static SystemFile createNew(const std::filesystem::path& path);
    // The rollback journal beside a database: messages call it the journal.
    // `create` makes it anew (empty, whatever was there); else an existing
    // one opens (NotFound when there is none).
    static SystemFile openJournal(const std::filesystem::path& path, bool create, bool write);
    // Gives the file `from` the name `to` (the caller chose one that is
    // free). Throws
    // Io naming the journal `shownAs`.
    static void rename(const std::filesystem::path& from, const std::filesystem::path& to,
                       const std::filesystem::path& shownAs);
    // Removes a file; false when the system refused (it may not exist).
    static bool remove(const std::filesystem::path& path) noexcept;
    // Removes the file that `path` names and `file` has open, and closes
    // `file`; best effort, as remove(). Where the system lets a file's name
    // go while it is open (POSIX), the name goes here and the close, where
    // the system frees the file's space (milliseconds for a large file), is
    // left to a thread of its own that nothing waits for (but the next such
    // close, a fork and the exit): nothing can reach that file any more, and
    // a file made under the same name is another. Windows removes a file
    // only once it is closed: both are done here.
    static void removeOpen(SystemFile file, const std::filesystem::path& path) noexcept;
    // Makes the folder's list of names durable (a file created or removed in
    // it). Nothing to do on Windows, whose file systems keep names with the file.
    static void flushFolder(const std::filesystem::path& folder, const std::filesystem::path& shownAs);
    // The identity and size of the file a path names now; nullopt when it
    // names none.
    static std::optional<std::pair<FileIdentity, std::uint64_t>> lookUp(const std::filesystem::path& path) noexcept;

    SystemFile(SystemFile&& other) noexcept
        : native_(std::exchange(other.native_, kClosed)),
          lockNative_(std::exchange(other.lockNative_, kClosed)),
          writable_(other.writable_),
          recordLockOnly_(other.recordLockOnly_),
          unbuffered_(other.unbuffered_),
          role_(other.role_) {}
    SystemFile& operator=(SystemFile&& other) noexcept {
        if (this != &other) {
            close();
            native_ = std::exchange(other.native_, kClosed);
            lockNative_ = std::exchange(other.lockNative_, kClosed);
            writable_ = other.writable_;
            recordLockOnly_ = other.recordLockOnly_;
            unbuffered_ = other.unbuffered_;
            role_ = other.role_;
        }
        return *this;
    }
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;
    ~SystemFile() { close(); }

    bool writable() const { return writable_; }
    FileIdentity identity(const std::filesystem::path& shownAs) const;
    // The path that finally names this open file, `given` being the one it
    // was opened by: links followed and `..` resolved (on Windows the
    // handle's final path, in its long `\\?\` form). Where the system cannot
    // tell (some network redirectors), the absolute long form of `given`.
    std::filesystem::path finalPath(const std::filesystem::path& given) const;
    // Gives `other` (a file this user just created) this file's permission
    // bits and, where the system lets us, its group: whoever may write this
    // file may then read and remove the other. Nothing on Windows, where a
    // new file takes its folder's access rules. Best effort: nothing fails.
    void shareAccessWith(const SystemFile& other) const noexcept;

    // Puts `mode` in place of the lock this open file holds over the whole
    // file, without waiting: a record lock, and on POSIX a BSD lock too. Throws InUse when another program's lock
    // refuses it, Io when the system fails. What remains held after a
    // refusal differs by system; callers that care use tryLock to restore it.
    void lock(LockMode mode, const std::filesystem::path& shownAs);
    // The same, for restoring or lowering a lock: false when refused.
    bool tryLock(LockMode mode) noexcept;

    std::uint64_t size(const std::filesystem::path& shownAs) const;
    // Exactly bytes.size() bytes at `offset`; a file that ends first is Io.
    void read(std::uint64_t offset, std::span<std::uint8_t> out, const std::filesystem::path& shownAs) const;
    // The bytes from `offset` on into `parts`, one after the other, as read()
    // would put them in one buffer (one call of the system where it can).
    void readInto(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts,
                  const std::filesystem::path& shownAs) const;
    void write(std::uint64_t offset, std::span<const std::uint8_t> bytes, const std::filesystem::path& shownAs);
    // `parts` one after the other from `offset` on (one call of the system
    // where it can).
    void writeFrom(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> parts,
                   const std::filesystem::path& shownAs);
    void flush(const std::filesystem::path& shownAs);
    // The system need not keep in memory what was flushed (a file read back
    // only after a crash): its copy goes now rather than when the file is
    // removed. A hint; nothing fails.
    void forgetFlushed() const noexcept;
    // From here on, writes bypass the system's cache where it can: a file
    // written once and read back only after a crash gains nothing from it,
    // and the copy into the cache is most of what such a write costs. Only
    // writes that begin and end on kUnbufferedBlock boundaries, from memory
    // aligned likewise, go so; one the system refuses, and any read, puts
    // the file back on the cache for good. False when the system cannot
    // (nothing changes then).
    bool writeUnbuffered() noexcept;
    // Cuts the file (or extends it with zeros) to `size` bytes.
    void truncate(std::uint64_t size, const std::filesystem::path& shownAs);

private:
    SystemFile(Native native, bool writable, Native lockNative = kClosed, FileRole role = FileRole::Database)
        : native_(native), lockNative_(lockNative), writable_(writable), role_(role) {}
    void close() noexcept;  // releases the lock too
#ifndef _WIN32
    // 0 when both locks now hold `mode`, else errno.
    int setLocks(LockMode mode) noexcept;
#endif

    Native native_;
    // POSIX: a second open of the file, which holds the BSD lock (flock)
    // beside the record lock of native_. Unused on Windows.
    Native lockNative_;
    bool writable_;
    // The file system emulates BSD locks with record locks (NFS, SMB): the
    // record lock alone then keeps out holders of either kind.
    bool recordLockOnly_ = false;
    // Writes bypass the system's cache (writeUnbuffered); reads end that.
    mutable bool unbuffered_ = false;
    // Back on the system's cache.
    void buffered() const noexcept;
    FileRole role_;  // how errors name the file
};

}  // namespace jet::os
