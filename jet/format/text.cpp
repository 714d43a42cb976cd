/*
 * Converts between stored column text, UTF-16 and UTF-8, and compares names without regard to
 * case. Stored text is either plain two-byte units or, after the mark FF FE, a compressed form in
 * which a zero byte switches between one-byte and two-byte units. Malformed stored text is refused
 * with false, while malformed UTF-8 or UTF-16 is replaced by U+FFFD and conversion goes on. Name
 * comparison rests on foldCase, either directly for ASCII or through nameKey.
 */
#include "jet/format/text.h"

#include <algorithm>
#include <cstring>

namespace jet {

StoredTextUnits::StoredTextUnits(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
    // The mark is not text, so reading starts after it, in one-byte mode. Without the mark the
    // bytes count as two-byte text from the first byte.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        compressed_ = oneByte_ = true;
        at_ = 2;
    }
}

bool StoredTextUnits::wellFormed() const {
    if (!compressed_)
        return bytes_.size() % 2 == 0;
    if (isOneByteText(bytes_))
        return true;
    bool oneByte = true;
    for (std::size_t i = 2; i < bytes_.size();) {
        // Zero is tested before the mode, so it switches in either mode when it stands where a
        // unit would start. The second byte of a pair is never tested. After FF FE, the bytes 41
        // 00 42 43 44 give one single unit, a switch and one pair, then fail on the lone 44.
        if (bytes_[i] == 0x00) {
            oneByte = !oneByte;
            ++i;
        } else if (oneByte) {
            ++i;
        } else if (i + 1 < bytes_.size()) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

bool decodeText(std::span<const std::uint8_t> bytes, std::u16string& out) {
    // Keeps the string's capacity for reuse. After a false result `out` may hold the units decoded
    // before the break.
    out.clear();
    // Two-byte text has no switches, and most compressed text never leaves
    // its one-byte units: both are widened at once.
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE) {
        if (bytes.size() % 2 != 0)
            return false;
        out.resize(bytes.size() / 2);
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return true;
    }
    if (isOneByteText(bytes)) {
        out.assign(bytes.begin() + 2, bytes.end());
        return true;
    }
    // A unit takes at least one byte, so the byte count is enough room for the whole text.
    out.reserve(bytes.size());
    StoredTextUnits units(bytes);
    for (char16_t unit = 0;;) {
        switch (units.next(unit)) {
        case StoredTextUnits::Step::Unit: out.push_back(unit); break;
        case StoredTextUnits::Step::End: return true;
        case StoredTextUnits::Step::Broken: return false;
        }
    }
}

namespace {

// Expects a code point that is not a surrogate; toUtf8 replaces lone ones first. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Simple upper-casing of the letters names use: ASCII, Latin-1, Latin
// Extended-A pairs, Greek and Cyrillic.
char16_t foldCase(char16_t c) {
    if (c >= u'a' && c <= u'z')
        return static_cast<char16_t>(c - 0x20);
    if (c < 0x80)
        return c;
    // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    // Most pairs here have the capital on the even code, as 0x101 to 0x100. In two stretches it is
    // on the odd one, as 0x13A to 0x139. The four excluded letters have no partner next to them.
    if (c >= 0x100 && c <= 0x17F && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool oddLower = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddLower ? (c % 2 == 0) : (c % 2 == 1))
            return static_cast<char16_t>(c - 1);
        return c;
    }
    // 0x3C2, the final sigma, is left alone because no capital lies 0x20 below it.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2)
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x430 && c <= 0x44F)
        return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return static_cast<char16_t>(c - 0x50);
    return c;
}

}  // namespace

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        if (isHigh(u) && i + 1 < text.size() && isLow(text[i + 1])) {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600.
            char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            appendUtf8(out, c);
            ++i;
        } else if (isHigh(u) || isLow(u)) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::u16string toUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    // The lead byte sets the sequence length `n` and its first bits. A byte that cannot lead a
    // sequence keeps the defaults: one byte consumed, one U+FFFD written.
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t c = 0xFFFD;
        std::size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b >> 5) == 0x6) {
            n = 2;
            c = b & 0x1F;
        } else if ((b >> 4) == 0xE) {
            n = 3;
            c = b & 0x0F;
        } else if ((b >> 3) == 0x1E) {
            n = 4;
            c = b & 0x07;
        }
        if (n > 1) {
            if (i + n > s.size()) {
                c = 0xFFFD;
                n = 1;
            } else {
                for (std::size_t k = 1; k < n; ++k) {
                    auto cont = static_cast<unsigned char>(s[i + k]);
                    if ((cont >> 6) != 0x2) {
                        c = 0xFFFD;
                        // Only the bytes before the bad one are consumed, so the bad one is read
                        // again as a new start. E2 82 41 yields U+FFFD and then "A".
                        n = k;
                        break;
                    }
                    c = (c << 6) | (cont & 0x3F);
                }
            }
        }
        i += n;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(c > 0xFFFF ? u'\uFFFD' : static_cast<char16_t>(c));
        }
    }
    return out;
}

bool sameName(std::string_view a, std::string_view b) {
    // Names are nearly always ASCII, and fields are looked up by name for
    // every row: compare those without converting.
    auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (ascii(a) && ascii(b)) {
        auto unit = [](char c) { return foldCase(static_cast<char16_t>(static_cast<unsigned char>(c))); };
        // The sizes are compared first because std::equal reads as many characters from `b` as `a`
        // has. ASCII folds the same way in nameKey, so both paths agree.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return unit(x) == unit(y); });
    }
    return nameKey(a) == nameKey(b);
}

std::u16string nameKey(std::string_view name) {
    std::u16string key = toUtf16(name);
    // Folding works unit by unit and leaves surrogates unchanged, so the key is as long as the
    // UTF-16 name.
    std::transform(key.begin(), key.end(), key.begin(), foldCase);
    return key;
}

}  // namespace jet
