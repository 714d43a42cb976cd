// The 128-bit magnitudes of Decimal values in digits, and the precision a
// column allows, across the 64-bit boundary and up to the largest magnitude.
#include <gtest/gtest.h>

#include "jet/base/error.h"
#include "jet/format/decimal_digits.h"
#include "jet/format/row_encoder.h"

namespace {

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
// 10^28 = 0x204FCE5E_3E250261_10000000, the first value of 29 digits.
constexpr jet::Decimal kTenTo28{false, 0x204FCE5Eu, 0x3E25026110000000u};
constexpr jet::Decimal kTenTo28Less1{false, 0x204FCE5Eu, 0x3E2502610FFFFFFFu};

TEST(DecimalDigits, MagnitudesAcrossEveryLimb) {
    const struct {
        jet::Decimal value;
        const char* digits;
    } cases[] = {
        {{false, 0, 0}, "0"},
        {{true, 0, 7}, "7"},  // the sign is not part of the magnitude
        {{false, 0, 10}, "10"},
        {{false, 0, kAllOnes}, "18446744073709551615"},
        {{false, 1, 0}, "18446744073709551616"},
        {kTenTo28Less1, "9999999999999999999999999999"},
        {kTenTo28, "10000000000000000000000000000"},
        {{false, kAllOnes, kAllOnes}, "340282366920938463463374607431768211455"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jet::decimalDigits(c.value), c.digits) << c.digits;
}

TEST(DecimalDigits, AColumnTakesAsManyDigitsAsItsPrecision) {
    jet::TableDef table;
    table.name = "Rates";
    jet::ColumnDef column;
    column.name = "Amount";
    column.type = jet::ColumnType::Numeric;
    column.precision = 3;
    EXPECT_NO_THROW(jet::checkValue(table, column, jet::Decimal{false, 0, 0}));
    EXPECT_NO_THROW(jet::checkValue(table, column, jet::Decimal{true, 0, 999}));
    EXPECT_THROW(jet::checkValue(table, column, jet::Decimal{false, 0, 1000}), jet::Error);
    EXPECT_THROW(jet::checkValue(table, column, jet::Decimal{false, 1, 0}), jet::Error);

    column.precision = 0;  // the most Jet keeps: 28 digits
    EXPECT_NO_THROW(jet::checkValue(table, column, kTenTo28Less1));
    try {
        jet::checkValue(table, column, kTenTo28);
        FAIL() << "29 digits were taken";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), jet::ErrorKind::Constraint);
        EXPECT_EQ(std::string(e.what()), "Table 'Rates', column 'Amount': the value has more than 28 digits.");
    }
}

}  // namespace
