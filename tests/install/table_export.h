// Tables as mdbtools sees them, the independent oracle for what the
// installation wrote: every value as text, null apart from the empty text.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace unitsupport {

inline const std::string kNull = "<NULL>";

struct ExportedTable {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;  // in the order mdb-export gives them

    std::size_t column(const std::string& name) const;
    // The rows whose `column` holds `value` exactly.
    std::vector<std::vector<std::string>> where(const std::string& name, const std::string& value) const;
};

// mdb-export of one table (binary values in hex, dates to the second).
ExportedTable ExportTable(const std::filesystem::path& file, const std::string& table);

// The whole file, to show that a run wrote nothing.
std::string FileBytes(const std::filesystem::path& file);

// `jet4 check` on the file: its exit status and output.
int Jet4Check(const std::filesystem::path& file, std::string* output = nullptr);

}  // namespace unitsupport
