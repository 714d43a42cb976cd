/*
 * Turns the text output of mdb-export into a header and rows, and gives tests the raw bytes and
 * the check result of a file. ExportTable splits the output into records and then each record into
 * values, and refuses a row whose length differs from the header's, so a position found by column
 * fits every exported row.
 */
#include "tests/install/table_export.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "tests/support/fixtures.h"

namespace unitsupport {

namespace {

// Unit and record separators cannot occur in the fixtures' values.
constexpr char kColumnSeparator = '\x1f';
constexpr char kRowSeparator = '\x1e';

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    // getline yields no part after a final separator, so a last empty value would be lost. With a
    // comma as separator, "a,b," gives "a" and "b" from the loop and the empty third part here.
    // Empty text gives no parts.
    if (!text.empty() && text.back() == separator)
        parts.emplace_back();
    return parts;
}

}  // namespace

std::size_t ExportedTable::column(const std::string& name) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] == name)
            return i;
    // A misspelt column name throws, so it cannot pass for a column without matches.
    throw std::invalid_argument("no column '" + name + "' in the export");
}

std::vector<std::vector<std::string>> ExportedTable::where(const std::string& name, const std::string& value) const {
    const std::size_t c = column(name);
    std::vector<std::vector<std::string>> out;
    for (const auto& row : rows)
        if (row.at(c) == value)
            out.push_back(row);
    return out;
}

ExportedTable ExportTable(const std::filesystem::path& file, const std::string& table) {
    using testsupport::shellQuote;
    int status = 0;
    // The octal codes 037 and 036 are the two separator constants above and must change with them.
    // Quoting is switched off, so values arrive bare, and null is written as kNull to keep it
    // apart from empty text.
    const std::string output = testsupport::run(
        "mdb-export -b hex -Q -d \"$(printf '\\037')\" -R \"$(printf '\\036')\" -0 " + shellQuote(kNull) + " -T '%Y-%m-%d %H:%M:%S' " +
            shellQuote(file.string()) + " " + shellQuote(table) + " 2>/dev/null",
        &status);
    if (status != 0)
        throw std::runtime_error("mdb-export failed on table '" + table + "' of " + file.string());
    std::vector<std::string> lines = Split(output, kRowSeparator);
    // A separator after the last record makes Split add an empty line, which is no row.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.empty())
        throw std::runtime_error("mdb-export gave no header for table '" + table + "'");
    ExportedTable exported;
    exported.columns = Split(lines.front(), kColumnSeparator);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        exported.rows.push_back(Split(lines[i], kColumnSeparator));
        if (exported.rows.back().size() != exported.columns.size())
            throw std::runtime_error("mdb-export row " + std::to_string(i) + " of '" + table + "' has " +
                                     std::to_string(exported.rows.back().size()) + " values");
    }
    return exported;
}

// A file that cannot be opened gives an empty string, not an exception.
std::string FileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int Jet4Check(const std::filesystem::path& file, std::string* output) {
    int status = 0;
    std::string text = testsupport::run(std::string(JET4_TOOL) + " check " + testsupport::shellQuote(file.string()) +
                                            " 2>&1",
                                        &status);
    if (output)
        *output = text;
    return status;
}

}  // namespace unitsupport
