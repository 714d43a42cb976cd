/*
 * Feeds query texts to parse and checks the Query it returns: the selected items, the table and
 * the tree of conditions. The helper show turns that tree into one string, so a case can compare
 * nesting, operators and literals with a single expected text. Rejected queries go through
 * expectFailure instead, which is given the error code and the whole message, position included.
 * The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/sql/parser.h"
#include "tests/platform/expect_failure.h"

using platform::sql::Condition;
using platform::sql::parse;
using platform::sql::Query;
using platform::sql::SelectItem;

namespace {

// The condition as a compact text: (a = 'x' OR (b = 'y' AND c = 'z')).
std::string show(const Condition& c) {
    // Equals is the leaf that ends the recursion. The literal goes in as it is, with no doubling
    // of apostrophes, so a stored O'Brien shows as a='O'Brien'.
    if (c.kind == Condition::Kind::Equals)
        return (c.column.qualifier.empty() ? "" : c.column.qualifier + ".") + c.column.name + "='" + c.literal + "'";
    // Every other kind is a group and gets its own parentheses, so an operand that is itself a
    // group stays visible as nested.
    std::string out = "(";
    for (std::size_t i = 0; i < c.operands.size(); ++i) {
        if (i) out += c.kind == Condition::Kind::And ? " AND " : " OR ";
        out += show(c.operands[i]);
    }
    return out + ")";
}

}  // namespace

TEST(SqlParser, ReadsTheQueriesOfTheInstallation) {
    const Query check = parse("Select [Service] From [Master] Where [Service] = 'DHL-INT-DOC'");
    ASSERT_EQ(check.items.size(), 1u);
    EXPECT_EQ(check.items[0].kind, SelectItem::Kind::Column);
    EXPECT_EQ(check.items[0].ref.name, "Service");
    EXPECT_EQ(check.table, "Master");
    EXPECT_EQ(show(check.where), "Service='DHL-INT-DOC'");

    // A star behind a table name is AllColumns with the qualifier filled; the bare star of the
    // next query leaves it empty.
    const Query templ = parse("Select Master.* From [Master] Where Service = 'DHL-INT'");
    ASSERT_EQ(templ.items.size(), 1u);
    EXPECT_EQ(templ.items[0].kind, SelectItem::Kind::AllColumns);
    EXPECT_EQ(templ.items[0].ref.qualifier, "Master");

    // The two literals join into one query text; the space before the first closing quote keeps
    // the third comparison apart from the next Or.
    const Query panel = parse("Select * From [Panel] Where SV1 = 'DHL-INT' Or SV2 = 'DHL-INT' Or SV3 = 'DHL-INT' "
                              "Or SV4 = 'DHL-INT' Or SV5 = 'DHL-INT' Or SV6 = 'DHL-INT' Or SV7 = 'DHL-INT'");
    EXPECT_EQ(panel.items[0].kind, SelectItem::Kind::AllColumns);
    EXPECT_TRUE(panel.items[0].ref.qualifier.empty());
    EXPECT_EQ(panel.where.kind, Condition::Kind::Or);
    EXPECT_EQ(panel.where.operands.size(), 7u);  // one flat OR, not a chain of pairs
    EXPECT_EQ(panel.where.operands[6].column.name, "SV7");
}

TEST(SqlParser, PrecedenceParenthesesCaseAndLiterals) {
    struct Case {
        const char* sql;
        const char* condition;
    };
    // Without parentheses AND binds tighter than OR, so the first case groups b with c. Redundant
    // parentheses leave no trace, a literal on the left comes out on the right, a doubled
    // apostrophe becomes one, and a closing semicolon is accepted.
    const Case cases[] = {
        {"select * from t where a = 'x' or b = 'y' and c = 'z'", "(a='x' OR (b='y' AND c='z'))"},
        {"SELECT * FROM t WHERE (a = 'x' OR b = 'y') AND c = 'z'", "((a='x' OR b='y') AND c='z')"},
        {"SeLeCt * FrOm t WhErE ((a = 'x'))", "a='x'"},
        {"select * from t where 'x' = a", "a='x'"},
        {"select * from t where a = 'O''Brien'", "a='O'Brien'"},
        {"select * from t where a = ''", "a=''"},
        {"select * from t where a = 'x;y=z [w]'", "a='x;y=z [w]'"},
        {"select * from t where [t].[my col] = 'x'", "t.my col='x'"},
        {"select * from t where a = 'Zürich – €'", "a='Zürich – €'"},
        {"select * from t where a = 'x';", "a='x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(show(parse(c.sql).where), c.condition);
    }
}

TEST(SqlParser, ColumnListsAndBracketedNames) {
    const Query q = parse("select a, [b c], T.d, [T].[e] from [My Table]");
    ASSERT_EQ(q.items.size(), 4u);
    EXPECT_EQ(q.items[1].ref.name, "b c");
    EXPECT_EQ(q.items[2].ref.qualifier, "T");
    EXPECT_EQ(q.items[3].ref.name, "e");
    EXPECT_EQ(q.table, "My Table");
    EXPECT_FALSE(q.hasWhere);
    // Keywords stand as names only in brackets.
    EXPECT_EQ(parse("select [From] from [Where]").items[0].ref.name, "From");
}

TEST(SqlParser, AnythingOutsideTheSubsetIsASyntaxErrorThatShowsWhere) {
    struct Case {
        const char* sql;
        int position;
        const char* reason;
    };
    // Positions start at 1: in "Select * Frm t" the F is character 10. A missing end is reported
    // one past the last character, so the 13 characters of "Select * From" give 14, while an
    // unclosed literal or bracket is reported where it opens.
    const Case cases[] = {
        {"", 1, "expected SELECT, found the end of the query"},
        {"Selec * From t", 1, "expected SELECT, found 'Selec'"},
        {"Select * Frm t", 10, "expected FROM, found 'Frm'"},
        {"Select * From", 14, "expected a table name, found the end of the query"},
        {"Select * From t Order By a", 17, "expected WHERE or the end of the query, found 'Order'"},
        {"Select * From a, b", 16, "expected WHERE or the end of the query, found ','"},
        {"Select * From t Where a = 'x' Order By a", 31, "expected AND, OR or the end of the query, found 'Order'"},
        {"Select * From t Where a = b", 27, "expected a text literal in apostrophes, found 'b'"},
        {"Select * From t Where a <> 'x'", 25, "unexpected character '<'"},
        {"Select * From t Where a = 5", 27, "unexpected character '5'"},
        {"Select * From t Where a = \"x\"", 27, "unexpected character '\"'"},
        {"Select * From t Where a = 'x", 27, "a text literal without its closing apostrophe"},
        {"Select * From [t Where a = 'x'", 15, "a bracketed name without its closing ']'"},
        {"Select [] From t", 8, "an empty name '[]'"},
        {"Select * From t Where (a = 'x'", 31, "expected ')', found the end of the query"},
        {"Select * From t Where", 22, "expected a condition (a column, a text literal or '('), found the end of the query"},
        {"Select * From t Where a = 'x' And", 34, "expected a condition (a column, a text literal or '('), found the end of the query"},
        {"Select *, a From t", 9, "expected FROM, found ','"},
        {"Select a From t Where Or = 'x'", 23, "expected a condition (a column, a text literal or '('), found 'Or'"},
        {"Select * From t; x", 18, "expected WHERE or the end of the query, found 'x'"},
        {"Select * From t Where Ä = 'x' Or ö < 'y'", 36, "unexpected character '<'"},  // positions count characters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // The message repeats the query in full, so a row needs only its position and reason. In
        // the last row a count of UTF-8 bytes would give 38, as two letters before the '<' take
        // two bytes each.
        platformtest::expectFailure([&] { parse(c.sql); }, platform::ErrorCode::SyntaxError,
                                    std::string("Syntax error in query expression '") + c.sql + "' at character " +
                                        std::to_string(c.position) + ": " + c.reason + ".");
    }
}
