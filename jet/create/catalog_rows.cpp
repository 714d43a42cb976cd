/*
 * Starts from a row of default values as wide as the table's definition and fills it one named
 * column at a time, so a finished row fits that definition and should not be used with another.
 */
#include "jet/create/catalog_rows.h"

#include "jet/base/error.h"
#include "jet/format/text.h"

namespace jet::create {

namespace {

void setColumn(std::vector<Value>& row, const TableDef& def, const char* name, Value value) {
    const ColumnDef* c = def.findColumn(name);
    if (!c)
        ErrorContext{}.withTable(def.name).damaged(std::string("the system table has no column ") + inQuotes(name));
    // findColumn points into def.columns, so the pointer difference is the column's position; row
    // must have been sized from the same def.
    row[static_cast<std::size_t>(c - def.columns.data())] = std::move(value);
}

}  // namespace

std::vector<Value> catalogRow(const TableDef& objects, const CatalogObject& o, DateTime now) {
    // Columns not set below, such as LvProp, keep the default Value.
    std::vector<Value> row(objects.columns.size());
    setColumn(row, objects, "Id", o.id);
    setColumn(row, objects, "ParentId", o.parentId);
    setColumn(row, objects, "Name", toUtf16(o.name));
    setColumn(row, objects, "Type", o.type);
    setColumn(row, objects, "DateCreate", now);
    setColumn(row, objects, "DateUpdate", now);
    setColumn(row, objects, "Owner", o.owner);
    setColumn(row, objects, "Flags", o.flags);
    return row;
}

std::vector<Value> aceRow(const TableDef& aces, std::int32_t objectId, const Bytes& sid, std::int32_t rights,
                          bool inheritable) {
    // Sized from the definition, so setColumn's positions stay within the row.
    std::vector<Value> row(aces.columns.size());
    setColumn(row, aces, "ObjectId", objectId);
    setColumn(row, aces, "SID", sid);
    setColumn(row, aces, "ACM", rights);
    setColumn(row, aces, "FInheritable", inheritable);
    return row;
}

}  // namespace jet::create
