// Windows: wide-character paths (any name opens) in their `\\?\` form (any
// length opens), positioned reads and writes (neighbouring pages in one
// call), LockFileEx over the whole file.
#ifdef _WIN32

#include "jet/os/system_file.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "jet/os/windows_api.h"
#include <winternl.h>

#include "jet/os/drive_path.h"
#include "jet/os/file_error.h"
#include "jet/os/long_path.h"
#include "jet/os/system_message_win32.h"

// What ReadFile and WriteFile call, called here as they call them but for
// one argument: they pass their OVERLAPPED as the context of a completion
// port, and Wine then asks its server, on every call, whether a port waits
// for it, a round trip that costs more than the read itself. These calls
// pass no context. The handles are synchronous (never opened with
// FILE_FLAG_OVERLAPPED): each call returns once done, never STATUS_PENDING.
extern "C" {
NTSTATUS NTAPI NtReadFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apcContext, PIO_STATUS_BLOCK status,
                          PVOID buffer, ULONG length, PLARGE_INTEGER offset, PULONG key);
NTSTATUS NTAPI NtWriteFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc, PVOID apcContext, PIO_STATUS_BLOCK status,
                           PVOID buffer, ULONG length, PLARGE_INTEGER offset, PULONG key);
}

namespace jet::os {

namespace {

// The code arrives as an argument because making its text calls the system again, which may
// replace the thread's last error.
[[noreturn]] void failIo(FileRole role, const std::string& what, const std::filesystem::path& path, DWORD err) {
    failOnFile(ErrorKind::Io, role, path, what + ": " + systemMessage(err));
}

[[noreturn]] void failInUse(const std::filesystem::path& path) {
    failOnFile(ErrorKind::InUse, FileRole::Database, path, "");
}

// Windows cannot change a lock in place: the old one goes first. 0 when the
// handle now holds `mode`, else the system's error.
DWORD setLock(HANDLE h, LockMode mode) {
    // A zero offset with both length words at MAXDWORD covers a file of any size; unlocking must
    // name exactly the range that was locked. Since the old lock goes first, a lock refused below
    // leaves the handle with none, not with the old one.
    OVERLAPPED whole{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);  // fails harmlessly when nothing is held
    if (mode == LockMode::None)
        return 0;
    // Cleared again so that the lock starts at byte 0, whatever the unlock call left in the
    // structure.
    whole = OVERLAPPED{};
    // Without LOCKFILE_FAIL_IMMEDIATELY the call would wait for the other holder instead of
    // returning an error. Any mode but None and Exclusive takes a shared lock.
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == LockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : GetLastError();
}

// At most 1 GiB per call, so that the count fits a DWORD.
DWORD chunk(std::size_t left) { return static_cast<DWORD>(std::min<std::size_t>(left, std::size_t{1} << 30)); }

using NativeTransfer = decltype(&NtReadFile);
constexpr NTSTATUS kEndOfFile = static_cast<NTSTATUS>(0xC0000011L);  // STATUS_END_OF_FILE

// One positioned call of `transfer` (NtReadFile or NtWriteFile) for up to
// `size` bytes at `offset`: the bytes it moved, 0 past the end of the file.
// Throws Io when the system fails.
std::size_t transferOnce(NativeTransfer transfer, HANDLE h, std::uint64_t offset, void* bytes, std::size_t size,
                         FileRole role, const char* what, const std::filesystem::path& shownAs) {
    IO_STATUS_BLOCK status{};
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    const NTSTATUS result = transfer(h, nullptr, nullptr, nullptr, &status, bytes, chunk(size), &at, nullptr);
    if (result == kEndOfFile)
        return 0;
    if (!NT_SUCCESS(result))
        failIo(role, what, shownAs, RtlNtStatusToDosError(result));
    return status.Information;
}

// Windows scatters and gathers only for unbuffered, overlapped handles. A
// run of parts moves instead through one buffer in one call: the copy costs
// far less than a call per page. At most this much is staged at a time, as
// much as the engine writes in one run of pages.
constexpr std::size_t kMostStaged = std::size_t{1} << 20;

// This thread's staging buffer, `size` bytes of it. Each thread has its own,
// for a database is read on the journal's thread and the engine's at once;
// it grows to the largest run the thread moved, and no further.
std::span<std::uint8_t> staging(std::size_t size) {
    thread_local std::vector<std::uint8_t> buffer;
    if (buffer.size() < size)
        buffer.resize(size);
    return std::span(buffer).first(size);
}

// Calls `move(offset, run, bytes)` for each run of consecutive parts that
// holds at most kMostStaged bytes between them (a larger part alone), in
// order: `bytes` is what the run holds, `offset` where it begins.
template <typename Byte, typename Move>
void inRuns(std::uint64_t offset, std::span<const std::span<Byte>> parts, Move move) {
    for (std::size_t first = 0; first < parts.size();) {
        std::size_t end = first, bytes = 0;
        do
            bytes += parts[end++].size();
        while (end < parts.size() && bytes + parts[end].size() <= kMostStaged);
        move(offset, parts.subspan(first, end - first), bytes);
        offset += bytes;
        first = end;
    }
}

}  // namespace

SystemFile SystemFile::openExisting(const std::filesystem::path& path, const std::filesystem::path& shownAs,
                                    bool write) {
    const std::filesystem::path asked = systemForm(path);
    const DWORD attributes = GetFileAttributesW(asked.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
            failOnFile(ErrorKind::NotFound, FileRole::Database, shownAs, "could not find the file");
        failIo(FileRole::Database, "cannot open", shownAs, err);
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        failOnFile(ErrorKind::Unsupported, FileRole::Database, shownAs, "the path is a directory, not a database file");
    HANDLE h = CreateFileW(asked.c_str(), write ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_SHARING_VIOLATION)
            failInUse(shownAs);
        failIo(FileRole::Database, "cannot open", shownAs, err);
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        failOnFile(ErrorKind::Unsupported, FileRole::Database, shownAs, "the path is not a regular file");
    }
    SystemFile file(h, write);
    BY_HANDLE_FILE_INFORMATION info{};
    if (write && GetFileInformationByHandle(h, &info) && info.nNumberOfLinks > 1)
        failManyNames(shownAs, info.nNumberOfLinks);
    return file;
}

SystemFile SystemFile::createNew(const std::filesystem::path& path) {
    HANDLE h = CreateFileW(systemForm(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
            failOnFile(ErrorKind::Usage, FileRole::Database, path, "cannot create it: the file exists");
        failIo(FileRole::Database, "cannot create", path, err);
    }
    return SystemFile(h, true);
}

// Marking the handle closed makes a second call do nothing; otherwise it could close an unrelated
// handle that had been given the same value.
void SystemFile::close() noexcept {
    if (native_ != kClosed)
        CloseHandle(native_);
    native_ = kClosed;
}

// Volume serial number and file index together name the file itself, so two paths to one file give
// the same identity. The high half is widened before the shift, which would otherwise overflow 32
// bits: high 1 and low 5 give 0x100000005.
FileIdentity SystemFile::identity(const std::filesystem::path& shownAs) const {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(native_, &info))
        failIo(FileRole::Database, "cannot open", shownAs, GetLastError());
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::filesystem::path SystemFile::finalPath(const std::filesystem::path& given) const {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(native_, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return longSystemForm(given);  // a redirector that cannot tell
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(n);
    }
}

void SystemFile::shareAccessWith(const SystemFile&) const noexcept {}

// Only a conflict with another holder is reported as InUse; other errors are Io. When this throws,
// the lock held before is gone too.
void SystemFile::lock(LockMode mode, const std::filesystem::path& shownAs) {
    const DWORD err = setLock(native_, mode);
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_SHARING_VIOLATION)
        failInUse(shownAs);
    if (err != 0)
        failIo(FileRole::Database, "cannot lock", shownAs, err);
}

// Every failure gives false, a conflict or not, and as in lock() the former lock is then lost.
bool SystemFile::tryLock(LockMode mode) noexcept { return setLock(native_, mode) == 0; }

std::uint64_t SystemFile::size(const std::filesystem::path& shownAs) const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(native_, &size))
        failIo(role_, "cannot read its size", shownAs, GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

void SystemFile::read(std::uint64_t offset, std::span<std::uint8_t> out, const std::filesystem::path& shownAs) const {
    for (std::size_t done = 0; done < out.size();) {
        const std::size_t n = transferOnce(NtReadFile, native_, offset + done, out.data() + done, out.size() - done,
                                           role_, "cannot read", shownAs);
        if (n == 0)
            failOnFile(ErrorKind::Io, role_, shownAs, "cannot read: it ended at byte " + std::to_string(offset + done));
        done += n;
    }
}

void SystemFile::readInto(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts,
                          const std::filesystem::path& shownAs) const {
    inRuns(offset, parts, [&](std::uint64_t at, std::span<const std::span<std::uint8_t>> run, std::size_t bytes) {
        if (run.size() == 1)
            return read(at, run.front(), shownAs);
        const std::span<std::uint8_t> staged = staging(bytes);
        read(at, staged, shownAs);
        std::size_t taken = 0;
        for (const auto& part : run) {
            std::memcpy(part.data(), staged.data() + taken, part.size());
            taken += part.size();
        }
    });
}

void SystemFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                       const std::filesystem::path& shownAs) {
    for (std::size_t done = 0; done < bytes.size();) {
        // NtWriteFile only reads the buffer, whatever its type says.
        void* from = const_cast<std::uint8_t*>(bytes.data() + done);
        const std::size_t n =
            transferOnce(NtWriteFile, native_, offset + done, from, bytes.size() - done, role_, "cannot write", shownAs);
        if (n == 0)
            failIo(role_, "cannot write", shownAs, ERROR_WRITE_FAULT);
        done += n;
    }
}

void SystemFile::writeFrom(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> parts,
                           const std::filesystem::path& shownAs) {
    inRuns(offset, parts, [&](std::uint64_t at, std::span<const std::span<const std::uint8_t>> run, std::size_t bytes) {
        if (run.size() == 1)
            return write(at, run.front(), shownAs);
        const std::span<std::uint8_t> staged = staging(bytes);
        std::size_t filled = 0;
        for (const auto& part : run) {
            std::memcpy(staged.data() + filled, part.data(), part.size());
            filled += part.size();
        }
        write(at, staged, shownAs);
    });
}

// FlushFileBuffers needs a handle opened for writing, so this fails on a file opened for reading
// only.
void SystemFile::flush(const std::filesystem::path& shownAs) {
    if (!FlushFileBuffers(native_))
        failIo(role_, "cannot flush", shownAs, GetLastError());
}

// Empty on Windows, so the call the journal makes after each flush costs nothing here.
void SystemFile::forgetFlushed() const noexcept {}

// Windows would need the file opened anew for it (FILE_FLAG_NO_BUFFERING).
bool SystemFile::writeUnbuffered() noexcept { return false; }

void SystemFile::buffered() const noexcept {}

SystemFile SystemFile::openJournal(const std::filesystem::path& path, bool create, bool write) {
    // Shared for deletion too: the journal is removed while still open.
    HANDLE h = CreateFileW(systemForm(path).c_str(), (create || write) ? (GENERIC_READ | GENERIC_WRITE) : GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (!create && (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND))
            failOnFile(ErrorKind::NotFound, FileRole::Journal, path, "it does not exist");
        failIo(FileRole::Journal, create ? "cannot create" : "cannot open", path, err);
    }
    return SystemFile(h, create || write, kClosed, FileRole::Journal);
}

bool SystemFile::remove(const std::filesystem::path& path) noexcept {
    try {
        return DeleteFileW(systemForm(path).c_str()) != 0;
    } catch (...) {
        return false;  // out of memory for the name
    }
}

void SystemFile::removeOpen(SystemFile file, const std::filesystem::path& path) noexcept {
    file.close();
    remove(path);
}

void SystemFile::rename(const std::filesystem::path& from, const std::filesystem::path& to,
                        const std::filesystem::path& shownAs) {
    if (!MoveFileExW(systemForm(from).c_str(), systemForm(to).c_str(), MOVEFILE_WRITE_THROUGH))
        failIo(FileRole::Journal, "cannot rename it to '" + utf8Text(shownForm(to)) + "'", shownAs, GetLastError());
}

// Does nothing on Windows, though the journal calls it on every system.
void SystemFile::flushFolder(const std::filesystem::path&, const std::filesystem::path&) {}

std::optional<std::pair<FileIdentity, std::uint64_t>> SystemFile::lookUp(const std::filesystem::path& path) noexcept {
    HANDLE h = INVALID_HANDLE_VALUE;
    try {
        h = CreateFileW(systemForm(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    } catch (...) {
    }
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!known)
        return std::nullopt;
    return std::pair{FileIdentity{info.dwVolumeSerialNumber,
                                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
                     (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
}

// Sets the end directly, without moving the file pointer. A size beyond the present end lengthens
// the file.
void SystemFile::truncate(std::uint64_t size, const std::filesystem::path& shownAs) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(native_, FileEndOfFileInfo, &end, sizeof end))
        failIo(role_, "cannot cut", shownAs, GetLastError());
}

}  // namespace jet::os

#endif  // _WIN32
