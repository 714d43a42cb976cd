/*
 * Turns an engine value into display text, and builds variants from UTF-8 text or from the local
 * clock. ToString visits the alternative held: plain kinds are converted on the spot, the others
 * go to the helpers in the unnamed namespace. Those helpers work from their arguments alone, and
 * the stored scale matters to a Decimal only. The text is meant for reading, so it need not
 * convert back to the same value.
 */
#include "platform/variant.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "jet/format/decimal_digits.h"
#include "jet/format/text.h"
#include "jet/os/local_time.h"

namespace platform {

namespace {

std::string formatDate(double days) {
    // OLE dates count days from 1899-12-30; the fraction is the time of day
    // (for negative dates too: -1.25 is 1899-12-29 06:00).
    const double whole = std::trunc(days);
    // For -1.25, whole is -1 and the fraction 0.25, hence 21600 seconds, or 06:00:00.
    const double fraction = std::fabs(days - whole);
    // Rounding to the nearest second can give a full 86400, as 2.999999 does (86399.9), which
    // would print as hour 24.
    auto seconds = static_cast<long long>(std::llround(fraction * 86400.0));
    long long dayNumber = static_cast<long long>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        dayNumber += days < 0 ? -1 : 1;
    }
    const std::chrono::sys_days epoch = std::chrono::year{1899} / 12 / 30;
    const std::chrono::year_month_day ymd{epoch + std::chrono::days{dayNumber}};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02lld:%02lld:%02lld", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return buffer;
}

std::string formatCurrency(std::int64_t scaled) {
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic keeps the lowest int64 value from overflowing.
    const auto magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string out = std::to_string(magnitude / 10000);
    // Adding 10000 keeps leading zeros: 120500 leaves 500, becomes "10500", then "0500", and is
    // trimmed to "05", giving 12.05.
    std::string fraction = std::to_string(magnitude % 10000 + 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) out += "." + fraction;
    return negative ? "-" + out : out;
}

std::string formatGuid(const jet::Guid& g) {
    const auto& b = g.bytes;
    char buffer[48];
    // The first three groups are stored low byte first, so their bytes are printed in reverse; the
    // last eight are printed in stored order.
    std::snprintf(buffer, sizeof buffer,
                  "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return buffer;
}

// The 128-bit magnitude in decimal, the scale's digits after the point.
std::string formatDecimal(const jet::Decimal& d, std::uint8_t scale) {
    std::string digits = jet::decimalDigits(d);
    if (scale > 0) {
        // Pads so that a digit stands before the point: "5" at scale 3 becomes "0005", then
        // "0.005". Trailing zeros stay, unlike in currency.
        if (digits.size() <= scale) digits = std::string(scale + 1 - digits.size(), '0') + digits;
        const std::size_t point = digits.size() - scale;
        digits = digits.substr(0, point) + "." + digits.substr(point);
    }
    return d.negative ? "-" + digits : digits;
}

std::string formatDouble(double v) {
    char buffer[64];
    // Fifteen significant digits hide binary noise, so 0.1 prints as 0.1.
    std::snprintf(buffer, sizeof buffer, "%.15g", v);
    return buffer;
}

}  // namespace

Variant::Variant(const std::string& utf8) : value_(jet::toUtf16(utf8)) {}

std::string Variant::ToString() const {
    struct Visitor {
        std::uint8_t scale;
        std::string operator()(const jet::Null&) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(std::uint8_t n) const { return std::to_string(n); }
        std::string operator()(std::int16_t n) const { return std::to_string(n); }
        std::string operator()(std::int32_t n) const { return std::to_string(n); }
        std::string operator()(const jet::Currency& c) const { return formatCurrency(c.scaled); }
        // Widening exposes the float's own rounding: 0.1f prints as 0.100000001490116.
        std::string operator()(float f) const { return formatDouble(static_cast<double>(f)); }
        std::string operator()(double d) const { return formatDouble(d); }
        std::string operator()(const jet::DateTime& d) const { return formatDate(d.days); }
        std::string operator()(const jet::Guid& g) const { return formatGuid(g); }
        std::string operator()(const jet::Decimal& d) const { return formatDecimal(d, scale); }
        std::string operator()(const std::u16string& s) const { return jet::toUtf8(s); }
        // Bytes are copied one to one, zeros included, so the result need not be valid UTF-8.
        std::string operator()(const jet::Bytes& b) const { return std::string(b.begin(), b.end()); }
    };
    return std::visit(Visitor{scale_}, value_);
}

Variant Now() { return Variant(jet::os::localNow()); }

}  // namespace platform
