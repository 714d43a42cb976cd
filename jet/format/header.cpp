#include "jet/format/header.h"

#include <array>
#include <cstring>
#include <span>

#include "jet/error.h"
#include "jet/pager/rc4.h"

namespace jet {

namespace {

constexpr std::size_t kMaskStart = 0x18;
constexpr std::size_t kMaskLength = 128;
constexpr std::array<std::uint8_t, 4> kMaskKey{0xC7, 0xDA, 0x39, 0x6B};

[[noreturn]] void unrecognized(const std::string& path) {
    throw Error(ErrorKind::Unsupported, "Unrecognized database format '" + path + "'.");
}

}  // namespace

void unmaskHeader(PageBytes& page0) {
    rc4Apply(kMaskKey, std::span(page0).subspan(kMaskStart, kMaskLength));
}

Header readHeader(const PageBytes& raw, std::uint64_t fileSize, const std::string& path) {
    // Identify the file before looking at anything masked: a page of zeros
    // unmasks to a nonzero key and would pass for an encoded database.
    if (fileSize == 0)
        throw Error(ErrorKind::Unsupported, "Unrecognized database format '" + path + "': the file is empty.");
    if (raw[0] != 0x00 || std::memcmp(raw.data() + 4, "Standard Jet DB", 15) != 0 || raw[0x14] != 0x01)
        unrecognized(path);
    if (fileSize % kPageSize != 0)
        throw Error(ErrorKind::Damaged, "The database '" + path + "' is damaged: its length (" +
                                            std::to_string(fileSize) + " bytes) is not a whole number of pages.");
    if (fileSize < 3 * kPageSize)
        throw Error(ErrorKind::Damaged, "The database '" + path + "' is damaged: it ends before the catalog (" +
                                            std::to_string(fileSize / kPageSize) + " pages).");

    PageBytes page0 = raw;
    unmaskHeader(page0);
    Header h;
    h.codePage = le16(page0.data() + 0x3C);
    h.encodingKey = le32(page0.data() + 0x3E);
    h.sortOrder = le16(page0.data() + 0x6E);
    h.sortVersion = page0[0x71];
    std::memcpy(&h.created, page0.data() + 0x72, sizeof h.created);

    // The password carries a second mask: the creation date's whole days.
    double whole = h.created;
    std::uint32_t dateMask = 0;
    if (whole >= 0 && whole < 4294967296.0)
        dateMask = static_cast<std::uint32_t>(whole);
    for (std::size_t i = 0; i < 20; ++i) {
        std::size_t b = 2 * i;  // byte within the password field
        auto lo = static_cast<std::uint8_t>(page0[0x42 + b] ^ ((dateMask >> (8 * (b % 4))) & 0xFF));
        auto hi = static_cast<std::uint8_t>(page0[0x43 + b] ^ ((dateMask >> (8 * ((b + 1) % 4))) & 0xFF));
        auto unit = static_cast<char16_t>(lo | (hi << 8));
        if (unit == 0)
            break;
        h.password.push_back(unit);
    }
    return h;
}

}  // namespace jet
