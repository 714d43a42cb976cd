/*
 * Checks how a file dialog's filter string is split at "|" into descriptions and pattern lists,
 * and how a string that does not split into pairs is refused.
 */
#include "ui/file_filter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Patterns that differ only in case are both kept, and an empty pattern text gives an empty list,
// not a list with one empty pattern.
TEST(ParseFilter, PairsDescriptionsWithTheirPatterns) {
    const struct {
        const char* filter;
        std::vector<ui::FilterEntry> entries;
    } cases[] = {
        {"Parcelon Database (Parcelon.mdb)|Parcelon.mdb", {{"Parcelon Database (Parcelon.mdb)", {"Parcelon.mdb"}}}},
        {"Access|*.mdb;*.MDB|All|*.*", {{"Access", {"*.mdb", "*.MDB"}}, {"All", {"*.*"}}}},
        {"Nothing|", {{"Nothing", {}}}},
    };
    for (const auto& c : cases) {
        const std::vector<ui::FilterEntry> entries = ui::ParseFilter(c.filter);
        // Stops the test here on a mismatch, since the loop below indexes both lists.
        ASSERT_EQ(entries.size(), c.entries.size()) << c.filter;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].description, c.entries[i].description) << c.filter;
            EXPECT_EQ(entries[i].patterns, c.entries[i].patterns) << c.filter;
        }
    }
}

TEST(ParseFilter, AnUnpairedTextIsRefusedByName) {
    // These split into one, one and three texts, so a description is left without patterns.
    for (const char* filter : {"", "Parcelon.mdb", "A|*.a|B"}) {
        try {
            ui::ParseFilter(filter);
            ADD_FAILURE() << "accepted \"" << filter << "\"";
        } catch (const std::invalid_argument& error) {
            // The message must quote the whole filter, so for the empty one it must contain "".
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + filter + "\""), std::string::npos)
                << error.what();
        }
    }
}

}  // namespace
