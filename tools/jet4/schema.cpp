/*
 * Prints table definitions as tab-separated lines, for one named table or for each name the
 * database lists. runSchema opens the file and picks the tables; printTable writes a table line,
 * then its columns, then its indexes, with the small helpers giving the text of single fields.
 */
#include <iostream>
#include <string>

#include "jet/format/tdef.h"
#include "jet/os/drive_path.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tools/jet4/commands.h"
#include "tools/jet4/options.h"

namespace jet4 {

namespace {

// Storage kind comes first, so the list is never empty. The 0x80 bit counts only on Memo columns;
// on another type it adds nothing.
std::string columnFlags(const jet::ColumnDef& c) {
    std::string flags = c.isFixed() ? "fixed" : "variable";
    if (c.isAutoLong())
        flags += ",auto-number";
    if (c.isAutoGuid())
        flags += ",auto-guid";
    if (c.extraFlags & 0x01)
        flags += ",compressed";
    if (c.type == jet::ColumnType::Memo && (c.flags & 0x80))
        flags += ",hyperlink";
    return flags;
}

// Text length is held in bytes at two per character, so a length of 100 prints as (50), while the
// column line also shows the raw 100.
std::string columnType(const jet::ColumnDef& c) {
    std::string type = jet::typeName(c.type);
    if (c.type == jet::ColumnType::Text)
        type += "(" + std::to_string(c.length / 2) + ")";
    if (c.type == jet::ColumnType::Numeric)
        type += "(" + std::to_string(c.precision) + "," + std::to_string(c.scale) + ")";
    return type;
}

const char* yesNo(bool b) { return b ? "yes" : "no"; }

// One line per column and per logical index, fields separated by tabs.
void printTable(const jet::TableDef& def) {
    std::cout << "table\t" << def.name << "\n";
    for (const auto& c : def.columns)
        std::cout << "column\t" << c.name << "\t" << columnType(c) << "\t" << c.length << "\t" << columnFlags(c) << "\n";
    for (const auto& li : def.logicalIndexes) {
        // Name and kind come from the logical index; columns, uniqueness and null handling come
        // from the real index it points to.
        const jet::RealIndexDef& ri = def.realIndexes[li.realIndex];
        std::string cols;
        for (const auto& ic : ri.columns) {
            const jet::ColumnDef* c = def.columnByNumber(ic.columnNumber);
            if (!cols.empty())
                cols += ",";
            // A minus marks a descending column, and a number that matches no column prints as
            // itself: "Name,-#7".
            cols += (ic.ascending ? "" : "-") + (c ? c->name : "#" + std::to_string(ic.columnNumber));
        }
        bool primary = li.type == jet::LogicalIndexType::PrimaryKey;
        std::cout << "index\t" << li.name << "\t" << cols
                  << "\tunique=" << yesNo(jet::index::isUnique(def, li.realIndex)) << "\tprimary-key=" << yesNo(primary)
                  << "\tignore-nulls=" << yesNo(jet::index::ignoresNulls(def, li.realIndex));
        if (li.type == jet::LogicalIndexType::ForeignKey)
            std::cout << "\tforeign-key";
        std::cout << "\n";
    }
}

}  // namespace

int runSchema(const Args& args) {
    Parsed p = parseArgs(args, {}, 1, 2);
    auto db = jet::Database::open(jet::os::pathFromUtf8(p.positional[0]));
    if (p.positional.size() == 2) {
        printTable(db->table(p.positional[1])->def());
        return 0;
    }
    // The blank line goes before each table but the first, so none trails the output.
    bool first = true;
    for (const auto& name : db->tableNames()) {
        if (!first)
            std::cout << "\n";
        first = false;
        printTable(db->table(name)->def());
    }
    return 0;
}

}  // namespace jet4
