/*
 * Checks how a Variant turns into text, how it keeps text, and how a number read from a query
 * takes on its column's scale. The first two tests build their values directly; the last reads
 * them from a database.
 */
#include <gtest/gtest.h>

#include "platform/variant.h"
#include "tests/platform/platform_fixture.h"

using platform::Variant;

TEST(Variant, ShowsEachKindAsText) {
    jet::Guid guid;
    // Byte i becomes i * 0x11, from 0x00 to 0xFF, so the expected text shows the byte order: the
    // first three groups come out reversed, the last two as stored.
    for (std::uint8_t i = 0; i < 16; ++i) guid.bytes[i] = static_cast<std::uint8_t>(i * 17);
    // Currency counts ten-thousandths: 125000 is 12.5, with trailing zeros dropped, while a
    // Decimal of 1250 at scale 2 keeps them as 12.50. A date counts days from 1899-12-30, and its
    // fraction runs forward even below zero: -1.25 is one day back, then 06:00.
    const std::pair<Variant, const char*> cases[] = {
        {Variant(), ""},
        {Variant(true), "True"},
        {Variant(false), "False"},
        {Variant(std::uint8_t{255}), "255"},
        {Variant(std::int16_t{-5}), "-5"},
        {Variant(std::int32_t{2147483647}), "2147483647"},
        {Variant(jet::Currency{125000}), "12.5"},
        {Variant(jet::Currency{-1}), "-0.0001"},
        {Variant(1.5f), "1.5"},
        {Variant(0.1), "0.1"},
        {Variant(jet::DateTime{0.7291666666666666}), "1899-12-30 17:30:00"},
        {Variant(jet::DateTime{-1.25}), "1899-12-29 06:00:00"},
        {Variant(jet::DateTime{45355.385416666664}), "2024-03-04 09:15:00"},
        {Variant(guid), "{33221100-5544-7766-8899-AABBCCDDEEFF}"},
        {Variant(jet::Value(jet::Decimal{false, 0, 1250}), 2), "12.50"},
        {Variant(jet::Value(jet::Decimal{true, 0, 5}), 4), "-0.0005"},
        {Variant(jet::Value(jet::Decimal{false, 1, 0}), 0), "18446744073709551616"},
        {Variant("Zustellung Nord – 48h €"), "Zustellung Nord – 48h €"},
        {Variant(std::u16string(u"\U0001F4E6 box")), "\U0001F4E6 box"},
    };
    for (const auto& [value, shown] : cases) EXPECT_EQ(value.ToString(), shown);
}

TEST(Variant, TextKeepsItsExactCodeUnits) {
    const std::u16string units = u"a\u00A0b\uFFFD\U0001F4E6";
    const Variant v(units);
    // A value that is not text must stop the test here, since the next line dereferences a pointer
    // that is null for such values.
    ASSERT_TRUE(v.IsText());
    EXPECT_EQ(*v.TextUnits(), units);
    EXPECT_EQ(*Variant(v.ToString()).TextUnits(), units);  // through UTF-8 and back
    EXPECT_EQ(Variant(std::int32_t{1}).TextUnits(), nullptr);
    EXPECT_TRUE(Variant::Null().IsNull());
}

// A Decimal field reads with its column's scale.
TEST(Variant, DecimalFieldsCarryTheirScale) {
    REQUIRE_SHARED();
    auto rs = platformtest::query(platformtest::connect(platformtest::parcelon()),
                                  "Select VatRate, FuelFactor From Master Where Service = 'DHL-INT'");
    const Variant vat = rs->Fields().Item("VatRate").Value();
    EXPECT_EQ(vat.DecimalScale(), 2);
    EXPECT_EQ(rs->Fields().Item("FuelFactor").Value().DecimalScale(), 4);
    const std::string shown = vat.ToString();
    EXPECT_EQ(shown.size() - shown.find('.'), 3u) << shown;
}
