// Small databases made by our engine for the cases the Parcelon fixtures do
// not hold: tables given as specs and rows of values.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "jet/create/create.h"
#include "jet/table/table.h"

namespace unitsupport {

struct TableData {
    jet::create::TableSpec spec;
    std::vector<jet::Row> rows;  // values by position in spec.columns
};

// Creates `path` with the tables, inserting the rows in order.
void BuildDatabase(const std::filesystem::path& path, const std::vector<TableData>& tables,
                   std::uint32_t encodingKey = 0);

// Column and index specs, shortest form.
jet::create::ColumnSpec Text(const std::string& name, std::uint16_t size = 50);
jet::create::ColumnSpec Column(const std::string& name, jet::ColumnType type);
jet::create::IndexSpec PrimaryKey(const std::string& column);
jet::create::IndexSpec Index(const std::string& name, const std::string& column);

// A text value.
jet::Value T(const std::string& ascii);

// Panel: PanelName, then SV1..SV7, then BD1..BD7 (BD n of `bdSizes[n-1]`
// characters when given), then `extra` columns.
jet::create::TableSpec PanelSpec(const std::vector<std::uint16_t>& bdSizes = {});
// A panel row for PanelSpec(): name, seven codes, seven captions ("" = null).
jet::Row PanelRow(const std::string& name, const std::vector<std::string>& codes,
                  const std::vector<std::string>& captions = {});

}  // namespace unitsupport
