/*
 * Pins the exact SQL texts the install steps use, and that a code's apostrophes are doubled so
 * that it cannot end its own literal.
 */
#include "install/query_texts.h"

#include <gtest/gtest.h>

using namespace install;

namespace {

TEST(QueryTexts, AreExactlyTheStepsQueries) {
    EXPECT_EQ(MasterCheckQuery("DHL-INT-DOC"), "Select [Service] From [Master] Where [Service] = 'DHL-INT-DOC'");
    EXPECT_EQ(MasterTemplateQuery("DHL-INT"), "Select Master.* From [Master] Where Service = 'DHL-INT'");
    EXPECT_EQ(PanelCheckQuery("C"),
              "Select * From [Panel] Where [SV1] = 'C' Or [SV2] = 'C' Or [SV3] = 'C' Or [SV4] = 'C' Or "
              "[SV5] = 'C' Or [SV6] = 'C' Or [SV7] = 'C'");
    EXPECT_EQ(PanelTemplateQuery("T"),
              "Select * From [Panel] Where SV1 = 'T' Or SV2 = 'T' Or SV3 = 'T' Or SV4 = 'T' Or SV5 = 'T' Or "
              "SV6 = 'T' Or SV7 = 'T'");
}

TEST(QueryTexts, DoubleEveryApostropheOfACode) {
    // A pair already in the code is doubled as well, giving four.
    EXPECT_EQ(QuotedCode("O'NEIL''S"), "O''NEIL''''S");
    EXPECT_EQ(MasterCheckQuery("x' Or '1' = '1"),
              "Select [Service] From [Master] Where [Service] = 'x'' Or ''1'' = ''1'");
    // SV7 = '''' is ten characters long, so finding it at size minus 10 shows that it ends the
    // query.
    EXPECT_EQ(PanelTemplateQuery("'").find("SV7 = ''''"), PanelTemplateQuery("'").size() - 10);
}

}  // namespace
