// A large table's learned codes in half bytes: rows added in batches coded
// each their own way, a column's sixteenth value (in a batch or a patch)
// making every code take a byte; answered throughout as the rows hold.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jet/table/scan_memo.h"

namespace {

using jet::RowId;
using jet::ScanMemo;

constexpr std::size_t kColumns = 3;  // odd: the last byte holds one code
using Values = std::array<std::optional<std::string>, kColumns>;

struct Learned {
    // Room for rows enough that their codes take half a byte.
    ScanMemo memo{7, {4, 2, 9}, 0, 0, ScanMemo::kMostBytesAtAByte};
    std::vector<std::pair<RowId, Values>> rows;  // as they stand

    bool add(std::uint32_t page, const std::vector<Values>& batch) {
        jet::ValueCodes coding;
        std::vector<RowId> ids;
        std::vector<std::uint8_t> codes;
        for (const Values& values : batch) {
            ids.push_back(RowId{page, static_cast<std::uint8_t>(ids.size())});
            rows.push_back({ids.back(), values});
            for (const auto& value : values)
                codes.push_back(value ? coding.codeOf(std::span(reinterpret_cast<const std::uint8_t*>(value->data()), value->size())) : 0);
        }
        return memo.add(ids, codes, coding);
    }
    bool patch(std::size_t row, std::size_t column, std::optional<std::string> value) {
        rows[row].second[column] = value;
        std::vector<ScanMemo::Stored> stored;
        std::vector<jet::Bytes> bytes;
        for (const auto& held : rows[row].second) bytes.emplace_back(held ? jet::Bytes(held->begin(), held->end()) : jet::Bytes());
        for (std::size_t k = 0; k < kColumns; ++k)
            stored.push_back(rows[row].second[k] ? ScanMemo::Stored(bytes[k]) : std::nullopt);
        return memo.patch(rows[row].first, stored);
    }

    // Every row's codes say its values, and the rows where `literal` is in
    // any (or every) column are found.
    void expectAnswers(const std::string& literal) const {
        SCOPED_TRACE(literal);
        std::size_t at = 0;
        memo.forEachRow([&](RowId id, const std::uint8_t* codes) {
            ASSERT_LT(at, rows.size());
            EXPECT_EQ(id, rows[at].first);
            for (std::size_t k = 0; k < kColumns; ++k) {
                const auto& value = rows[at].second[k];
                ASSERT_EQ(codes[k] != 0, value.has_value());
                if (value) {
                    EXPECT_EQ(memo.values(k)[codes[k] - 1u], jet::Bytes(value->begin(), value->end()));
                }
            }
            ++at;
        });
        EXPECT_EQ(at, rows.size());
        std::array<std::array<bool, 256>, kColumns> verdicts{};
        for (std::size_t k = 0; k < kColumns; ++k)
            for (std::size_t code = 1; code <= memo.values(k).size(); ++code)
                verdicts[k][code] = memo.values(k)[code - 1] == jet::Bytes(literal.begin(), literal.end());
        for (const bool all : {false, true}) {
            const bool* bySlot[kColumns] = {verdicts[0].data(), verdicts[1].data(), verdicts[2].data()};
            std::vector<RowId> found, expected;
            memo.rowsWhere(bySlot, all, found);
            for (const auto& [id, values] : rows) {
                std::size_t held = 0;
                for (const auto& value : values) held += value == literal;
                if (all ? held == kColumns : held > 0) expected.push_back(id);
            }
            EXPECT_EQ(found, expected) << (all ? "every column" : "any column");
        }
    }
    void expectAnswers() const {
        for (const char* literal : {"v0", "v3", "v14", "new", "none"}) expectAnswers(literal);
    }
};

// Row r of a batch: value (r * (k + 1) + shift) % distinct in column k, NULL now and then.
std::vector<Values> batch(std::size_t count, std::size_t distinct, std::size_t shift = 0) {
    std::vector<Values> out(count);
    for (std::size_t r = 0; r < count; ++r)
        for (std::size_t k = 0; k < kColumns; ++k)
            if ((r + k) % 7 != 0) out[r][k] = "v" + std::to_string((r * (k + 1) + shift) % distinct);
    out.push_back({"v0", "v0", "v0"});
    return out;
}

constexpr std::size_t kNarrowRow = 1 + 2, kWideRow = 1 + kColumns;  // bytes a row takes

}  // namespace

TEST(ScanMemoCodes, HalfBytesUpToFifteenValuesThenAByteFromAPatch) {
    Learned learned;
    ASSERT_TRUE(learned.add(10, batch(60, 10)));
    ASSERT_TRUE(learned.add(11, batch(60, 15, 3)));  // in another coding, to 15 values each
    EXPECT_EQ(learned.memo.bytes(), learned.rows.size() * kNarrowRow);
    learned.expectAnswers();
    ASSERT_TRUE(learned.patch(3, 0, std::nullopt));
    ASSERT_TRUE(learned.patch(70, 2, "v3"));
    EXPECT_EQ(learned.memo.bytes(), learned.rows.size() * kNarrowRow);
    learned.expectAnswers();
    ASSERT_TRUE(learned.patch(5, 1, "new"));  // column 1's sixteenth
    EXPECT_EQ(learned.memo.bytes(), learned.rows.size() * kWideRow);
    learned.expectAnswers();
    ASSERT_TRUE(learned.patch(61, 1, std::nullopt));
    learned.expectAnswers();
}

TEST(ScanMemoCodes, ASixteenthValueInsideABatchWidensTheRowsBefore) {
    Learned learned;
    ASSERT_TRUE(learned.add(10, batch(60, 15)));
    ASSERT_TRUE(learned.add(11, batch(60, 16)));
    EXPECT_EQ(learned.memo.bytes(), learned.rows.size() * kWideRow);
    learned.expectAnswers();
    ASSERT_TRUE(learned.patch(0, 2, "new"));
    learned.expectAnswers();
}

// A small table's codes take a byte each from the start.
TEST(ScanMemoCodes, ASmallTableTakesAByteACode) {
    ScanMemo memo(7, {4, 2, 9}, 0, 0, 1000);
    jet::ValueCodes coding;
    const std::vector<RowId> ids = {RowId{10, 0}};
    const std::vector<std::uint8_t> codes = {0, 0, 0};
    ASSERT_TRUE(memo.add(ids, codes, coding));
    EXPECT_EQ(memo.bytes(), kWideRow);
}
