#include "jet/index/text_key.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "jet/base/error.h"
#include "jet/format/text.h"
#include "jet/index/sort_codes.h"

namespace jet::index {
namespace {

constexpr std::size_t kMaxKeyUnits = 255;  // longer values are cut for the key

// What to do with a unit that has no verified code.
enum class Unknown { Refuse, CompareExactly };

// Builds the groups of a General (legacy) key: inline codes, extra (accent)
// codes, positional records and kana flags.
class TextKeyBuilder {
public:
    void add(const SortCode& c) {
        const std::size_t here = inlineCount_;
        if (c.inlineLength > 0) {
            inline_.insert(inline_.end(), c.inlineBytes.begin(), c.inlineBytes.begin() + c.inlineLength);
            ++inlineCount_;
        }
        if (c.extraLength > 0 || c.cls == SortClass::Modifier) addExtra(c, here);
        if (c.cls == SortClass::Positional) addPositional(c.code, here);
        if (c.cls == SortClass::Kana) {
            if (!kana_) kana_.emplace();
            kana_->push_back(c.kanaFlag);
        }
    }

    // A unit outside the table, for equality only: FF starts no inline code
    // of the table, so FF hi lo stands for this unit alone.
    void addUnknown(char16_t unit) {
        inline_.push_back(0xFF);
        inline_.push_back(static_cast<std::uint8_t>(unit >> 8));
        inline_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        ++inlineCount_;
    }

    Bytes finish() const {
        Bytes out = inline_;
        out.push_back(0x01);
        if (extra_) {
            std::size_t end = extra_->size();
            while (end > 0 && (*extra_)[end - 1] <= 0x02) --end;
            out.insert(out.end(), extra_->begin(), extra_->begin() + static_cast<std::ptrdiff_t>(end));
        }
        if (!positional_.empty() || kana_) {
            out.push_back(0x01);
            out.push_back(0x01);
            if (kana_) appendKana(out);
            if (!positional_.empty()) {
                out.push_back(0x01);
                out.insert(out.end(), positional_.begin(), positional_.end());
            }
        }
        out.push_back(0x00);
        return out;
    }

private:
    void addExtra(const SortCode& c, std::size_t here) {
        if (!extra_) extra_.emplace();
        if (extraUnits_ < here) {
            extra_->insert(extra_->end(), here - extraUnits_, 0x02);  // placeholders for plain units
            extraUnits_ = here;
        }
        if (c.cls == SortClass::Modifier) {
            if (!extra_->empty()) {
                extra_->back() = static_cast<std::uint8_t>(extra_->back() + c.code);
            } else {
                extra_->push_back(c.code);
                extraLead_ = 1;
            }
            return;
        }
        extra_->insert(extra_->end(), c.extraBytes.begin(), c.extraBytes.begin() + c.extraLength);
        ++extraUnits_;
    }

    void addPositional(std::uint8_t code, std::size_t here) {
        // Counted in inline characters, or in extra-byte slots once those exist.
        const std::size_t q = extra_ ? extra_->size() + (here - extraUnits_) - extraLead_ : here;
        const auto v = static_cast<std::uint16_t>(0x8000 | ((7 + 4 * q) & 0x7FFF));
        positional_.push_back(static_cast<std::uint8_t>(v >> 8));
        positional_.push_back(static_cast<std::uint8_t>(v & 0xFF));
        positional_.push_back(0x06);
        positional_.push_back(code);
    }

    void appendKana(Bytes& out) const {
        std::size_t end = kana_->size();
        while (end > 0 && (*kana_)[end - 1] == 3) --end;  // trailing 3s are implied
        for (std::size_t i = 0; i < end; i += 3) {
            std::uint8_t packed = 0x80;
            for (std::size_t j = 0; j < 3 && i + j < end; ++j)
                packed = static_cast<std::uint8_t>(packed | ((*kana_)[i + j] << (4 - 2 * j)));
            out.push_back(packed);
        }
        for (std::uint8_t b : {std::uint8_t{0xFF}, std::uint8_t{0x02}, std::uint8_t{0x80}, std::uint8_t{0xFF},
                               std::uint8_t{0x80}})
            out.push_back(b);
        if (!positional_.empty()) out.push_back(0xFF);
    }

    Bytes inline_;
    std::optional<Bytes> extra_;
    std::size_t extraUnits_ = 0;
    std::size_t extraLead_ = 0;
    Bytes positional_;
    std::optional<std::vector<std::uint8_t>> kana_;
    std::size_t inlineCount_ = 0;
};

std::u16string_view withoutTrailingSpaces(std::u16string_view text) {
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    return text;
}

void requireGeneralLegacy(const ColumnDef& column, std::string_view table) {
    if (isGeneralLegacy(column)) return;
    ErrorContext{}.withTable(std::string(table)).withColumn(column.name)
        .fail(ErrorKind::Unsupported, "the column uses sort order " + std::to_string(column.sortOrder) + " version " +
                                          std::to_string(column.sortVersion) +
                                          "; only General (legacy), 1033 version 0, index keys can be built");
}

std::string unitName(char16_t unit) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(unit));
    return buf;
}

Bytes build(std::u16string_view text, const ColumnDef& column, std::string_view table, Unknown unknown) {
    TextKeyBuilder builder;
    for (char16_t unit : withoutTrailingSpaces(text)) {
        if (const SortCode* code = generalLegacyCode(unit)) {
            builder.add(*code);
        } else if (unknown == Unknown::CompareExactly) {
            builder.addUnknown(unit);
        } else {
            ErrorContext{}.withTable(std::string(table)).withColumn(column.name)
                .fail(ErrorKind::Unsupported, "the character " + unitName(unit) +
                                                  " has no verified sort code in General (legacy) order; its index "
                                                  "key cannot be built");
        }
    }
    return builder.finish();
}

}  // namespace

bool isGeneralLegacy(const ColumnDef& column) { return column.sortOrder == 1033 && column.sortVersion == 0; }

Bytes textSortBytes(std::u16string_view text, const ColumnDef& column, std::string_view table) {
    requireGeneralLegacy(column, table);
    return build(text.substr(0, std::min(text.size(), kMaxKeyUnits)), column, table, Unknown::Refuse);
}

namespace {

// generalLegacyCode with the first 256 units looked up once, at start-up, so
// that a lookup in a scan's inner loop is one load.
const std::array<const SortCode*, 256> kLatinCodes = [] {
    std::array<const SortCode*, 256> t{};
    for (std::size_t u = 0; u < t.size(); ++u) t[u] = generalLegacyCode(static_cast<char16_t>(u));
    return t;
}();

inline const SortCode* codeOf(char16_t unit) {
    return unit < kLatinCodes.size() ? kLatinCodes[unit] : generalLegacyCode(unit);
}

// The inline bytes of a text's key, one at a time, without building the key.
// Known units only: inline codes never hold 00 or 01, so two keys can be
// equal only when these streams are.
class InlineBytes {
public:
    explicit InlineBytes(std::u16string_view text) : text_(text) {}
    // False at the end, or (with *unknown set) at a unit without a code.
    bool next(std::uint8_t& out, bool& unknown) {
        while (!code_ || at_ == code_->inlineLength) {
            if (units_ == text_.size()) return false;
            code_ = codeOf(text_[units_++]);
            at_ = 0;
            if (!code_) {
                unknown = true;
                return false;
            }
        }
        out = code_->inlineBytes[at_++];
        return true;
    }

private:
    std::u16string_view text_;
    std::size_t units_ = 0;
    const SortCode* code_ = nullptr;
    std::size_t at_ = 0;
};

// False when the inline streams differ, which settles inequality; true when
// the full keys must decide. Scans run this on every row, so it must not allocate.
bool inlineStreamsAgree(std::u16string_view a, std::u16string_view b) {
    InlineBytes x(a), y(b);
    bool unknown = false;
    for (;;) {
        std::uint8_t p = 0, q = 0;
        const bool more = x.next(p, unknown);
        const bool moreToo = y.next(q, unknown);
        if (unknown) return true;
        if (more != moreToo || p != q) return false;
        if (!more) return true;
    }
}

}  // namespace

TextMatcher::TextMatcher(std::u16string text) : text_(std::move(text)) {
    storeForms();
    for (char16_t unit : withoutTrailingSpaces(text_)) {
        const SortCode* code = codeOf(unit);
        if (!code) {
            settles_ = false;
            return;
        }
        inline_.insert(inline_.end(), code->inlineBytes.begin(), code->inlineBytes.begin() + code->inlineLength);
    }
    if (inline_.empty()) return;
    for (char16_t unit = 1; unit < firstUnitDiffers_.size(); ++unit) {
        const SortCode* code = codeOf(unit);
        firstUnitDiffers_[unit] = code && code->inlineLength > 0 && code->inlineBytes[0] != inline_[0];
    }
}

void TextMatcher::storeForms() {
    bool oneByte = true;
    for (char16_t unit : text_) {
        twoByteForm_.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        twoByteForm_.push_back(static_cast<std::uint8_t>(unit >> 8));
        oneByte = oneByte && unit != 0 && unit < 0x100;
    }
    // Two-byte text that opens with U+FEFF would read as the compressed mark.
    if (!text_.empty() && text_.front() == 0xFEFF) twoByteForm_.clear();
    if (oneByte) {
        oneByteForm_ = {0xFF, 0xFE};
        for (char16_t unit : text_) oneByteForm_.push_back(static_cast<std::uint8_t>(unit));
    }
}

bool TextMatcher::isStoredForm(std::span<const std::uint8_t> stored) const {
    auto same = [&](const Bytes& form) {
        return !form.empty() && form.size() == stored.size() && std::memcmp(form.data(), stored.data(), form.size()) == 0;
    };
    return same(oneByteForm_) || same(twoByteForm_) || (text_.empty() && stored.empty());
}

// The stored value's inline bytes are walked against the text's. They differ
// for certain where a byte disagrees, or where one stream ends first, except
// that stored trailing blanks do not count: a stream running on past the end
// of the text's with a blank leaves the answer to textEquals, as does a unit
// without a code. Damaged text is left to textEquals too, which reports it.
template <typename Units>
bool TextMatcher::differsFromUnits(Units units) const {
    std::size_t at = 0;
    for (char16_t unit = 0;;) {
        if (units.next(unit) != StoredTextUnits::Step::Unit) return at < inline_.size();
        const SortCode* code = codeOf(unit);
        if (!code) return false;
        for (std::size_t k = 0; k < code->inlineLength; ++k) {
            if (at == inline_.size()) return unit != u' ';
            if (code->inlineBytes[k] != inline_[at++]) return true;
        }
    }
}

namespace {
// The units of text isOneByteText accepts: each byte after the mark.
class OneByteUnits {
public:
    explicit OneByteUnits(std::span<const std::uint8_t> stored) : at_(stored.data() + 2), end_(stored.data() + stored.size()) {}
    StoredTextUnits::Step next(char16_t& unit) {
        if (at_ == end_) return StoredTextUnits::Step::End;
        unit = *at_++;
        return StoredTextUnits::Step::Unit;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};
}  // namespace

bool TextMatcher::answerFor(std::span<const std::uint8_t> stored) const {
    if (!settles_) return false;
    const std::size_t n = stored.size();
    if (n == 0 || n > kRememberedBytes) return differsFromBytes(stored);
    if (answers_.empty()) answers_.resize(kAnswers);
    const BytesKey key(stored);
    Answer& answer = answers_[static_cast<std::size_t>(key.hash() >> (64 - kAnswerBits))];
    if (answer.key == key && sameBytes(key, std::span(answer.bytes).first(n), stored)) return answer.differs;
    answer.differs = differsFromBytes(stored);
    answer.key = key;
    if (!key.whole()) std::memcpy(answer.bytes.data(), stored.data(), n);
    return answer.differs;
}

bool TextMatcher::differsFromBytes(std::span<const std::uint8_t> stored) const {
    if (isOneByteText(stored)) return differsFromUnits(OneByteUnits(stored));
    StoredTextUnits units(stored);
    return units.wellFormed() && differsFromUnits(units);
}

bool textEquals(std::u16string_view a, std::u16string_view b, const ColumnDef& column) {
    a = withoutTrailingSpaces(a);
    b = withoutTrailingSpaces(b);
    if (a == b) return true;
    if (!inlineStreamsAgree(a, b)) return false;
    return build(a, column, {}, Unknown::CompareExactly) == build(b, column, {}, Unknown::CompareExactly);
}

}  // namespace jet::index
