// Key bytes for every indexable type, checked against bytes Access wrote
// (where a fixture holds them) and against the format's stated rules.
#include <gtest/gtest.h>

#include <string>

#include "jet/base/error.h"
#include "jet/format/row_encoder.h"
#include "jet/format/text.h"
#include "jet/index/hex_bytes.h"
#include "jet/index/key_encoding.h"
#include "jet/index/text_key.h"

using namespace jet;
using jet::index::appendColumnPart;

namespace {

// Builds the column that every test here encodes against. Sort order 1033 with sort version 0 is
// the pair the text keys below are checked for, and the refusal test sets sortVersion to 1 to show
// that the version alone makes a text column unsupported.
ColumnDef column(ColumnType type, std::string name = "C") {
    ColumnDef c;
    c.name = std::move(name);
    c.type = type;
    c.sortOrder = 1033;
    c.sortVersion = 0;
    return c;
}

// Encodes one value into an empty key, so the result holds a single column part with its leading
// flag byte and nothing from an earlier column. The spaced hex lets the tables spell keys as
// strings and makes a mismatch readable.
std::string part(const Value& v, ColumnType type, bool ascending = true) {
    Bytes key;
    appendColumnPart(key, v, column(type), ascending, "T");
    return index::hexBytes(key);
}

// The bytes are taken in stored order, not in the order a printed GUID shows them. The list must
// not be longer than g.bytes, because std::copy does not check the room in its target.
Guid guidOf(std::initializer_list<std::uint8_t> bytes) {
    Guid g;
    std::copy(bytes.begin(), bytes.end(), g.bytes.begin());
    return g;
}

// One row of the table below. The alternative held in value has to suit type, since the encoder
// throws on a mismatch instead of converting; Null is the exception and goes with any type used
// here.
struct Case {
    const char* what;
    Value value;
    ColumnType type;
    bool ascending;
    const char* expected;
};

TEST(IndexKeyEncoding, NumericDateBooleanGuidDecimalBinary) {
    // Ascending values open with 7F and descending ones with 80, followed by bytes that sort as
    // the value does. Integers are big-endian with the sign bit flipped: 4813 is 00 00 12 CD,
    // becomes 80 00 12 CD, and descending complements that to 7F FF ED 32. Negative floats are
    // complemented whole, so -1.5 goes from BF C0 00 00 to 40 3F FF FF. Binary runs in groups of
    // eight, with 09 between groups and the last group's length at the end: 20 bytes give 8, 8 and
    // 4 padded with zeros, then 04. Descending leaves the 09 as it is.
    const Case cases[] = {
        // Written by Access (long, dates, binary, nulls) and the stated rules.
        {"long 1", std::int32_t{1}, ColumnType::Long, true, "7F 80 00 00 01"},
        {"long 4813 desc", std::int32_t{4813}, ColumnType::Long, false, "80 7F FF ED 32"},
        {"long -45", std::int32_t{-45}, ColumnType::Long, true, "7F 7F FF FF D3"},
        {"long -45 desc", std::int32_t{-45}, ColumnType::Long, false, "80 80 00 00 2C"},
        {"long -2147483640", std::int32_t{-2147483640}, ColumnType::Long, true, "7F 00 00 00 08"},
        {"long -2147483640 desc", std::int32_t{-2147483640}, ColumnType::Long, false, "80 FF FF FF F7"},
        {"null asc", Null{}, ColumnType::Long, true, "00"},
        {"null desc", Null{}, ColumnType::Text, false, "FF"},
        {"byte", std::uint8_t{0x41}, ColumnType::Byte, true, "7F 41"},
        {"byte desc", std::uint8_t{0x41}, ColumnType::Byte, false, "80 BE"},
        {"integer -1", std::int16_t{-1}, ColumnType::Int, true, "7F 7F FF"},
        {"currency 1.0000", Currency{10000}, ColumnType::Currency, true, "7F 80 00 00 00 00 00 27 10"},
        {"single 1.5", 1.5f, ColumnType::Single, true, "7F BF C0 00 00"},
        {"single -1.5", -1.5f, ColumnType::Single, true, "7F 40 3F FF FF"},
        {"single -1.5 desc", -1.5f, ColumnType::Single, false, "80 BF C0 00 00"},
        {"double 2", 2.0, ColumnType::Double, true, "7F C0 00 00 00 00 00 00 00"},
        {"double 2 desc", 2.0, ColumnType::Double, false, "80 3F FF FF FF FF FF FF FF"},
        {"date Access wrote", DateTime{40108.16473379629}, ColumnType::DateTime, true,
         "7F C0 E3 95 85 45 7F CF 74"},
        {"date before 1899-12-30", DateTime{-1.0}, ColumnType::DateTime, true, "7F 40 0F FF FF FF FF FF FF"},
        {"true", true, ColumnType::Bool, true, "7F 00"},
        {"false", false, ColumnType::Bool, true, "7F FF"},
        {"true desc", true, ColumnType::Bool, false, "80 FF"},
        {"false desc", false, ColumnType::Bool, false, "80 00"},
        {"boolean null reads false", Null{}, ColumnType::Bool, true, "7F FF"},
        {"binary Access wrote", Bytes{0, 0, 0, 1}, ColumnType::Binary, true, "7F 00 00 00 01 00 00 00 00 04"},
        {"binary desc", Bytes{0x61}, ColumnType::Binary, false, "80 9E FF FF FF FF FF FF FF FE"},
        {"binary 20 bytes", Bytes{'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't'},
         ColumnType::Binary, true,
         "7F 61 62 63 64 65 66 67 68 09 69 6A 6B 6C 6D 6E 6F 70 09 71 72 73 74 00 00 00 00 04"},
        {"binary 9 bytes desc keeps the 09 marker", Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}, ColumnType::Binary, false,
         "80 FE FD FC FB FA F9 F8 F7 09 F6 FF FF FF FF FF FF FF FE"},
        {"binary empty", Bytes{}, ColumnType::Binary, true, "7F"},
        {"guid", guidOf({0x3B, 0x2A, 0x1D, 0x6F, 0x5D, 0x4C, 0x6F, 0x4E, 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B}),
         ColumnType::Guid, true, "7F 6F 1D 2A 3B 4C 5D 4E 6F 09 8A 9B 0C 1D 2E 3F 4A 5B 08"},
        {"decimal 1", Decimal{false, 0, 1}, ColumnType::Numeric, true,
         "7F FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
        {"decimal -1", Decimal{true, 0, 1}, ColumnType::Numeric, true,
         "7F 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FE"},
        {"decimal 1 desc", Decimal{false, 0, 1}, ColumnType::Numeric, false,
         "80 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FE"},
        {"decimal -1 desc stays before positives", Decimal{true, 0, 1}, ColumnType::Numeric, false,
         "80 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
    };
    for (const Case& c : cases) EXPECT_EQ(part(c.value, c.type, c.ascending), c.expected) << c.what;
}

TEST(IndexKeyEncoding, TextGeneralLegacyAsAccessWroteIt) {
    const struct {
        std::u16string text;
        const char* expected;
    } cases[] = {
        {u"row0", "7F 69 64 73 36 01 00"},
        {u"another row", "7F 4A 62 64 6D 57 51 69 07 69 64 73 01 00"},
        {u"-1", "7F 38 01 01 01 01 80 07 06 82 00"},
        {u"\u00FCmlaut", "7F 6F 60 5E 4A 6F 6D 01 13 00"},
        {u"\u00E4\u00E4kk\u00F6si\u00E4", "7F 4A 4A 5C 5C 64 6B 59 4A 01 13 13 02 02 13 02 02 13 00"},
        {u"\u041C\u0438\u0440", "7F 79 43 79 3B 79 48 01 00"},
        {u"3L9\u001D52\u0002_AB(\u00A5\u0005!!V",
         "7F 3C 5E 48 40 3A 2B 03 4A 4C 14 34 A9 09 09 71 01 01 01 01 80 13 06 1A 80 1B 06 04 80 2F 06 07 00"},
        {u"\u03F0\u03B1\u1F76 \u03C4\u1F79\u03C4' \u1F10\u03B3\u1F7C \u039A\u1F7B\u03F0\u03BB\u03C9\u03C0\u03B1",
         "7F 79 15 79 0C 07 79 1E 79 1E 07 79 0E 07 79 15 79 15 79 16 79 23 79 1B 79 0C 01 03 02 02 02 02 02 02 02 02 03 "
         "01 01 01 80 1B 06 80 00"},
        {u"\u6F22\u5B57\u4EEE\u540D\u4EA4\u3058\u308A\u6587",
         "7F C0 B6 AC AC A0 0D A5 47 9F BE 7F 13 7F 43 B6 F6 01 02 02 02 02 02 03 01 01 FF 02 80 FF 80 00"},
        // Rules without an Access example: trailing blanks, empty text, descending.
        {u"row0   ", "7F 69 64 73 36 01 00"},
        {u"", "7F 01 00"},
        {u"   ", "7F 01 00"},
    };
    for (const auto& c : cases) EXPECT_EQ(part(c.text, ColumnType::Text), c.expected);
    // Ascending, this text would be 7F 4A 01 00. Descending complements the bytes after the flag,
    // 4A 01 00 to B5 FE FF, and then adds a plain 00 that is not complemented.
    EXPECT_EQ(part(std::u16string(u"a"), ColumnType::Text, false), "80 B5 FE FF 00");
    // Case leaves no trace in the key, so an index on this column cannot tell the two texts apart.
    EXPECT_EQ(part(std::u16string(u"BAZ"), ColumnType::Text), part(std::u16string(u"baz"), ColumnType::Text));
}

TEST(IndexKeyEncoding, AllLatin1UnitsAtOnceAsAccessWroteThem) {
    // testUnicodeCompV2003 holds this 255-unit value; Access's key is 685 bytes.
    std::u16string all;
    // Starts at 1 because U+0000 has no key and would make the whole text refused, as the next
    // test shows.
    for (char16_t u = 1; u <= 0xFF; ++u) all.push_back(u);
    Bytes key;
    appendColumnPart(key, all, column(ColumnType::Text), true, "T");
    EXPECT_EQ(key.size(), 685u);
}

TEST(IndexKeyEncoding, UnverifiedCharacterOrSortOrderIsRefusedByName) {
    // Shared by every refusal in this test. Its contents are never looked at, so nothing here
    // promises what a key holds after a throw.
    Bytes key;
    try {
        // The refused unit comes after four that can be encoded, so the error has to name the unit
        // itself and not merely the start of the text. The column and table names are what let a
        // user find the value.
        appendColumnPart(key, std::u16string(u"DHL \u20AC"), column(ColumnType::Text, "Service"), true, "Master");
        FAIL() << "no refusal";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Unsupported);
        const std::string m = e.what();
        EXPECT_NE(m.find("U+20AC"), std::string::npos) << m;
        EXPECT_NE(m.find("'Service'"), std::string::npos) << m;
        EXPECT_NE(m.find("'Master'"), std::string::npos) << m;
    }
    // A zero unit, a dash outside Latin-1 and a high surrogate with no partner. Each must throw,
    // since a guessed key would put the row in the wrong place in the index.
    for (char16_t unit : {u'\0', u'\u2013', u'\xD83D'}) {
        EXPECT_THROW(appendColumnPart(key, std::u16string(1, unit), column(ColumnType::Text), true, "T"), Error);
    }
    ColumnDef general2010 = column(ColumnType::Text, "Name");
    // With this version even a plain letter is refused: the column decides here, not the
    // character.
    general2010.sortVersion = 1;
    try {
        appendColumnPart(key, std::u16string(u"x"), general2010, true, "Panel");
        FAIL() << "no refusal";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Unsupported);
        EXPECT_NE(std::string(e.what()).find("'Name'"), std::string::npos);
    }
    EXPECT_THROW(appendColumnPart(key, Bytes{1}, column(ColumnType::Ole), true, "T"), Error);
    // A 16-bit value is not widened for a Long column. The ordering test at the end relies on this
    // refusal to skip types that do not fit a pair.
    EXPECT_THROW(appendColumnPart(key, std::int16_t{1}, column(ColumnType::Long), true, "T"), Error);
}

TEST(IndexKeyEncoding, TextEqualsFollowsTheSortOrder) {
    const ColumnDef c = column(ColumnType::Text);
    EXPECT_TRUE(index::textEquals(u"dhl-int", u"DHL-INT", c));
    EXPECT_TRUE(index::textEquals(u"DHL-INT  ", u"DHL-INT", c));
    EXPECT_TRUE(index::textEquals(u"a\u1F76b", u"ab", c));  // ignored unit
    // A hyphen adds nothing to the first section of a key (the key of "-1" starts with the 38 of
    // the digit), so equality has to take the later sections into account too.
    EXPECT_FALSE(index::textEquals(u"DHL-INT", u"DHLINT", c));
    EXPECT_FALSE(index::textEquals(u"e", u"\u00E9", c));
    // Only trailing blanks are ignored; a leading one counts.
    EXPECT_FALSE(index::textEquals(u" a", u"a", c));
    // Units without a verified code compare as themselves (case included).
    EXPECT_TRUE(index::textEquals(u"\u20AC 5", u"\u20AC 5 ", c));
    EXPECT_FALSE(index::textEquals(u"\u20AC", u"\u20AD", c));
    EXPECT_FALSE(index::textEquals(u"x\u0100", u"x\u0101", c));
}

// The scan's shortcut may only ever settle inequality, in both stored forms;
// a matcher asked again, about any mix of texts, answers as a new one would.
TEST(IndexKeyEncoding, TextMatcherSettlesOnlyWhatTextEqualsCallsUnequal) {
    const ColumnDef c = column(ColumnType::Text);
    const std::u16string texts[] = {u"",        u" ",        u"DHL-INT", u"dhl-int  ", u"DHLINT",  u"DHL-IN",
                                    u"DHL-INTX", u"a\u1F76b", u"ab",      u"e",         u"\u00E9",  u" a",
                                    u"a",        u"\u20AC 5",  u"\u20AC",   u"x\u0100y",  u"x\u0101y", u"AB C",
                                    u"AB",       u"UPS-STD"};
    int settled = 0;
    for (const auto& literal : texts) {
        // Built once per literal and asked about every text in both rounds, while a new matcher is
        // made for each question below. Any state kept between calls that changed an answer would
        // show as a difference between the two.
        const index::TextMatcher seasoned(literal);
        for (int round = 0; round < 2; ++round)
            for (const auto& stored : texts) {
                const bool equal = index::textEquals(stored, literal, c);
                for (bool compressed : {true, false}) {
                    const Bytes bytes = encodeText(stored, compressed);
                    const bool differs = index::TextMatcher(literal).differsFromStored(bytes);
                    const std::string pair = "stored '" + toUtf8(stored) + "', literal '" + toUtf8(literal) + "'";
                    // The check goes one way: an answer of true must mean unequal, but false only
                    // means undecided and is allowed for unequal texts as well.
                    EXPECT_FALSE(differs && equal) << pair;
                    EXPECT_EQ(seasoned.differsFromStored(bytes), differs) << pair << ", round " << round;
                    // Counted in the first round only, because the second asks the same questions
                    // again.
                    if (round == 0) settled += differs;
                }
            }
    }
    EXPECT_GT(settled, 400);  // most of the 800 unequal pairs, or the shortcut does nothing
    EXPECT_TRUE(index::TextMatcher(u"DHL-INT").differsFromStored(encodeText(u"UPS-STD", true)));
    // Bytes that cannot be text are left to the full comparison, which reports them.
    const Bytes broken = {0xFF, 0xFE, 'U', 0x00, 0x41};
    // After the FF FE mark and the one-byte U, the 00 switches to two-byte units and leaves 41 as
    // half a unit. The U already differs from the D of the literal, so a matcher that stopped at
    // the first unit would wrongly settle this and hide the damage.
    EXPECT_FALSE(index::TextMatcher(u"DHL").differsFromStored(broken));
}

// The same text compressed with a switch to two-byte units at every other
// unit (and back), as another writer may store it; empty where a unit cannot
// be stored so (00 low byte in a two-byte run, or no one-byte form).
Bytes withSwitches(std::u16string_view text) {
    Bytes out = {0xFF, 0xFE};
    bool oneByte = true;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char16_t unit = text[k];
        // Even positions go to one byte where the unit fits, odd ones to two bytes. For "ab" the
        // result is FF FE 61 00 62 00: the a in one byte, the switch, then the b in two.
        const bool wantOne = k % 2 == 0 && unit != 0 && unit < 0x100;
        // In a two-byte run the low byte comes first, so a unit such as U+0100 would open with 00
        // and be read as the switch back to one byte.
        if (!wantOne && (unit & 0xFF) == 0) return {};
        if (wantOne != oneByte) {
            out.push_back(0x00);
            oneByte = wantOne;
        }
        out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        if (!oneByte) out.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return out;
}

// A recordset's shortcuts on readable stored bytes: a first unit that sorts
// apart settles inequality, the text's own stored form settles equality;
// neither may ever contradict textEquals on the decoded value, in any form.
TEST(IndexKeyEncoding, TextMatcherShortcutsOnReadableBytesAgreeWithTextEquals) {
    const ColumnDef c = column(ColumnType::Text);
    const std::u16string texts[] = {u"",         u" ",        u"DHL-INT", u"dhl-int  ", u"DHL-INT-DOC", u"Dhl-Int",
                                    u"-DHL",     u"a\u1F76b", u"ab",      u"\u00E9",    u"e",           u"\u20AC 5",
                                    u"x\u0101y", u"AB C",     u"   ",     u"\uFEFFab",  u"\u00ADab",     u"ab\u00AD"};
    int settledUnequal = 0, settledEqual = 0;
    for (const auto& literal : texts) {
        const index::TextMatcher matcher(literal);
        for (const auto& stored : texts) {
            for (const Bytes& bytes : {encodeText(stored, true), encodeText(stored, false), withSwitches(stored)}) {
                // Skips a form that could not be built, but keeps an empty text whose stored form
                // is itself empty.
                if (bytes.empty() && !stored.empty()) continue;
                std::u16string decoded;
                // The comparison uses the decoded text, not the one encoded, because the two can
                // differ: U+FEFF followed by "ab" in two-byte units is FF FE 61 00 62 00, which
                // reads as compressed "ab". The assertion also keeps to the condition for
                // differsFromReadable, which is asked only about bytes that decode.
                ASSERT_TRUE(decodeText(bytes, decoded));
                const std::string pair = "stored '" + toUtf8(stored) + "' as " + index::hexBytes(bytes) + ", literal '" +
                                         toUtf8(literal) + "'";
                const bool equal = index::textEquals(decoded, literal, c);
                const bool differs = matcher.differsFromReadable(bytes);
                EXPECT_FALSE(differs && equal) << pair;
                // Holds exactly when differs implies differsFromStored: whatever the shortcut for
                // readable bytes settles, the general one must settle too.
                EXPECT_EQ(differs || matcher.differsFromStored(bytes), matcher.differsFromStored(bytes)) << pair;
                const bool same = matcher.isStoredForm(bytes);
                // Stricter than textEquals: the stored form must decode to the literal unit for
                // unit, so a text that differs only in case or trailing blanks must not be taken
                // for it.
                EXPECT_FALSE(same && decoded != literal) << pair;
                settledUnequal += differs;
                settledEqual += same;
            }
        }
        // Its own forms are known (a two-byte one opening with U+FEFF would read as compressed).
        if (literal.empty() || literal.front() != 0xFEFF) {
            // The check on same above would also pass if isStoredForm always answered false; these
            // two lines require it to recognise the literal's own forms.
            EXPECT_TRUE(matcher.isStoredForm(encodeText(literal, true))) << toUtf8(literal);
            EXPECT_TRUE(matcher.isStoredForm(encodeText(literal, false))) << toUtf8(literal);
        }
    }
    // Both totals guard against shortcuts that never decide anything, which the one-way checks in
    // the loop would let through.
    EXPECT_GT(settledUnequal, 300);
    EXPECT_GT(settledEqual, 20);
    // These bytes are the literal's own two-byte form, yet they read as compressed "ab", so
    // calling them equal to the literal would be wrong.
    EXPECT_FALSE(index::TextMatcher(u"\uFEFFab").isStoredForm(Bytes{0xFF, 0xFE, 'a', 0x00, 'b', 0x00}));
}

TEST(IndexKeyEncoding, OrderOfEncodedValuesFollowsTheValues) {
    // Sorting by key bytes must sort the values: spot checks across signs.
    const std::pair<Value, Value> lessThan[] = {
        {std::int32_t{-5}, std::int32_t{3}}, {-2.5, -1.0}, {-0.5, 0.0}, {0.0, 1e-300}, {1.0f, 2.0f},
        {Currency{-1}, Currency{0}}, {DateTime{-2}, DateTime{1}},
    };
    // Every pair is tried with every type, and those it does not fit are skipped. A new pair needs
    // its type in the inner list, or it is skipped throughout and checks nothing.
    for (const auto& [a, b] : lessThan) {
        for (ColumnType type : {ColumnType::Long, ColumnType::Double, ColumnType::Single, ColumnType::Currency,
                                ColumnType::DateTime}) {
            Bytes ka, kb;
            try {
                appendColumnPart(ka, a, column(type), true, "T");
                appendColumnPart(kb, b, column(type), true, "T");
            } catch (const Error&) {
                continue;  // not this pair's type
            }
            // For -0.5 and 0.0 as doubles, the first value byte is 40 against 80, so the negative
            // sorts first although its raw sign bit is set.
            EXPECT_LT(index::compareKeys(ka, kb), 0) << index::hexBytes(ka) << " vs " << index::hexBytes(kb);
            Bytes da, db;
            // Outside the try on purpose: the type has just accepted both values ascending, so a
            // throw here is a failure and not a reason to skip.
            appendColumnPart(da, a, column(type), false, "T");
            appendColumnPart(db, b, column(type), false, "T");
            EXPECT_GT(index::compareKeys(da, db), 0) << index::hexBytes(da) << " vs " << index::hexBytes(db);
        }
    }
}

}  // namespace
