#include "tests/install/built_database.h"

#include "jet/table/database.h"

namespace unitsupport {

void BuildDatabase(const std::filesystem::path& path, const std::vector<TableData>& tables,
                   std::uint32_t encodingKey) {
    std::vector<jet::create::TableSpec> specs;
    for (const auto& t : tables)
        specs.push_back(t.spec);
    jet::create::DatabaseOptions options;
    options.encodingKey = encodingKey;
    jet::create::createDatabase(path, specs, options);
    auto db = jet::Database::open(path, {jet::OpenMode::Write});
    for (const auto& t : tables) {
        auto table = db->table(t.spec.name);
        for (const auto& row : t.rows)
            table->insert(row);
    }
    db->commit();
}

jet::create::ColumnSpec Text(const std::string& name, std::uint16_t size) {
    jet::create::ColumnSpec c;
    c.name = name;
    c.type = jet::ColumnType::Text;
    c.size = size;
    return c;
}

jet::create::ColumnSpec Column(const std::string& name, jet::ColumnType type) {
    jet::create::ColumnSpec c;
    c.name = name;
    c.type = type;
    return c;
}

jet::create::IndexSpec PrimaryKey(const std::string& column) {
    jet::create::IndexSpec index;
    index.name = "PrimaryKey";
    index.columns = {{column, true}};
    index.primaryKey = true;
    return index;
}

jet::create::IndexSpec Index(const std::string& name, const std::string& column) {
    jet::create::IndexSpec index;
    index.name = name;
    index.columns = {{column, true}};
    return index;
}

// Widens each byte to one UTF-16 unit, which is right for ASCII only; a multi-byte UTF-8 character
// would become several wrong ones.
jet::Value T(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

jet::create::TableSpec PanelSpec(const std::vector<std::uint16_t>& bdSizes) {
    jet::create::TableSpec spec;
    spec.name = "Panel";
    spec.columns.push_back(Text("PanelName"));
    for (int n = 1; n <= 7; ++n)
        spec.columns.push_back(Text("SV" + std::to_string(n), 20));
    // Sizes {40, 10} give BD1 40, BD2 10 and the rest 30.
    for (std::size_t n = 1; n <= 7; ++n)
        spec.columns.push_back(Text("BD" + std::to_string(n), n <= bdSizes.size() ? bdSizes[n - 1] : 30));
    return spec;
}

jet::Row PanelRow(const std::string& name, const std::vector<std::string>& codes,
                  const std::vector<std::string>& captions) {
    jet::Row row{T(name)};
    // Codes {"A", "", "C"} fill positions 1 and 3 and leave 2 and 4 to 7 null, so captions start
    // at 8 however few codes are given. Entries past the seventh are ignored.
    for (std::size_t n = 0; n < 7; ++n)
        row.push_back(n < codes.size() && !codes[n].empty() ? T(codes[n]) : jet::Value{});
    for (std::size_t n = 0; n < 7; ++n)
        row.push_back(n < captions.size() && !captions[n].empty() ? T(captions[n]) : jet::Value{});
    return row;
}

}  // namespace unitsupport
