// Windows: wide-character paths (any name opens) in their `\\?\` form (any
// length opens), positioned ReadFile and WriteFile, LockFileEx over the whole
// file.
#ifdef _WIN32

#include "jet/os/system_file.h"

#include <algorithm>
#include <string>

#include "jet/os/windows_api.h"

#include "jet/os/drive_path.h"
#include "jet/os/file_error.h"
#include "jet/os/long_path.h"
#include "jet/os/system_message_win32.h"

namespace jet::os {

namespace {

[[noreturn]] void failIo(FileRole role, const std::string& what, const std::filesystem::path& path, DWORD err) {
    failOnFile(ErrorKind::Io, role, path, what + ": " + systemMessage(err));
}

[[noreturn]] void failInUse(const std::filesystem::path& path) {
    failOnFile(ErrorKind::InUse, FileRole::Database, path, "");
}

// Windows cannot change a lock in place: the old one goes first. 0 when the
// handle now holds `mode`, else the system's error.
DWORD setLock(HANDLE h, LockMode mode) {
    OVERLAPPED whole{};
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);  // fails harmlessly when nothing is held
    if (mode == LockMode::None)
        return 0;
    whole = OVERLAPPED{};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (mode == LockMode::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(h, flags, 0, MAXDWORD, MAXDWORD, &whole) ? 0 : GetLastError();
}

OVERLAPPED at(std::uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}

// At most 1 GiB per call, so that the count fits a DWORD.
DWORD chunk(std::size_t left) { return static_cast<DWORD>(std::min<std::size_t>(left, std::size_t{1} << 30)); }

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

void SystemFile::close() noexcept {
    if (native_ != kClosed)
        CloseHandle(native_);
    native_ = kClosed;
}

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

void SystemFile::lock(LockMode mode, const std::filesystem::path& shownAs) {
    const DWORD err = setLock(native_, mode);
    if (err == ERROR_LOCK_VIOLATION || err == ERROR_SHARING_VIOLATION)
        failInUse(shownAs);
    if (err != 0)
        failIo(FileRole::Database, "cannot lock", shownAs, err);
}

bool SystemFile::tryLock(LockMode mode) noexcept { return setLock(native_, mode) == 0; }

std::uint64_t SystemFile::size(const std::filesystem::path& shownAs) const {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(native_, &size))
        failIo(role_, "cannot read its size", shownAs, GetLastError());
    return static_cast<std::uint64_t>(size.QuadPart);
}

void SystemFile::read(std::uint64_t offset, std::span<std::uint8_t> out, const std::filesystem::path& shownAs) const {
    std::size_t done = 0;
    while (done < out.size()) {
        OVERLAPPED o = at(offset + done);
        DWORD n = 0;
        if (!ReadFile(native_, out.data() + done, chunk(out.size() - done), &n, &o) &&
            GetLastError() != ERROR_HANDLE_EOF)
            failIo(role_, "cannot read", shownAs, GetLastError());
        if (n == 0)
            failOnFile(ErrorKind::Io, role_, shownAs, "cannot read: it ended at byte " + std::to_string(offset + done));
        done += n;
    }
}

void SystemFile::readInto(std::uint64_t offset, std::span<const std::span<std::uint8_t>> parts,
                          const std::filesystem::path& shownAs) const {
    // Windows scatters reads only into unbuffered files: a read per part.
    for (const auto& part : parts) {
        read(offset, part, shownAs);
        offset += part.size();
    }
}

void SystemFile::write(std::uint64_t offset, std::span<const std::uint8_t> bytes,
                       const std::filesystem::path& shownAs) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED o = at(offset + done);
        DWORD n = 0;
        if (!WriteFile(native_, bytes.data() + done, chunk(bytes.size() - done), &n, &o) || n == 0)
            failIo(role_, "cannot write", shownAs, GetLastError());
        done += n;
    }
}

void SystemFile::writeFrom(std::uint64_t offset, std::span<const std::span<const std::uint8_t>> parts,
                           const std::filesystem::path& shownAs) {
    // As for reads: Windows gathers writes only from unbuffered files.
    for (const auto& part : parts) {
        write(offset, part, shownAs);
        offset += part.size();
    }
}

void SystemFile::flush(const std::filesystem::path& shownAs) {
    if (!FlushFileBuffers(native_))
        failIo(role_, "cannot flush", shownAs, GetLastError());
}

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

void SystemFile::rename(const std::filesystem::path& from, const std::filesystem::path& to,
                        const std::filesystem::path& shownAs) {
    if (!MoveFileExW(systemForm(from).c_str(), systemForm(to).c_str(), MOVEFILE_WRITE_THROUGH))
        failIo(FileRole::Journal, "cannot rename it to '" + utf8Text(shownForm(to)) + "'", shownAs, GetLastError());
}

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

void SystemFile::truncate(std::uint64_t size, const std::filesystem::path& shownAs) {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(native_, FileEndOfFileInfo, &end, sizeof end))
        failIo(role_, "cannot cut", shownAs, GetLastError());
}

}  // namespace jet::os

#endif  // _WIN32
