#include "jet/os/drive_path.h"

#ifdef _WIN32

namespace jet::os {

std::filesystem::path pathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::filesystem::path resolveDrivePath(const std::string& path) { return pathFromUtf8(path); }

}  // namespace jet::os

#else

#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace jet::os {

namespace {

namespace fs = std::filesystem;

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isDrivePath(const std::string& path) {
    return path.size() >= 3 && isAsciiLetter(path[0]) && path[1] == ':' && path[2] == '\\';
}

std::optional<fs::path> winePrefix() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix)
        return fs::path(prefix);
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".wine";
    return std::nullopt;
}

// The names after `X:\`, with `.` dropped and `..` going up one name (never
// above the drive's root), as Windows normalises a full path.
std::vector<std::string> pathNames(std::string_view rest) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = rest.size();
        const std::string_view name = rest.substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.emplace_back(name);
        }
        start = end + 1;
    }
    return names;
}

// Code points of a UTF-8 name with letter case folded: ASCII and the Latin-1
// letters, which covers the names of the product's Windows code page. Bytes
// that are not valid UTF-8 stand for themselves, shifted out of the way.
std::u32string foldedName(std::string_view name) {
    std::u32string out;
    std::size_t i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        char32_t cp = lead;
        std::size_t length = 1;
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < name.size() &&
            (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
            cp = (char32_t{lead} & 0x1F) << 6 | (static_cast<unsigned char>(name[i + 1]) & 0x3F);
            length = 2;
        } else if (lead >= 0x80) {
            // Wider sequences are compared code unit by code unit: their
            // letters are outside the folded range anyway.
            cp = 0x110000 + char32_t{lead};
        }
        if (cp >= 'A' && cp <= 'Z')
            cp += 'a' - 'A';
        else if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
            cp += 0x20;
        out += cp;
        i += length;
    }
    return out;
}

// The entry of `folder` that Wine would open for `name`: the exact name when
// it exists, else the first (in byte order) that differs only in letter case.
std::optional<std::string> findInFolder(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder / name, ec)))
        return name;
    const std::u32string wanted = foldedName(name);
    std::optional<std::string> found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string candidate = it->path().filename().string();
        if (foldedName(candidate) == wanted && (!found || candidate < *found))
            found = std::move(candidate);
    }
    return found;
}

}  // namespace

std::filesystem::path pathFromUtf8(const std::string& text) { return fs::path(text); }

std::string utf8Text(const std::filesystem::path& path) { return path.string(); }

std::filesystem::path resolveDrivePath(const std::string& path) {
    if (!isDrivePath(path))
        return fs::path(path);
    const std::optional<fs::path> prefix = winePrefix();
    if (!prefix)
        return fs::path(path);

    fs::path resolved = *prefix / "dosdevices" / std::string{asciiLower(path[0]), ':'};
    bool lookingUp = true;  // until a name is missing: below it nothing exists to match
    for (const std::string& name : pathNames(std::string_view(path).substr(3))) {
        std::optional<std::string> entry = lookingUp ? findInFolder(resolved, name) : std::nullopt;
        lookingUp = entry.has_value();
        resolved /= entry.value_or(name);
    }
    return resolved;
}

}  // namespace jet::os

#endif
