// Every value jet4 exports from every Jet 4 fixture equals what mdbtools
// prints, once the two print formats are brought together; and jet4 lists
// the same tables as mdb-tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

#include "jet/create/create.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/csv.h"
#include "tests/support/fixtures.h"
#include "tests/support/jet4_fixtures.h"

namespace fs = std::filesystem;
using testsupport::CsvRecord;
using testsupport::run;
using testsupport::shellQuote;

namespace {

// mdb-export is told to print this for a null, so that a null can be told from an empty or
// ordinary text.
const std::string kNullMark = "@@NULL@@";
// The form both sides turn a null into. The leading control character keeps it apart from a text
// that reads NULL.
const std::string kNull = std::string("\x01") + "NULL";

// A final newline adds no empty line, and a last line without one is still kept: "a\nb\n" and
// "a\nb" both give a and b. Empty lines in between stay.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The parameter is unsigned char because tolower is undefined for the negative values a plain char
// can take.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Two digits make one byte, so 7B41 becomes "{A". An odd digit at the end is dropped, and a pair
// that does not start as a number makes stoi throw, which fails the test.
std::string unhex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// mdbtools prints a date to the nearest whole second, where jet4 adds the
// milliseconds that the value holds: ours, rounded the same way.
std::string toNearestSecond(const std::string& t) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (t.size() != 23 || std::sscanf(t.c_str(), "%d-%d-%dT%d:%d:%d.%d", &y, &mo, &d, &h, &mi, &s, &ms) != 7)
        return t;
    if (ms < 500)
        return t.substr(0, 19);
    using namespace std::chrono;
    const sys_seconds at = sys_days{year{y} / mo / d} + hours{h} + minutes{mi} + seconds{s + 1};
    const auto day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time{at - day};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02ld:%02ld:%02ld", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                  static_cast<long>(time.seconds().count()));
    return buf;
}

// One value as both tools agree to show it. mdbtools' own limits: binary
// stops at the first 00 byte, text at the first U+0000, type 0x11 prints
// nothing, GUIDs come out as the hex of their text without the fourth hyphen,
// hex is in capitals, and an empty text prints as NULL.
std::string ours(jet::ColumnType type, const testsupport::CsvField& f) {
    bool textual = type == jet::ColumnType::Text || type == jet::ColumnType::Memo;
    if (f.text.empty() && (!f.quoted || textual))
        return kNull;
    std::string t = f.text;
    switch (type) {
    case jet::ColumnType::Internal: return "(internal)";
    case jet::ColumnType::Binary:
        for (std::size_t i = 0; i + 1 < t.size(); i += 2)
            if (t.compare(i, 2, "00") == 0)
                return t.substr(0, i);
        return t;
    case jet::ColumnType::Text:
    case jet::ColumnType::Memo: return t.substr(0, t.find('\0'));
    case jet::ColumnType::Guid: return t.size() == 38 ? t.erase(24, 1) : t;
    case jet::ColumnType::DateTime: return toNearestSecond(t);
    default: return t;
    }
}

std::string theirs(jet::ColumnType type, const testsupport::CsvField& f) {
    // The mark counts as a null only when unquoted; the same characters in quotes are a stored
    // text.
    if (!f.quoted && f.text == kNullMark)
        return kNull;
    switch (type) {
    case jet::ColumnType::Internal: return "(internal)";
    case jet::ColumnType::Binary:
    case jet::ColumnType::Ole: return lower(f.text);
    case jet::ColumnType::Guid: return unhex(f.text);
    default: return f.text;
    }
}

using Rows = std::vector<std::vector<std::string>>;

// Record 0 is the header and is left out. Fields are matched to column types by position, and both
// sides come back sorted, so two results can be compared row by row whatever order the tools used.
Rows normalise(const std::vector<CsvRecord>& records, const jet::TableDef& def, bool mine) {
    Rows rows;
    for (std::size_t r = 1; r < records.size(); ++r) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < records[r].size() && i < def.columns.size(); ++i)
            row.push_back(mine ? ours(def.columns[i].type, records[r][i]) : theirs(def.columns[i].type, records[r][i]));
        rows.push_back(std::move(row));
    }
    // mdbtools lists a moved row where its data lies, not at its header slot.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Rows of each table of the file as jet4 exports them and as mdb-export
// does, in the form both agree on.
std::pair<Rows, Rows> bothExports(const fs::path& file, const std::string& name, const jet::TableDef& def) {
    int status = -1;
    auto mine = testsupport::parseCsv(
        run(std::string(JET4_TOOL) + " export " + shellQuote(file.string()) + " " + shellQuote(name), &status));
    EXPECT_EQ(status, 0);
    auto reference = testsupport::parseCsv(run("mdb-export -T '%Y-%m-%dT%H:%M:%S' -b hex -0 " + kNullMark + " " +
                                               shellQuote(file.string()) + " " + shellQuote(name)));
    EXPECT_FALSE(mine.empty());
    EXPECT_FALSE(reference.empty());
    if (mine.empty() || reference.empty())
        return {};
    EXPECT_EQ(mine[0].size(), def.columns.size());
    for (std::size_t i = 0; i < def.columns.size() && i < mine[0].size(); ++i)
        EXPECT_EQ(mine[0][i].text, reference[0].at(i).text);
    for (const auto& record : mine)
        EXPECT_EQ(record.size(), def.columns.size());
    return {normalise(mine, def, true), normalise(reference, def, false)};
}

void expectSameRows(const Rows& a, const Rows& b, const jet::TableDef& def) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t r = 0; r < a.size(); ++r)
        for (std::size_t c = 0; c < def.columns.size(); ++c)
            EXPECT_EQ(a[r].at(c), b[r].at(c)) << "column " << def.columns[c].name;
}

// Dates that hold a fraction of a second: jet4 prints the milliseconds,
// mdb-export the nearest second, and the two agree on the rest.
TEST(OracleDates, FractionsOfASecondAgreeWithMdbExportsNearestSecond) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "dates.mdb";
    jet::create::ColumnSpec when;
    when.name = "When";
    when.type = jet::ColumnType::DateTime;
    jet::create::createDatabase(file, {jet::create::TableSpec{"Dates", {when}, {}}});
    const double kSecond = 1.0 / 86400;
    // Away from midnight, day zero and the year 9999: there mdb-export prints
    // 1900-01-00T00:00:00 for a time with a fraction (for
    // 1899-12-30T18:00:00.400, 1899-12-30T23:59:59.300, 9999-12-31T00:59:59.500).
    const std::vector<double> dates = {45000.5, 45000.5 + 0.25 * kSecond, 45000.5 + 59.999 * kSecond,
                                       45000.5 + 0.6 * kSecond, 45000.75 + 0.4 * kSecond, 45000.0 + 3599.5004 * kSecond};
    {
        jet::OpenOptions o;
        o.mode = jet::OpenMode::Write;
        auto db = jet::Database::open(file, o);
        for (double days : dates)
            db->table("Dates")->insert(jet::Row{jet::DateTime{days}});
        db->commit();
    }
    auto db = jet::Database::open(file);
    const auto table = db->table("Dates");
    const jet::TableDef& def = table->def();
    const auto [mine, theirs] = bothExports(file, "Dates", def);
    expectSameRows(mine, theirs, def);
    int status = -1;
    const std::string csv = run(std::string(JET4_TOOL) + " export " + shellQuote(file.string()) + " Dates", &status);
    EXPECT_NE(csv.find("\r\n2023-03-15T12:00:59.999\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n2023-03-15T12:00:00\r\n"), std::string::npos) << csv;
}

class Oracle : public ::testing::TestWithParam<fs::path> {};

TEST_P(Oracle, TablesAsMdbTablesListsThem) {
    const fs::path& file = GetParam();
    int status = -1;
    std::string mine = run(std::string(JET4_TOOL) + " tables " + shellQuote(file.string()), &status);
    ASSERT_EQ(status, 0);
    std::string reference = run("mdb-tables -1 " + shellQuote(file.string()));
    // The lists are compared unsorted, so the order of the tables must agree as well as their
    // names.
    EXPECT_EQ(lines(mine), lines(reference));
}

TEST_P(Oracle, EveryValueAsMdbExportPrintsIt) {
    const fs::path& file = GetParam();
    auto db = jet::Database::open(file);
    for (const auto& name : db->tableNames()) {
        SCOPED_TRACE(name);
        auto table = db->table(name);
        const jet::TableDef& def = table->def();
        const auto [mine, theirs] = bothExports(file, name, def);
        expectSameRows(mine, theirs, def);
    }
}

std::string nameOf(const ::testing::TestParamInfo<fs::path>& info) { return testsupport::testNameOf(info.param); }

INSTANTIATE_TEST_SUITE_P(Jet4Fixtures, Oracle, ::testing::ValuesIn(testsupport::jet4Fixtures()), nameOf);
// With no fixtures at hand the list is empty, which googletest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Oracle);

}  // namespace
