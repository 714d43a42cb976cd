/*
 * Converts paths between the form the system is asked with and the form messages show; outside
 * Windows both directions return the path unchanged. On Windows systemForm() makes the path full
 * and extendedForm() prefixes it, longSystemForm() starts from that result, and shownForm() strips
 * the prefix again. A path already prefixed passes through, so applying systemForm() twice gives
 * the same as once.
 */
#include "jet/os/long_path.h"

#ifdef _WIN32

#include <string_view>

#include "jet/os/windows_api.h"

namespace jet::os {

namespace {

constexpr std::wstring_view kExtended = L"\\\\?\\";
constexpr std::wstring_view kExtendedShare = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevice = L"\\\\.\\";

bool startsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// What a call that fills a buffer of wide characters gives, grown until it fits;
// empty when the call fails. `fill` returns what the system returned.
template <typename Fill>
std::wstring filled(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return {};
        // On success the count leaves out the null, so it is below the size: a path of 300
        // characters first gives 301, then 300 in the grown buffer.
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(n);  // n counts the terminating null when the buffer was too short
    }
}

}  // namespace

std::wstring extendedForm(const std::wstring& fullPath) {
    if (startsWith(fullPath, kExtended) || startsWith(fullPath, kDevice))
        return fullPath;
    // Tested after the prefixes above, which begin with two backslashes as well and would be taken
    // for shares.
    if (startsWith(fullPath, L"\\\\"))
        return std::wstring(kExtendedShare) + fullPath.substr(2);
    return std::wstring(kExtended) + fullPath;
}

std::filesystem::path systemForm(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    // An empty path stays empty; extendedForm() would make a bare prefix of it.
    if (given.empty() || startsWith(given, kExtended) || startsWith(given, kDevice))
        return path;
    const std::wstring full =
        filled([&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(given.c_str(), size, buffer, nullptr); });
    return extendedForm(full.empty() ? given : full);
}

std::filesystem::path longSystemForm(const std::filesystem::path& path) {
    const std::filesystem::path extended = systemForm(path);
    const std::wstring longer = filled([&](wchar_t* buffer, DWORD size) {
        return GetLongPathNameW(extended.c_str(), buffer, size);
    });
    return longer.empty() ? extended : std::filesystem::path(longer);
}

std::filesystem::path shownForm(const std::filesystem::path& path) {
    const std::wstring& text = path.native();
    // The longer prefix first: it begins with kExtended, and stripping only that would leave
    // `UNC\server\share`.
    if (startsWith(text, kExtendedShare))
        return L"\\\\" + text.substr(kExtendedShare.size());
    if (startsWith(text, kExtended))
        return text.substr(kExtended.size());
    return path;
}

}  // namespace jet::os

#else

namespace jet::os {

std::filesystem::path systemForm(const std::filesystem::path& path) { return path; }

std::filesystem::path shownForm(const std::filesystem::path& path) { return path; }

}  // namespace jet::os

#endif
