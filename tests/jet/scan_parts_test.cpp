// The parts a scan runs for every row and value: the row's trailer check,
// the codes of stored values and the matcher's remembered answers. Each
// takes a short cut for the common case; these cases are where a short cut
// could tell a different story from the long way.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "jet/base/error.h"
#include "jet/format/row_view.h"
#include "jet/index/text_key.h"
#include "jet/table/scan_memo.h"

using namespace jet;

namespace {

// A table of `varColumns` Text columns after one Long column.
TableDef textTable(std::uint16_t varColumns) {
    TableDef def;
    def.name = "T";
    def.maxColumns = static_cast<std::uint16_t>(varColumns + 1);
    def.varColumns = varColumns;
    ColumnDef id;
    id.name = "ID";
    id.type = ColumnType::Long;
    id.flags = 0x01;
    id.length = 4;
    def.columns.push_back(id);
    for (std::uint16_t k = 0; k < varColumns; ++k) {
        ColumnDef text;
        text.name = "V" + std::to_string(k);
        text.type = ColumnType::Text;
        text.number = static_cast<std::uint16_t>(k + 1);
        text.varIndex = k;
        text.length = 40;
        def.columns.push_back(text);
    }
    return def;
}

// A row as the engine stores it: column count, the Long, the values, then
// eod, the offsets last to first, their count and the null mask.
struct BuiltRow {
    Bytes bytes;
    std::size_t eodAt = 0;  // where the eod word lies
};
BuiltRow buildRow(const TableDef& def, const std::vector<std::string>& values) {
    BuiltRow row;
    Bytes& b = row.bytes;
    auto put16 = [&](std::size_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(def.maxColumns);
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>(k + 1));
    std::vector<std::size_t> offsets;
    for (const std::string& v : values) {
        offsets.push_back(b.size());
        b.insert(b.end(), v.begin(), v.end());
    }
    const std::size_t eod = b.size();
    row.eodAt = b.size();
    put16(eod);
    for (std::size_t k = offsets.size(); k-- > 0;) put16(offsets[k]);
    put16(offsets.size());
    for (std::size_t k = 0; k < (def.maxColumns + 7u) / 8u; ++k) b.push_back(0xFF);
    return row;
}

std::optional<std::string> openingError(const Bytes& bytes, const TableDef& def) {
    try {
        RowView view(bytes, def, RowId{7, 3}, ErrorContext{});
        (void)view;
    } catch (const Error& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

}  // namespace

// Every number of variable columns, every word of the offset table set out
// of order, past the data or to a value whose top bit is set: the row is
// refused with the message that names that word, and the rows in order read
// back their values.
TEST(ScanParts, TheTrailerCheckRefusesEachMisplacedOffsetByName) {
    for (std::uint16_t columns = 1; columns <= 11; ++columns) {
        SCOPED_TRACE(std::to_string(columns) + " variable columns");
        const TableDef def = textTable(columns);
        std::vector<std::string> values;
        for (std::uint16_t k = 0; k < columns; ++k) values.push_back(std::string(k % 3, static_cast<char>('a' + k)));
        const BuiltRow row = buildRow(def, values);
        ASSERT_EQ(openingError(row.bytes, def), std::nullopt);
        const RowView view(row.bytes, def, RowId{7, 3}, ErrorContext{});
        for (std::uint16_t k = 0; k < columns; ++k) {
            std::span<const std::uint8_t> stored;
            ASSERT_TRUE(view.field(def.columns[k + 1], stored));
            EXPECT_EQ(std::string(stored.begin(), stored.end()), values[k]);
        }
        // Word w of the table from the eod word up: eod, then the offsets last to first.
        for (std::size_t w = 0; w <= columns; ++w) {
            const std::size_t at = row.eodAt + 2 * w;
            const std::uint16_t stored = static_cast<std::uint16_t>(row.bytes[at] | (row.bytes[at + 1] << 8));
            for (std::uint16_t wrong : {static_cast<std::uint16_t>(stored + 1), static_cast<std::uint16_t>(0x8000 | stored),
                                        std::uint16_t{1}, static_cast<std::uint16_t>(row.eodAt + 1)}) {
                Bytes damaged = row.bytes;
                damaged[at] = static_cast<std::uint8_t>(wrong);
                damaged[at + 1] = static_cast<std::uint8_t>(wrong >> 8);
                // The long way's verdict: each offset from 2 up to eod, eod inside the row.
                std::vector<std::uint16_t> words;
                for (std::size_t k = 0; k <= columns; ++k)
                    words.push_back(static_cast<std::uint16_t>(damaged[row.eodAt + 2 * k] | (damaged[row.eodAt + 2 * k + 1] << 8)));
                std::optional<std::uint16_t> misplaced;
                std::uint16_t previous = 2;
                for (std::size_t k = columns; k >= 1 && !misplaced; --k) {
                    if (words[k] < previous) misplaced = words[k];
                    previous = words[k];
                }
                if (!misplaced && (words[0] < previous || words[0] > row.eodAt)) misplaced = words[0];
                SCOPED_TRACE("word " + std::to_string(w) + " set to " + std::to_string(wrong));
                const auto error = openingError(damaged, def);
                if (!misplaced) {
                    EXPECT_EQ(error, std::nullopt);
                    continue;
                }
                ASSERT_TRUE(error.has_value());
                EXPECT_THAT(*error, testing::HasSubstr("row 3 of page 7 has variable offset " + std::to_string(*misplaced) +
                                                       " out of order or past its data (" + std::to_string(row.eodAt) + ")"));
            }
        }
    }
}

// Too short, too many columns, too many variable columns: the same words as ever.
TEST(ScanParts, AShortOrOverfullRowIsRefusedAsBefore) {
    const TableDef def = textTable(5);
    const BuiltRow row = buildRow(def, {"a", "bb", "", "ccc", "d"});
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    Bytes manyColumns = row.bytes;
    manyColumns[0] = 9;
    Bytes manyVariable = row.bytes;
    manyVariable[manyVariable.size() - 3] = 6;
    const Case cases[] = {
        {"one byte", Bytes{0x01}, "row 3 of page 7 is 1 bytes long"},
        {"more columns", manyColumns, "row 3 of page 7 claims 9 columns, more than the table's 6"},
        {"more variable columns", manyVariable, "row 3 of page 7 claims 6 variable columns, more than the table's 5"},
        {"no room for the mask", Bytes{0x06, 0x00, 0x01}, "row 3 of page 7 is too short for its null mask (3 bytes)"},
        {"no room for the offsets", Bytes{0x06, 0x00, 0x05, 0x00, 0xFF}, "row 3 of page 7 is too short for its variable offset table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = openingError(c.bytes, def);
        ASSERT_TRUE(error.has_value());
        EXPECT_THAT(*error, testing::HasSubstr(c.message));
    }
}

// Values of every length up to 40 bytes, each beside others that differ from
// it in one byte only, anywhere: each gets a code of its own, and the same
// bytes again get the same code.
TEST(ScanParts, ValuesAreToldApartByEveryByte) {
    ValueCodes coding;
    std::vector<Bytes> asked;
    for (std::size_t length = 0; length <= 40 && asked.size() < ValueCodes::kMostValues; length += 3) {
        Bytes base(length);
        for (std::size_t k = 0; k < length; ++k) base[k] = static_cast<std::uint8_t>('A' + k % 26);
        asked.push_back(base);
        for (std::size_t k = 0; k < length && asked.size() < ValueCodes::kMostValues; k += 2) {
            Bytes other = base;
            other[k] ^= 0x20;
            asked.push_back(other);
        }
    }
    std::set<std::uint8_t> codes;
    for (const Bytes& value : asked) codes.insert(coding.codeOf(value));
    EXPECT_EQ(codes.size(), asked.size());
    EXPECT_FALSE(codes.count(0));
    for (std::size_t k = 0; k < asked.size(); ++k) {
        const Bytes again = asked[k];  // other storage, same bytes
        const std::uint8_t code = coding.codeOf(again);
        ASSERT_NE(code, 0);
        EXPECT_EQ(coding.values()[code - 1], asked[k]);
    }
    EXPECT_EQ(coding.values().size(), asked.size());
}

TEST(ScanParts, AValueBeyondTheLastCodeHasNone) {
    ValueCodes coding;
    for (std::size_t k = 0; k < ValueCodes::kMostValues; ++k) {
        const std::string text = "value " + std::to_string(k);
        ASSERT_NE(coding.codeOf(Bytes(text.begin(), text.end())), 0);
    }
    const std::string known = "value 17", unknown = "one more";
    EXPECT_NE(coding.codeOf(Bytes(known.begin(), known.end())), 0);
    EXPECT_EQ(coding.codeOf(Bytes(unknown.begin(), unknown.end())), 0);
}

// Stored texts alike in length and in their first and last eight bytes but
// not between: the answer remembered for one is not given for the other,
// whichever comes first.
TEST(ScanParts, TheMatcherRemembersAnswersByTheWholeValue) {
    const std::u16string text = u"ABCDEFGHIJKLMNOPQRS";
    auto compressed = [](std::u16string_view units) {
        Bytes out = {0xFF, 0xFE};
        for (char16_t u : units) out.push_back(static_cast<std::uint8_t>(u));
        return out;
    };
    const Bytes same = compressed(text), inTheMiddle = compressed(u"ABCDEFGHIXKLMNOPQRS"),
                lowerCase = compressed(u"abcdefghijklmnopqrs");
    for (bool sameFirst : {true, false}) {
        SCOPED_TRACE(sameFirst ? "the equal value first" : "the other value first");
        const index::TextMatcher matcher(text);
        for (int round = 0; round < 2; ++round) {
            if (sameFirst) {
                EXPECT_FALSE(matcher.differsFromStored(same));
            }
            EXPECT_TRUE(matcher.differsFromStored(inTheMiddle));
            EXPECT_FALSE(matcher.differsFromStored(same));
            EXPECT_FALSE(matcher.differsFromStored(lowerCase));
        }
    }
}
