// Unique, required and ignore-nulls indexes over two columns, as rows added
// or changed through an updatable recordset meet them: a refusal carries the
// platform's own error and leaves the file as it was; a row let through gets
// the index entries the rules give, and the file checks clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "jet/table/database.h"
#include "tests/platform/expect_failure.h"
#include "tests/platform/platform_fixture.h"
#include "tests/support/jet_builder.h"

using namespace platformtest;
using platform::ErrorCode;

namespace {

// The values of T.A (text) and T.B (long); nothing is a null.
struct Key {
    std::optional<std::u16string> a;
    std::optional<std::int32_t> b;
};

struct Case {
    const char* name;
    bool unique, ignoreNulls, required;  // of the index AB on (A, B)
    std::vector<Key> stored;             // rows in T before
    Key written;                         // a new row, or with byUpdate the last stored row changed to it
    bool byUpdate;
    std::optional<ErrorCode> refusal;
    const char* refusedColumn;           // RequiredValue: the field named
    std::size_t entries;                 // AB's entries once the row is in
};

const std::optional<std::u16string> kNoText;
const std::optional<std::int32_t> kNoLong;

const Case kCases[] = {
    // Unique: equal key bytes collide unless every key column is null.
    {"WholeKeyTwice", true, false, false, {{u"x", 1}}, {u"x", 1}, false, ErrorCode::DuplicateKey, "", 0},
    {"PartlyNullKeyTwice", true, false, false, {{u"x", kNoLong}}, {u"x", kNoLong}, false, ErrorCode::DuplicateKey, "", 0},
    {"PartlyNullKeyTwiceInOtherCase", true, false, false, {{u"x", kNoLong}}, {u"X", kNoLong}, false,
     ErrorCode::DuplicateKey, "", 0},
    {"NullFirstColumnTwice", true, false, false, {{kNoText, 7}}, {kNoText, 7}, false, ErrorCode::DuplicateKey, "", 0},
    {"PartlyNullKeyTwiceByUpdate", true, false, false, {{u"x", kNoLong}, {u"y", kNoLong}}, {u"x", kNoLong}, true,
     ErrorCode::DuplicateKey, "", 0},
    {"PartlyNullKeysThatDiffer", true, false, false, {{u"x", kNoLong}}, {u"y", kNoLong}, false, std::nullopt, "", 2},
    {"AllNullKeyTwice", true, false, false, {{kNoText, kNoLong}}, {kNoText, kNoLong}, false, std::nullopt, "", 2},
    {"AllNullKeyTwiceByUpdate", true, false, false, {{kNoText, kNoLong}, {u"y", 1}}, {kNoText, kNoLong}, true,
     std::nullopt, "", 2},
    // Ignore nulls: only a row whose key columns are all null has no entry.
    {"IgnoreNullsAllNull", true, true, false, {{kNoText, kNoLong}}, {kNoText, kNoLong}, false, std::nullopt, "", 0},
    {"IgnoreNullsPartlyNull", true, true, false, {{u"x", 1}}, {u"x", kNoLong}, false, std::nullopt, "", 2},
    {"IgnoreNullsPartlyNullTwice", true, true, false, {{u"x", kNoLong}}, {u"x", kNoLong}, false,
     ErrorCode::DuplicateKey, "", 0},
    // Required: no key column may be null, whichever it is.
    {"RequiredSecondNull", false, false, true, {}, {u"x", kNoLong}, false, ErrorCode::RequiredValue, "T.B", 0},
    {"RequiredFirstNull", false, false, true, {}, {kNoText, 1}, false, ErrorCode::RequiredValue, "T.A", 0},
    {"RequiredByUpdate", true, false, true, {{u"x", 1}}, {u"x", kNoLong}, true, ErrorCode::RequiredValue, "T.B", 0},
    {"RequiredWholeKey", false, false, true, {{u"x", 1}}, {u"x", 1}, false, std::nullopt, "", 2},
};

// T: ID (auto-number, primary key), A, B, and the index AB of the case.
std::filesystem::path build(const testsupport::TempDir& dir, const Case& c) {
    jet::create::TableSpec spec{"T",
                                {testsupport::autoNumberColumn("ID"), testsupport::textColumn("A", 10),
                                 testsupport::column("B", jet::ColumnType::Long)},
                                {testsupport::primaryKey({"ID"})}};
    jet::create::IndexSpec ab = testsupport::indexOn("AB", {"A", "B"}, c.unique);
    ab.ignoreNulls = c.ignoreNulls;
    ab.required = c.required;
    spec.indexes.push_back(ab);
    std::vector<jet::Row> rows;
    for (const Key& k : c.stored)
        rows.push_back({jet::Value{}, k.a ? jet::Value(*k.a) : jet::Value{}, k.b ? jet::Value(*k.b) : jet::Value{}});
    return testsupport::DatabaseBuilder().table(spec).rows("T", rows).build(dir.path() / (std::string(c.name) + ".mdb"));
}

void write(const std::filesystem::path& file, const Case& c) {
    auto rs = query(connect(file), "Select * From T", platform::adLockOptimistic);
    if (c.byUpdate)
        for (std::size_t i = 1; i < c.stored.size(); ++i) rs->MoveNext();
    else
        rs->AddNew();
    rs->Fields().Item("A").SetValue(c.written.a ? platform::Variant(*c.written.a) : platform::Variant::Null());
    rs->Fields().Item("B").SetValue(c.written.b ? platform::Variant(*c.written.b) : platform::Variant::Null());
    rs->Update();
}

std::string refusalText(const Case& c) {
    if (*c.refusal == ErrorCode::RequiredValue)
        return "The field '" + std::string(c.refusedColumn) +
               "' cannot contain a Null value because the Required property for this field is set to True. Enter a "
               "value in this field.";
    return "The changes you requested to the table 'T' were not successful because they would create duplicate "
           "values in the index, primary key, or relationship ('AB'). Change the data in the field or fields that "
           "contain duplicate data, remove the index, or redefine the index to permit duplicate entries and try again.";
}

std::size_t entriesOfAB(const std::filesystem::path& file) {
    auto table = jet::Database::open(file)->table("T");
    std::size_t entries = 0;
    jet::index::IndexEntry entry;
    for (auto walk = table->walkIndex(table->realIndexOf(1)); walk.next(entry);) ++entries;
    return entries;
}

std::size_t exportedRows(const std::filesystem::path& file) {
    int status = -1;
    const std::string out = testsupport::run("mdb-export " + testsupport::shellQuote(file.string()) + " T", &status);
    EXPECT_EQ(status, 0);
    return static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) - 1;  // less the header
}

}  // namespace

TEST(KeyRules, TwoColumnIndexesRefuseOrStoreAsTheirRulesSay) {
    testsupport::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto file = build(dir, c);
        const std::string before = testsupport::fileDigest(file);
        if (c.refusal) {
            expectFailure([&] { write(file, c); }, *c.refusal, refusalText(c));
            EXPECT_EQ(testsupport::fileDigest(file), before);
            continue;
        }
        write(file, c);
        EXPECT_EQ(entriesOfAB(file), c.entries);
        EXPECT_EQ(exportedRows(file), c.stored.size() + (c.byUpdate ? 0 : 1));
        EXPECT_JET4_CHECK_OK(file);
    }
}
