#include <iostream>

#include "jet/os/drive_path.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tools/jet4/commands.h"
#include "tools/jet4/csv.h"
#include "tools/jet4/options.h"
#include "tools/jet4/progress.h"
#include "tools/jet4/value_text.h"

namespace jet4 {

int runExport(const Args& args) {
    Parsed p = parseArgs(args, {}, 2, 2);
    auto db = jet::Database::open(jet::os::pathFromUtf8(p.positional[0]));
    auto table = db->table(p.positional[1]);
    const auto& columns = table->def().columns;

    // Records stream out a row at a time (memory stays flat); a damaged row
    // ends the export with an error on stderr and exit status 1, and so does
    // an output that takes no more (main says so), at once.
    std::vector<std::optional<std::string>> fields;
    for (const auto& c : columns)
        fields.emplace_back(c.name);
    std::ostream& out = std::cout;
    writeCsvRecord(out, fields);

    Progress progress("export", "rows", table->def().rowCount, Progress::Output::WhileWorking);
    std::uint64_t rows = 0;
    auto scanner = table->scan();
    jet::RowId id;
    while (out && scanner.next(id)) {
        jet::Row row = table->read(id);
        for (std::size_t i = 0; i < columns.size(); ++i)
            fields[i] = valueText(columns[i], row[i]);
        writeCsvRecord(out, fields);
        if (++rows % 1024 == 0)
            progress.update(rows);
    }
    return 0;
}

}  // namespace jet4
