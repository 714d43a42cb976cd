#include "jet/format/header.h"

#include <array>
#include <cstring>
#include <span>

#include "jet/base/error.h"
#include "jet/layout/database_header.h"
#include "jet/pager/rc4.h"

namespace jet {

namespace {

using namespace layout::database_header;

enum class Found { Jet4, Jet3, Ace, Other };

// What page 0 says the file is; bytes past the file's end read as zeros.
Found identify(const PageBytes& raw, std::uint64_t fileSize) {
    if (fileSize <= kVersion || raw[layout::page::kType] != layout::page::kHeaderPage)
        return Found::Other;
    const auto named = [&](const char* engine) {
        return std::memcmp(raw.data() + kEngineName, engine, kEngineNameLength) == 0;
    };
    if (named("Standard ACE DB"))
        return Found::Ace;
    if (!named("Standard Jet DB"))
        return Found::Other;
    const std::uint8_t version = raw[kVersion];
    if (version == kJet3)
        return Found::Jet3;
    return version == kJet4 ? Found::Jet4 : Found::Ace;  // later versions are the ACE formats
}

// The file is named in the message, as it is not known to be a database.
[[noreturn]] void refuse(const std::string& path, const std::string& found) {
    throw Error(ErrorKind::Unsupported, "unrecognized database format " + inQuotes(path) + ": " + found +
                                            ". This utility reads databases in the Access 2000–2003 format (.mdb)");
}

}  // namespace

void unmaskHeader(PageBytes& page0) {
    rc4Apply(std::span(kMaskKey), std::span(page0).subspan(kMaskStart, kMaskLength));
}

Header readHeader(const PageBytes& raw, std::uint64_t fileSize, const std::string& path) {
    // Identify the file before looking at anything masked: a page of zeros
    // unmasks to a nonzero key and would pass for an encoded database.
    switch (identify(raw, fileSize)) {
    case Found::Jet4: break;
    case Found::Jet3: refuse(path, "it is an Access 97 (Jet 3) database");
    case Found::Ace: refuse(path, "it is an Access 2007 or later database (.accdb)");
    case Found::Other:
        if (fileSize == 0)
            refuse(path, "the file is empty");
        if (fileSize < kPageSize)
            refuse(path, "it is too short to be a database (" + std::to_string(fileSize) + " bytes)");
        refuse(path, "it is not an Access database");
    }
    if (fileSize % kPageSize != 0)
        ErrorContext{}.withFile(path).damaged("its length (" + std::to_string(fileSize) +
                                              " bytes) is not a whole number of pages");
    if (fileSize < 3 * kPageSize)
        ErrorContext{}.withFile(path).damaged("it ends before the catalog (" + std::to_string(fileSize / kPageSize) +
                                              " pages)");

    PageBytes page0 = raw;
    unmaskHeader(page0);
    Header h;
    h.codePage = le16(page0.data() + kCodePage);
    h.encodingKey = le32(page0.data() + kEncodingKey);
    h.sortOrder = le16(page0.data() + kSortOrder);
    h.sortVersion = page0[kSortVersion];
    std::memcpy(&h.created, page0.data() + kCreated, sizeof h.created);

    // The password carries a second mask: the creation date's whole days.
    double whole = h.created;
    std::uint32_t dateMask = 0;
    if (whole >= 0 && whole < 4294967296.0)
        dateMask = static_cast<std::uint32_t>(whole);
    for (std::size_t i = 0; i < kPasswordUnits; ++i) {
        std::size_t b = 2 * i;  // byte within the password field
        auto lo = static_cast<std::uint8_t>(page0[kPassword + b] ^ ((dateMask >> (8 * (b % 4))) & 0xFF));
        auto hi = static_cast<std::uint8_t>(page0[kPassword + b + 1] ^ ((dateMask >> (8 * ((b + 1) % 4))) & 0xFF));
        auto unit = static_cast<char16_t>(lo | (hi << 8));
        if (unit == 0)
            break;
        h.password.push_back(unit);
    }
    return h;
}

}  // namespace jet
