// Every engine message is built from its kind, its place and its message:
// one order of the place's parts, one quoting, one sentence.
#include <gtest/gtest.h>

#include "jet/base/error.h"

namespace {

using jet::ErrorContext;
using jet::ErrorKind;

// One message and the text it must become. The message is written as a thrower would give it,
// without a capital or full stop, and text is the whole of what the error says.
struct TextCase {
    const char* name;
    ErrorKind kind;
    ErrorContext context;
    const char* message;
    const char* text;
};

// The rows differ in which parts of the place are known. They also fix the edge cases: the first
// letter is raised only where the message opens the sentence, a full stop is not doubled, page 0
// is printed like any other page, and an empty message leaves no dangling colon.
const TextCase kTexts[] = {
    {"MessageAlone", ErrorKind::Usage, ErrorContext{}, "a row cursor has no row yet", "A row cursor has no row yet."},
    {"FileOnly", ErrorKind::Usage, ErrorContext{}.withFile("a.mdb"), "it is open for reading only",
     "The database 'a.mdb': it is open for reading only."},
    {"DamagedFile", ErrorKind::Damaged, ErrorContext{}.withFile("a.mdb"), "page 1 holds no page map",
     "The database 'a.mdb' is damaged: page 1 holds no page map."},
    {"DamagedWithoutFile", ErrorKind::Damaged, ErrorContext{}.withPage(12), "the tree is too deep",
     "Damaged: page 12: the tree is too deep."},
    {"EveryPartInOrder", ErrorKind::Damaged,
     ErrorContext{}.withFile("C:\\P\\a.mdb").withTable("Panel").withIndex("PrimaryKey").withColumn("Slot1").withPage(0),
     "the entry is too short",
     "The database 'C:\\P\\a.mdb' is damaged: table 'Panel', index 'PrimaryKey', column 'Slot1', page 0: "
     "the entry is too short."},
    {"TableAndColumn", ErrorKind::Constraint, ErrorContext{}.withTable("Rates").withColumn("Amount"), "the value is too long",
     "Table 'Rates', column 'Amount': the value is too long."},
    {"InUseSaysItAll", ErrorKind::InUse, ErrorContext{}.withFile("a.mdb"), "",
     "The database 'a.mdb' is in use by another program."},
    {"NoDoubleFullStop", ErrorKind::Unsupported, ErrorContext{}.withFile("a.mdb"), "it holds more than 2 GB.",
     "The database 'a.mdb': it holds more than 2 GB."},
    {"ApostrophesInNamesStay", ErrorKind::NotFound, ErrorContext{}.withFile("it's.mdb").withTable("O'Brien"),
     "there is no such table", "The database 'it's.mdb': table 'O'Brien': there is no such table."},
};

class ErrorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ErrorText, IsBuiltFromKindPlaceAndMessage) {
    const TextCase& c = GetParam();
    const jet::Error e(c.kind, c.message, c.context);
    EXPECT_EQ(std::string(e.what()), c.text);
    // The message stays as it was given; the capital, the place and the full stop belong to the
    // text alone.
    EXPECT_EQ(e.message(), c.message);
    // describe must give the same text without an error being made, so the two cannot drift apart.
    EXPECT_EQ(jet::describe(c.kind, c.context, c.message), c.text);
}

// The case names become test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorText, ::testing::ValuesIn(kTexts),
                         [](const ::testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

// A layer above fills in what the thrower did not know; what it knew stays,
// and the text follows.
TEST(ErrorText, LocateFillsOnlyTheMissingParts) {
    jet::Error e(ErrorKind::Damaged, "the page lists no entries", ErrorContext{}.withIndex("Code").withPage(7));
    // File and table are unknown to the error and are filled in. Index Other and page 3 meet
    // values already set, so Code and 7 stay.
    e.locate(ErrorContext{}.withFile("a.mdb").withTable("Master").withIndex("Other").withPage(3));
    EXPECT_EQ(e.context().index, "Code");
    EXPECT_EQ(e.context().page, 7u);
    // The text must be built anew after locate; one kept from the constructor would lack the file
    // and the table.
    EXPECT_EQ(std::string(e.what()),
              "The database 'a.mdb' is damaged: table 'Master', index 'Code', page 7: the page lists no entries.");
}

TEST(ErrorText, LocateReachesTheRethrownError) {
    try {
        try {
            // damaged throws by itself, with kind Damaged and this context, so no throw is written
            // here.
            ErrorContext{}.withPage(5).damaged("the page type 1 is not an index page");
        } catch (jet::Error& e) {
            // The error is caught by reference, so locate changes the very object in flight, and
            // the bare throw passes that object on. Caught by value, the added file and table
            // would be lost with the copy.
            e.locate(ErrorContext{}.withFile("a.mdb").withTable("Panel"));
            throw;
        }
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Damaged);
        EXPECT_EQ(std::string(e.what()),
                  "The database 'a.mdb' is damaged: table 'Panel', page 5: the page type 1 is not an index page.");
    }
}

}  // namespace
