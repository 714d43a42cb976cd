// Page 0: what names the file as Jet 4, and the masked region that holds the
// database's code page, encoding key, password, sort order and creation date.
// docs/format.md, "Recognising the format; the header page (page 0)"
#pragma once

#include <cstddef>
#include <cstdint>

namespace jet::layout::database_header {

inline constexpr std::size_t kEngineName = 0x04;  // 15 ASCII bytes
inline constexpr std::size_t kEngineNameLength = 15;
inline constexpr std::size_t kVersion = 0x14;
inline constexpr std::uint8_t kJet3 = 0x00;
inline constexpr std::uint8_t kJet4 = 0x01;  // later values are the ACE formats

// Bytes kMaskStart.. are XORed with an RC4 key stream of kMaskKey.
inline constexpr std::size_t kMaskStart = 0x18;
inline constexpr std::size_t kMaskLength = 128;
inline constexpr std::uint8_t kMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};

// Inside the masked region, offsets in the page.
inline constexpr std::size_t kCodePage = 0x3C;     // u16
inline constexpr std::size_t kEncodingKey = 0x3E;  // u32, 0 = pages stored plain
inline constexpr std::size_t kPassword = 0x42;     // UCS-2, XORed again with the creation date's whole days
inline constexpr std::size_t kPasswordUnits = 20;
inline constexpr std::size_t kSortOrder = 0x6E;    // u16 LCID
inline constexpr std::size_t kSortVersion = 0x71;
inline constexpr std::size_t kCreated = 0x72;      // DATETIME double

// Unmasked, after the region: constant bytes of unknown meaning every Jet 4 file carries.
inline constexpr std::size_t kVersionStamp = 0x98;  // 8 bytes
inline constexpr std::size_t kTail = 0xE00;          // 4 bytes, then the pair 00 01 to the page's end
inline constexpr std::size_t kTailPairs = 0xE04;

}  // namespace jet::layout::database_header
