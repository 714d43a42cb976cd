// Names told apart through nameKey (a set of keys) must be told apart exactly
// as sameName does pair by pair: letter case aside, in ASCII and beyond.
#include <gtest/gtest.h>

#include "jet/format/text.h"

namespace {

struct Pair {
    const char* a;
    const char* b;
    bool same;
};

const Pair kPairs[] = {
    {"Service", "SERVICE", true},
    {"Service", "Services", false},
    {"ID", "Id", true},
    {"a_1", "A_1", true},
    {"Stra\xc3\x9f" "e", "STRA\xc3\x9f" "E", true},  // ß has no capital here: stays itself
    {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", true},      // été / ÉTÉ
    {"\xc3\xbf", "\xc5\xb8", true},                        // ÿ / Ÿ
    {"\xce\xb1\xce\xb2", "\xce\x91\xce\x92", true},        // αβ / ΑΒ
    {"\xd0\xb4\xd0\xb0", "\xd0\x94\xd0\x90", true},        // да / ДА
    {"\xc3\xa9", "e", false},
    {"\x80", "\xef\xbf\xbd", true},                        // a stray byte reads as U+FFFD
    {"", "", true},
};

TEST(NameKey, EqualExactlyWhenSameNameSaysTheSame) {
    for (const Pair& p : kPairs) {
        EXPECT_EQ(jet::sameName(p.a, p.b), p.same) << p.a << " / " << p.b;
        EXPECT_EQ(jet::nameKey(p.a) == jet::nameKey(p.b), p.same) << p.a << " / " << p.b;
    }
}

}  // namespace
