// The file layer's path forms on Windows, run under Wine by
// scripts/windows-smoke.sh: every path reaches the system absolute,
// normalised and in its `\\?\` form, so that a path longer than 260
// characters opens, and messages show it without that prefix. Then a file
// under such a path made, opened for writing, named by its final path,
// renamed and removed through the file layer. Prints each failing case;
// exit 0 when all pass.
#include <windows.h>

#include <cstdio>
#include <string>

#include "jet/base/error.h"
#include "jet/os/long_path.h"
#include "jet/os/system_file.h"

namespace {

int failures = 0;

void expect(bool ok, const char* what, const std::wstring& got, const std::wstring& wanted) {
    if (ok)
        return;
    ++failures;
    std::fwprintf(stderr, L"path_forms: FAIL: %hs\n  got    %ls\n  wanted %ls\n", what, got.c_str(), wanted.c_str());
}

std::wstring currentFolder() {
    wchar_t buffer[MAX_PATH];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    std::wstring folder(buffer, n);
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

}  // namespace

int main() {
    SetCurrentDirectoryW(L"C:\\windows");
    const std::wstring here = currentFolder();  // C:\windows\ as the system spells it
    const std::wstring longName(120, L'n');
    const std::wstring longPath = L"C:\\" + longName + L"\\" + longName + L"\\" + longName + L"\\Parcelon.mdb";
    struct Case {
        const char* name;
        std::wstring given, system, shown;
    };
    const Case cases[] = {
        {"relative", L"db\\Parcelon.mdb", L"\\\\?\\" + here + L"db\\Parcelon.mdb", here + L"db\\Parcelon.mdb"},
        {"'..' and '.'", L"C:\\a\\b\\..\\.\\c.mdb", L"\\\\?\\C:\\a\\c.mdb", L"C:\\a\\c.mdb"},
        {"slashes", L"C:/Parcelon/Parcelon.mdb", L"\\\\?\\C:\\Parcelon\\Parcelon.mdb", L"C:\\Parcelon\\Parcelon.mdb"},
        {"drive", L"D:\\Parcelon.mdb", L"\\\\?\\D:\\Parcelon.mdb", L"D:\\Parcelon.mdb"},
        {"share", L"\\\\server\\share\\Parcelon.mdb", L"\\\\?\\UNC\\server\\share\\Parcelon.mdb",
         L"\\\\server\\share\\Parcelon.mdb"},
        {"share with '..'", L"\\\\server\\share\\x\\..\\Parcelon.mdb", L"\\\\?\\UNC\\server\\share\\Parcelon.mdb",
         L"\\\\server\\share\\Parcelon.mdb"},
        {"already long", L"\\\\?\\C:\\a\\..\\b.mdb", L"\\\\?\\C:\\a\\..\\b.mdb", L"C:\\a\\..\\b.mdb"},
        {"device", L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
        {"longer than 260 characters", longPath, L"\\\\?\\" + longPath, longPath},
    };
    for (const Case& c : cases) {
        const std::wstring system = jet::os::systemForm(c.given).native();
        expect(system == c.system, c.name, system, c.system);
        const std::wstring shown = jet::os::shownForm(system).native();
        expect(shown == c.shown, c.name, shown, c.shown);
    }
    expect(jet::os::extendedForm(L"C:\\x") == L"\\\\?\\C:\\x", "extendedForm of a drive path",
           jet::os::extendedForm(L"C:\\x"), L"\\\\?\\C:\\x");

    // A real file under a path longer than 260 characters, through the file layer.
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = temp;
    for (int i = 0; i < 3; ++i) {
        folder += longName + L"\\";
        CreateDirectoryW(jet::os::systemForm(folder).c_str(), nullptr);
    }
    const std::wstring file = folder + L"Parcelon.mdb";
    try {
        jet::os::SystemFile::remove(file);
        {
            jet::os::SystemFile made = jet::os::SystemFile::createNew(file);
            const std::uint8_t bytes[4] = {1, 2, 3, 4};
            made.write(0, bytes, file);
            made.flush(file);
        }
        {
            jet::os::SystemFile opened = jet::os::SystemFile::openExisting(file, file, true);
            expect(opened.size(file) == 4, "size of the long file", L"", L"4");
            const std::wstring final = opened.finalPath(file).native();
            expect(jet::os::shownForm(final).native() == jet::os::shownForm(jet::os::longSystemForm(file)).native(),
                   "final path of the long file", final, jet::os::longSystemForm(file).native());
            expect(final.rfind(L"\\\\?\\", 0) == 0, "final path in its long form", final, L"\\\\?\\...");
        }  // closed: Windows renames no file open without delete sharing
        const std::wstring renamed = folder + L"Parcelon.mdb-journal-set-aside";
        jet::os::SystemFile::rename(file, renamed, file);
        expect(jet::os::SystemFile::lookUp(renamed).has_value(), "renamed long file", renamed, renamed);
        expect(jet::os::SystemFile::remove(renamed), "removed long file", renamed, L"");
    } catch (const jet::Error& e) {
        ++failures;
        std::fprintf(stderr, "path_forms: FAIL: %s\n", e.what());
    }

    // Another spelling of one file, in letter case or as its 8.3 short name:
    // the final path names it as it is, where its journal lies.
    const std::wstring named = std::wstring(temp) + L"Parcelon database file.mdb";
    try {
        jet::os::SystemFile::remove(named);
        jet::os::SystemFile::createNew(named);
        const std::wstring asItIs = jet::os::shownForm(jet::os::SystemFile::openExisting(named, named, false).finalPath(named)).native();
        std::wstring upper = named;
        CharUpperW(upper.data());
        wchar_t shortName[MAX_PATH] = {};
        GetShortPathNameW(named.c_str(), shortName, MAX_PATH);
        for (const std::wstring& other : {upper, std::wstring(shortName)}) {
            const std::wstring final = jet::os::shownForm(jet::os::SystemFile::openExisting(other, other, false).finalPath(other)).native();
            expect(final == asItIs, "final path through another spelling", final, asItIs);
        }
        expect(asItIs.size() >= 28 && asItIs.substr(asItIs.size() - 26) == L"Parcelon database file.mdb",
               "final path in its long form and letter case", asItIs, named);
        jet::os::SystemFile::remove(named);
    } catch (const jet::Error& e) {
        ++failures;
        std::fprintf(stderr, "path_forms: FAIL: %s\n", e.what());
    }
    std::printf("path_forms: %d failure(s)\n", failures);
    return failures == 0 ? 0 : 1;
}
