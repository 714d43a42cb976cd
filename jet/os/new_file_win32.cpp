// Windows: a new database file made with CREATE_NEW, written through and
// removed again when the write fails.
#ifdef _WIN32

#include "jet/os/new_file.h"

#include <algorithm>
#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "jet/error.h"
#include "jet/os/drive_path.h"
#include "jet/os/system_message_win32.h"

namespace jet::os {

namespace {

[[noreturn]] void failCreate(const std::filesystem::path& path, DWORD err) {
    throw Error(ErrorKind::Io, "Cannot create the database '" + utf8Text(path) + "': " + systemMessage(err) + ".");
}

}  // namespace

void createNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    // CREATE_NEW tests and creates in one step, so no other program can slip in between. Share
    // mode 0 keeps others out until the handle closes.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD err = GetLastError();
        // Nothing is deleted on this path, since the file was there before.
        if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS)
            throw Error(ErrorKind::Usage, "Cannot create the database '" + utf8Text(path) + "': the file exists.");
        failCreate(path, err);
    }
    std::size_t done = 0;
    DWORD err = 0;
    while (done < bytes.size()) {
        // At most 1 GiB a call, as the count has 32 bits: 3 GiB take at least three. Without an
        // OVERLAPPED, each write continues where the last ended.
        DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD n = 0;
        if (!WriteFile(h, bytes.data() + done, want, &n, nullptr) || n == 0) {
            err = GetLastError();
            break;
        }
        done += n;
    }
    // Skipped after a failed write, so err keeps the first cause.
    if (err == 0 && !FlushFileBuffers(h))
        err = GetLastError();
    // Must come before DeleteFileW, which the open, unshared handle would refuse.
    CloseHandle(h);
    if (err != 0) {
        DeleteFileW(path.c_str());
        failCreate(path, err);
    }
}

}  // namespace jet::os

#endif  // _WIN32
