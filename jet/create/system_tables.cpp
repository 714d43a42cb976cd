/*
 * Describes Jet's four system tables with the same specs used for user tables, lays them out
 * through layoutTable, and then patches the results with what a spec cannot express: the system
 * table type, column and index flags, and wider binary columns. The order of the returned list
 * matters, because createDatabase picks tables out of it by position.
 */
#include "jet/create/system_tables.h"

#include "jet/create/create.h"
#include "jet/create/table_layout.h"

namespace jet::create {

namespace {

// A size of 0 suits the types that ignore it; Text and Binary columns here pass 255.
ColumnSpec col(const char* name, ColumnType type, std::uint16_t size = 0) {
    ColumnSpec c;
    c.name = name;
    c.type = type;
    c.size = size;
    c.compressed = false;  // Jet's own tables store names plainly
    return c;
}

// Makes a plain ascending index that allows duplicates; the caller sets primaryKey or unique
// afterwards.
IndexSpec idx(const char* name, std::vector<const char*> columns) {
    IndexSpec s;
    s.name = name;
    for (const char* c : columns)
        s.columns.push_back({c, true});
    return s;
}

// Jet marks its own tables 'S', their columns with 0x10, and the security
// id columns with 0x20; its indexes carry flags unlike Access's user indexes.
TableDef asJetSystemTable(TableDef def, const std::vector<std::uint8_t>& indexFlags) {
    def.tableType = 0x53;
    for (ColumnDef& c : def.columns) {
        // Added with OR, so flags already set by layoutTable survive. The index flags below are
        // replaced outright.
        c.flags |= 0x10;
        if (c.name == "Owner" || c.name == "SID")
            c.flags |= 0x20;
    }
    // Flags are matched by position, so indexFlags needs at least one value per real index:
    // MSysObjects has two indexes and passes two.
    for (std::size_t i = 0; i < def.realIndexes.size(); ++i)
        def.realIndexes[i].flags = indexFlags[i];
    return def;
}

}  // namespace

std::vector<TableDef> systemTableLayouts(std::uint16_t sortOrder, std::uint8_t sortVersion) {
    using T = ColumnType;
    TableSpec objects{"MSysObjects",
                      {col("Id", T::Long), col("ParentId", T::Long), col("Name", T::Text, 255), col("Type", T::Int),
                       col("DateCreate", T::DateTime), col("DateUpdate", T::DateTime), col("Owner", T::Binary, 255),
                       col("Flags", T::Long), col("Database", T::Memo), col("Connect", T::Memo),
                       col("ForeignName", T::Text, 255), col("RmtInfoShort", T::Binary, 255),
                       col("RmtInfoLong", T::Ole), col("Lv", T::Ole), col("LvProp", T::Ole), col("LvModule", T::Ole),
                       col("LvExtra", T::Ole)},
                      {idx("Id", {"Id"}), idx("ParentIdName", {"ParentId", "Name"})}};
    // Indexes are addressed by their place in the list above: 0 is Id, 1 is ParentIdName.
    // Reordering that list would move these settings to the wrong index.
    objects.indexes[0].primaryKey = true;
    objects.indexes[1].unique = true;
    TableSpec aces{"MSysACEs",
                   {col("ObjectId", T::Long), col("SID", T::Binary, 255), col("ACM", T::Long),
                    col("FInheritable", T::Bool)},
                   {idx("ObjectId", {"ObjectId"})}};
    TableSpec queries{"MSysQueries",
                      {col("ObjectId", T::Long), col("Attribute", T::Byte), col("Order", T::Binary, 255),
                       col("Name1", T::Text, 255), col("Name2", T::Text, 255), col("Expression", T::Memo),
                       col("Flag", T::Int), col("LvExtra", T::Long)},
                      {idx("ObjectIdAttribute", {"ObjectId", "Attribute", "Order"})}};
    queries.indexes[0].primaryKey = true;
    TableSpec relationships{"MSysRelationships",
                            {col("szRelationship", T::Text, 255), col("grbit", T::Long), col("ccolumn", T::Long),
                             col("icolumn", T::Long), col("szObject", T::Text, 255), col("szColumn", T::Text, 255),
                             col("szReferencedObject", T::Text, 255), col("szReferencedColumn", T::Text, 255)},
                            {idx("szObject", {"szObject"}), idx("szReferencedObject", {"szReferencedObject"}),
                             idx("szRelationship", {"szRelationship"})}};
    // Binary(255) system columns are declared 510 bytes long in Jet's files.
    auto widenBinary = [](TableDef def) {
        // Done on the finished layout because a ColumnSpec allows at most 255 bytes for Binary.
        // Text columns keep their length.
        for (ColumnDef& c : def.columns)
            if (c.type == ColumnType::Binary)
                c.length = 510;
        return def;
    };
    // createDatabase takes element 0 as MSysObjects and element 1 as MSysACEs, so those two must
    // stay first.
    return {
        asJetSystemTable(widenBinary(layoutTable(objects, sortOrder, sortVersion)), {0x81, 0x81}),
        asJetSystemTable(widenBinary(layoutTable(aces, sortOrder, sortVersion)), {0x88}),
        asJetSystemTable(widenBinary(layoutTable(queries, sortOrder, sortVersion)), {0x81}),
        asJetSystemTable(widenBinary(layoutTable(relationships, sortOrder, sortVersion)), {0x82, 0x82, 0x82}),
    };
}

}  // namespace jet::create
