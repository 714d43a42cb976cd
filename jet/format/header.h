// Page 0: recognising a Jet 4 file and decoding its masked header region.
#pragma once

#include <cstdint>
#include <string>

#include "jet/pager/page.h"

namespace jet {

struct Header {
    std::uint32_t encodingKey = 0;  // 0 = pages stored plain
    std::uint16_t codePage = 0;
    std::uint16_t sortOrder = 0;    // LCID, 1033 = General
    std::uint8_t sortVersion = 0;   // 0 = General (legacy)
    double created = 0;             // DATETIME days
    std::u16string password;        // empty when none
};

// Refuses (Unsupported) anything but Jet 4 with "Unrecognized database format
// '<path>': " and what the file is instead (another version of the format, too
// short, not a database), and a Jet 4 file whose length is not whole pages or
// that ends before the catalog (Damaged).
Header readHeader(const PageBytes& page0, std::uint64_t fileSize, const std::string& path);

// The masked region of the header is XORed with this RC4 key stream.
void unmaskHeader(PageBytes& page0);

}  // namespace jet
