/*
 * Reads a list of paths whole, picks its encoding by the leading bytes, brings it to UTF-8 and
 * splits it into lines. ReadPathList fetches the bytes from the file or standard input and
 * ParsePathList does the rest; a failure in either comes back in PathList::error, with no paths.
 */
#include "tools/cli/path_list.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "util/utf8_path.h"

namespace cli {

namespace {

// The caller passes neither surrogates nor values past U+10FFFF. The shift binds tighter than the
// |, so the top bits land in the lead byte: U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 after its byte-order mark; false at an odd length or a lone surrogate.
bool FromUtf16(const std::string& bytes, bool bigEndian, std::string& text) {
    // With an even size, unit(i) at an even i below the size has its second byte.
    if (bytes.size() % 2 != 0)
        return false;
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? char32_t(a) << 8 | b : char32_t(b) << 8 | a;
    };
    // Starts at 2, past the byte-order mark.
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 2 >= bytes.size())
                return false;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low >= 0xE000)
                return false;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i then
            // passes over the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        } else if (c >= 0xDC00 && c < 0xE000) {
            return false;
        }
        AppendUtf8(text, c);
    }
    return true;
}

}  // namespace

PathList ParsePathList(const std::string& bytes, const std::string& name) {
    PathList list;
    std::string text;
    // The mark alone decides; bytes without one are taken as UTF-8 as they stand.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        if (!FromUtf16(bytes, bytes[0] == '\xFE', text)) {
            list.error = "the list of paths '" + name + "' is not well-formed UTF-16: save it as UTF-8 or UTF-16";
            return list;
        }
    } else {
        text = bytes.starts_with("\xEF\xBB\xBF") ? bytes.substr(3) : bytes;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // getline removes only the LF. A last line without one still counts, and so does a line of
        // spaces.
        if (line.ends_with('\r'))
            line.pop_back();
        if (!line.empty())
            list.paths.push_back(line);
    }
    return list;
}

PathList ReadPathList(const std::string& name, std::istream& standardInput) {
    std::ifstream file;
    if (name != "-") {
        // Binary, because text mode on Windows would change bytes that may be halves of UTF-16
        // units.
        file.open(util::Utf8Path(name), std::ios::binary);
        if (!file)
            return {{}, "cannot read the list of paths '" + name + "': check that the file is there and readable"};
    }
    std::istream& in = name == "-" ? standardInput : file;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return {{}, "cannot read the list of paths '" + name + "'"};
    return ParsePathList(bytes, name);
}

}  // namespace cli
