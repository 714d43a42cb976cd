#include "tools/jet4/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "jet/format/decimal_digits.h"
#include "jet/format/text.h"

namespace jet4 {

namespace {

// to_chars without a precision gives the shortest text that reads back the same, whatever the
// locale.
template <typename F>
std::string shortest(F v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    // Moves day zero to 0000-03-01, so a leap day falls at the end of the counted year. Day 0
    // becomes 719468: era 4, year 369 of it, day 306, month index 10, which gives 1970-01-01.
    z += 719468;
    // Division truncates toward zero, so negative days are biased to round down: -1 lands in era
    // -1, and doe stays within 0..146096.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<long long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    // Month index 0 is March; 10 and 11 are January and February, which belong to the next
    // calendar year.
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

}  // namespace

std::string dateText(double days) {
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return shortest(days);  // outside any calendar Jet knows: show the stored number
    // The whole part is the day (toward zero); the fraction's magnitude is
    // the time of day, forward from midnight even before day zero.
    constexpr long long kMillisecondsADay = 86400LL * 1000;
    double whole = std::trunc(days);
    auto day = static_cast<long long>(whole);
    auto milliseconds = static_cast<long long>(std::llround(std::fabs(days - whole) * kMillisecondsADay));
    if (milliseconds >= kMillisecondsADay) {
        milliseconds -= kMillisecondsADay;
        ++day;
    }
    const long long seconds = milliseconds / 1000;
    long long y;
    unsigned m, d;
    civilFromDays(day - 25569, y, m, d);  // 1899-12-30 is 25569 days before 1970-01-01
    char buf[64];  // room for any year the compiler can imagine
    int length = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", y, m, d, seconds / 3600,
                               (seconds / 60) % 60, seconds % 60);
    // A fraction of a second only where the stored value holds one.
    if (milliseconds % 1000 != 0)
        std::snprintf(buf + length, sizeof buf - static_cast<std::size_t>(length), ".%03lld", milliseconds % 1000);
    return buf;
}

std::string currencyText(std::int64_t scaled) {
    bool negative = scaled < 0;
    // Negated as unsigned, since the lowest int64 has no positive counterpart. The sign is written
    // separately, or -5 would lose it: "-0.0005".
    std::uint64_t mag = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string frac = std::to_string(mag % 10000);
    return (negative ? "-" : "") + std::to_string(mag / 10000) + "." + std::string(4 - frac.size(), '0') + frac;
}

std::string decimalText(const jet::Decimal& d, unsigned scale) {
    std::string digits = jet::decimalDigits(d);
    if (scale > 0) {
        // Pads so that a digit stands before the point: "5" at scale 2 becomes "005", then "0.05".
        if (digits.size() <= scale)
            digits.insert(0, scale + 1 - digits.size(), '0');
        digits.insert(digits.size() - scale, ".");
    }
    // A zero stored with the negative flag prints without a minus.
    bool zero = d.high == 0 && d.low == 0;
    return (d.negative && !zero ? "-" : "") + digits;
}

std::string guidText(const jet::Guid& g) {
    const auto& b = g.bytes;
    char buf[40];
    // The first three groups are stored low byte first and are swapped here; the last eight bytes
    // print in order.
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return buf;
}

std::string hexText(const jet::Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0F]);
    }
    return out;
}

// Only decimals need the column, for their scale. An empty text stays an empty string, distinct
// from the nullopt of NULL.
std::optional<std::string> valueText(const jet::ColumnDef& column, const jet::Value& value) {
    struct Visitor {
        const jet::ColumnDef& column;
        std::optional<std::string> operator()(const jet::Null&) const { return std::nullopt; }
        std::optional<std::string> operator()(bool v) const { return v ? "1" : "0"; }
        std::optional<std::string> operator()(std::uint8_t v) const { return std::to_string(v); }
        std::optional<std::string> operator()(std::int16_t v) const { return std::to_string(v); }
        std::optional<std::string> operator()(std::int32_t v) const { return std::to_string(v); }
        std::optional<std::string> operator()(const jet::Currency& v) const { return currencyText(v.scaled); }
        std::optional<std::string> operator()(float v) const { return shortest(v); }
        std::optional<std::string> operator()(double v) const { return shortest(v); }
        std::optional<std::string> operator()(const jet::DateTime& v) const { return dateText(v.days); }
        std::optional<std::string> operator()(const jet::Guid& v) const { return guidText(v); }
        std::optional<std::string> operator()(const jet::Decimal& v) const { return decimalText(v, column.scale); }
        std::optional<std::string> operator()(const std::u16string& v) const { return jet::toUtf8(v); }
        std::optional<std::string> operator()(const jet::Bytes& v) const { return hexText(v); }
    };
    return std::visit(Visitor{column}, value);
}

}  // namespace jet4
