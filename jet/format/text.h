// Text as Jet stores it (UCS-2, or "unicode compression"), and names in UTF-8.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace jet {

// The units of a stored text or memo value, one at a time, in either form:
// two bytes per unit, or "compressed" (FF FE, then one byte per unit until a
// 00 switches to two-byte units, and the next 00 where a unit would start
// switches back).
class StoredTextUnits {
public:
    explicit StoredTextUnits(std::span<const std::uint8_t> bytes);
    // Broken: the bytes cannot be text (a two-byte unit cut short).
    enum class Step { Unit, End, Broken };
    // Inline: scans call this for every unit they compare.
    Step next(char16_t& unit) {
        while (compressed_ && at_ < bytes_.size() && bytes_[at_] == 0x00) {
            oneByte_ = !oneByte_;
            ++at_;
        }
        if (at_ == bytes_.size())
            return Step::End;
        if (oneByte_) {
            unit = bytes_[at_++];
            return Step::Unit;
        }
        if (at_ + 1 >= bytes_.size())
            return Step::Broken;
        unit = static_cast<char16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
        at_ += 2;
        return Step::Unit;
    }
    // Whether every unit can be read, without reading them.
    bool wellFormed() const;

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool compressed_ = false;
    bool oneByte_ = false;  // compressed and in a one-byte segment
};

// Compressed text that never leaves its one-byte units (FF FE, then no 00),
// as nearly all short Latin text is stored: each byte after the mark is a unit.
// Inline: scans test it on every text they compare.
inline bool isOneByteText(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE &&
           !std::memchr(bytes.data() + 2, 0, bytes.size() - 2);
}

// Decodes a text or memo value in either stored form into `out`, reusing its
// storage. Returns false when the bytes cannot be text.
bool decodeText(std::span<const std::uint8_t> bytes, std::u16string& out);

// Lone surrogates become U+FFFD: never fails.
std::string toUtf8(std::u16string_view text);
std::u16string toUtf16(std::string_view utf8);

// Equal without regard to letter case, as Jet compares object names.
bool sameName(std::string_view a, std::string_view b);
// What sameName compares: names it calls the same have equal keys, so that
// many names are told apart through a set rather than pair by pair.
std::u16string nameKey(std::string_view name);

}  // namespace jet
