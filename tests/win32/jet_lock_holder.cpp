// Opens a database the way the shipping product's engine does, for the lock
// tests under Wine:
//   jet_lock_holder user-lock FILE READY   opens FILE shared and holds the
//                                          first user lock (the bytes from
//                                          0x10000001, beyond the file's end)
//   jet_lock_holder exclusive FILE READY   opens FILE without sharing
//   jet_lock_holder try-user-lock FILE     prints "locked" (exit 0) when it
//                                          could take that lock, else
//                                          "refused" (exit 1)
// The two holders create READY once they hold the file, then wait to be
// killed.
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

constexpr DWORD kUserLockOffset = 0x10000001;
constexpr DWORD kUserLockLength = 0xFF;

HANDLE Open(const wchar_t* path, DWORD share) {
    return CreateFileW(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

int Fail(const char* what) {
    std::fprintf(stderr, "jet_lock_holder: %s failed (error %lu)\n", what, GetLastError());
    return 2;
}

int HoldUntilKilled(const wchar_t* ready) {
    const HANDLE marker = CreateFileW(ready, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (marker == INVALID_HANDLE_VALUE)
        return Fail("creating the ready file");
    CloseHandle(marker);
    Sleep(INFINITE);
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring mode = argc > 2 ? argv[1] : L"";
    if (mode == L"user-lock" && argc == 4) {
        const HANDLE file = Open(argv[2], FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (file == INVALID_HANDLE_VALUE)
            return Fail("opening the file shared");
        if (!LockFile(file, kUserLockOffset, 0, kUserLockLength, 0))
            return Fail("taking the user lock");
        return HoldUntilKilled(argv[3]);
    }
    if (mode == L"exclusive" && argc == 4) {
        if (Open(argv[2], 0) == INVALID_HANDLE_VALUE)
            return Fail("opening the file without sharing");
        return HoldUntilKilled(argv[3]);
    }
    if (mode == L"try-user-lock" && argc == 3) {
        const HANDLE file = Open(argv[2], FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (file == INVALID_HANDLE_VALUE) {
            std::printf("refused\n");  // not even opened
            return 1;
        }
        const bool locked = LockFile(file, kUserLockOffset, 0, kUserLockLength, 0) != FALSE;
        std::printf(locked ? "locked\n" : "refused\n");
        return locked ? 0 : 1;
    }
    std::fprintf(stderr, "usage: jet_lock_holder user-lock|exclusive FILE READY | try-user-lock FILE\n");
    return 2;
}
