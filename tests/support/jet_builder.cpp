/*
 * Builds test databases in two stages. The helper functions fill table, column and index specs,
 * and a DatabaseBuilder collects those with rows and options in memory. Nothing reaches the disk
 * until build(), which creates the file from the specs and then reopens it to insert the rows. The
 * last functions serve checks on a finished file: one runs the checker as a command, another
 * condenses the bytes into a string to compare.
 */
#include "tests/support/jet_builder.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "jet/format/text.h"
#include "jet/table/database.h"
#include "tests/support/fixtures.h"

namespace testsupport {

jc::ColumnSpec column(std::string name, jet::ColumnType type, std::uint16_t size) {
    jc::ColumnSpec c;
    c.name = std::move(name);
    c.type = type;
    c.size = size;
    return c;
}

jc::ColumnSpec textColumn(std::string name, std::uint16_t characters) {
    return column(std::move(name), jet::ColumnType::Text, characters);
}

jc::ColumnSpec autoNumberColumn(std::string name) {
    jc::ColumnSpec c = column(std::move(name), jet::ColumnType::Long);
    c.autoNumber = true;
    return c;
}

jc::IndexSpec primaryKey(std::vector<std::string> columns, std::string name) {
    jc::IndexSpec s = indexOn(std::move(name), std::move(columns), true);
    s.primaryKey = true;
    return s;
}

jc::IndexSpec indexOn(std::string name, std::vector<std::string> columns, bool unique) {
    jc::IndexSpec s;
    s.name = std::move(name);
    for (auto& c : columns)
        s.columns.push_back({std::move(c), true});
    s.unique = unique;
    return s;
}

DatabaseBuilder& DatabaseBuilder::table(jc::TableSpec spec) {
    tables_.push_back(std::move(spec));
    return *this;
}

DatabaseBuilder& DatabaseBuilder::rows(std::string table, std::vector<jet::Row> rows) {
    // A list of pairs, not a map: a table may be given rows more than once, and they go in by
    // order of the calls.
    rows_.emplace_back(std::move(table), std::move(rows));
    return *this;
}

DatabaseBuilder& DatabaseBuilder::encoded(std::uint32_t key) {
    options_.encodingKey = key;
    return *this;
}

// Reads the collected specs and rows without consuming them, so one builder can write several
// files at different paths.
std::filesystem::path DatabaseBuilder::build(const std::filesystem::path& path) const {
    jc::createDatabase(path, tables_, options_);
    if (!rows_.empty()) {
        auto db = jet::Database::open(path, {jet::OpenMode::Write});
        for (const auto& [name, rows] : rows_) {
            auto t = db->table(name);
            for (const auto& row : rows)
                t->insert(row);
        }
        // One commit covers the rows of all tables; an insert that throws leaves before reaching
        // it.
        db->commit();
    }
    return path;
}

DatabaseBuilder parcelonBuilder(const demo::parcelon::Shape& shape) {
    DatabaseBuilder b;
    b.table(demo::parcelon::masterSpec(shape)).table(demo::parcelon::panelSpec(shape));
    b.rows("Master", demo::parcelon::masterRows(shape)).rows("Panel", demo::parcelon::panelRows(shape));
    return b;
}

std::vector<jet::Row> emptySlotPanels(const demo::parcelon::Shape& shape, std::size_t count) {
    jc::TableSpec spec = demo::parcelon::panelSpec(shape);
    std::vector<jet::Row> rows;
    for (std::size_t n = 0; n < count; ++n) {
        // Columns that match none of the names below keep the value a new Row starts with.
        jet::Row row(spec.columns.size());
        for (std::size_t i = 0; i < spec.columns.size(); ++i) {
            const std::string& name = spec.columns[i].name;
            if (jet::sameName(name, "PanelName")) {
                std::string text = "Panel " + std::to_string(n + 1);
                // Widens char by char, which is right only because the text is plain ASCII.
                row[i] = std::u16string(text.begin(), text.end());
            } else if (jet::sameName(name, "Position")) {
                // Keeps the value within 16 signed bits, so positions repeat: n = 30000 gives
                // "Panel 30001" at position 0.
                row[i] = static_cast<std::int16_t>(n % 30000);
            } else if (jet::sameName(name, "Visible")) {
                row[i] = true;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string jet4Check(const std::filesystem::path& file, int* status) {
    return run(std::string(JET4_TOOL) + " check " + shellQuote(file.string()) + " 2>&1", status);
}

std::u16string repeatedText(std::u16string_view unit, std::size_t characters) {
    std::u16string s;
    // Appends whole units, then cuts the excess: "abc" to 7 characters grows to 9 and ends as
    // "abcabca". The unit must not be empty unless characters is 0, as only growth ends the loop.
    while (s.size() < characters)
        s += unit;
    s.resize(characters);
    return s;
}

std::string fileDigest(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    std::uint64_t length = 0;
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) {
        // Without the cast, bytes from 0x80 up would sign-extend where char is signed and alter
        // the high bits of h.
        h = (h ^ static_cast<unsigned char>(*it)) * 1099511628211ull;
        ++length;
    }
    // Needs at most 38: 16 hex digits, the slash, 20 decimal digits and the terminator.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%016llx/%llu", static_cast<unsigned long long>(h),
                  static_cast<unsigned long long>(length));
    return buf;
}

}  // namespace testsupport
