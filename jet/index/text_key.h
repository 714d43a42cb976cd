// Text keys in the General (legacy) sort order: the bytes an index entry holds
// for a text or memo value, and the equality that follows from them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jet/base/bytes_key.h"
#include "jet/format/schema.h"
#include "jet/format/value.h"

namespace jet::index {

// True when keys of this column's sort order can be built exactly
// (sort 1033, version 0: "General (legacy)").
bool isGeneralLegacy(const ColumnDef& column);

// The value bytes of a text key part (without the flag byte), ascending
// form, ending in 00. Throws Error(Unsupported) naming the unit (U+XXXX),
// the column and the table when a unit's code has not been verified.
Bytes textSortBytes(std::u16string_view text, const ColumnDef& column, std::string_view table);

// Jet's `=` on text: equal exactly when the General (legacy) keys are equal,
// so letter case, trailing blanks and ignorable characters do not count while
// accents and hyphens do (a seek and a scan find the same rows). The whole
// value counts (no 255-unit cut). Units without a verified sort code compare
// as themselves, so the answer never rests on a guess.
bool textEquals(std::u16string_view a, std::u16string_view b, const ColumnDef& column);

// textEquals against one fixed text, for scans that test it on every row:
// most stored values differ from it within their first units, which
// differsFromStored settles from the row's bytes without decoding them.
class TextMatcher {
public:
    explicit TextMatcher(std::u16string text = {});
    const std::u16string& text() const { return text_; }

    // True only when the stored Text bytes (either form) cannot equal the
    // text; false when they may, or cannot be read: textEquals decides those.
    // Inline: a scan asks it for every value it tests, mostly one answered before.
    bool differsFromStored(std::span<const std::uint8_t> stored) const {
        const std::size_t n = stored.size();
        if (settles_ && n > 0 && n <= kRememberedBytes && !answers_.empty()) {
            const BytesKey key(stored);
            const Answer& answer = answers_[static_cast<std::size_t>(key.hash() >> (64 - kAnswerBits))];
            if (answer.key == key && sameBytes(key, std::span(answer.bytes).first(n), stored)) return answer.differs;
        }
        return answerFor(stored);
    }
    // As differsFromStored, for bytes already known to be readable text (a
    // recordset checks every Text column of a row on arrival): a value whose
    // first unit already sorts apart from the text's is settled by one look.
    bool differsFromReadable(std::span<const std::uint8_t> stored) const {
        if (stored.size() > 2 && stored[0] == 0xFF && stored[1] == 0xFE && firstUnitDiffers_[stored[2]]) return true;
        return differsFromStored(stored);
    }
    // True when the bytes are the text exactly as stored, compressed or not:
    // they then decode to the text itself, which equals it.
    bool isStoredForm(std::span<const std::uint8_t> stored) const;

private:
    void storeForms();
    // differsFromStored where no answer is remembered: found and remembered.
    bool answerFor(std::span<const std::uint8_t> stored) const;
    bool differsFromBytes(std::span<const std::uint8_t> stored) const;
    template <typename Units>
    bool differsFromUnits(Units units) const;

    // Answers already given, by the stored bytes they were given for: a scan
    // meets the same few codes in row after row, and an answer rests on the
    // bytes alone. Kept by a const matcher, so one matcher serves one thread.
    static constexpr std::size_t kRememberedBytes = 30;
    // Room for the few dozen codes a column holds, few of them in one slot.
    static constexpr std::size_t kAnswerBits = 8;
    static constexpr std::size_t kAnswers = std::size_t{1} << kAnswerBits;
    struct Answer {
        BytesKey key;  // size 0: nothing remembered here
        bool differs = false;
        std::array<std::uint8_t, kRememberedBytes> bytes;  // what the key does not hold
    };
    mutable std::vector<Answer> answers_;  // kAnswers of them once the first is given

    std::u16string text_;
    Bytes inline_;         // the inline sort bytes of the text without trailing blanks
    bool settles_ = true;  // false when the text has a unit without a code
    // The text stored uncompressed, and compressed where every unit fits one
    // byte other than 00 (empty otherwise).
    Bytes twoByteForm_, oneByteForm_;
    // By a compressed value's first byte (a one-byte unit; 00 switches and is
    // never set): whether that unit's first inline byte already differs from
    // the text's, which differsFromStored would answer at its first step.
    std::array<bool, 256> firstUnitDiffers_{};
};

}  // namespace jet::index
