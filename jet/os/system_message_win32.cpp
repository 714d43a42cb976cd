/*
 * Asks Windows for the wide text of an error code, converts it to UTF-8 and trims its end.
 */
#ifdef _WIN32

#include "jet/os/system_message_win32.h"

#include "jet/os/windows_api.h"

namespace jet::os {

std::string systemMessage(unsigned long err) {
    wchar_t wide[512] = {};
    // Placeholders such as %1 stay as they are, since no arguments are given to fill them.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0,
                                        wide, sizeof wide / sizeof wide[0], nullptr);
    std::string text;
    if (length > 0) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
    }
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    // A code without a text still says something: 12345 would give "system error 12345".
    if (text.empty())
        text = "system error " + std::to_string(err);
    return text;
}

}  // namespace jet::os

#endif  // _WIN32
