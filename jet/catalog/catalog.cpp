/*
 * Loads the table list from MSysObjects and refuses a catalog that contradicts itself. The reader
 * takes in every row first, finds the id of the 'Tables' container, then keeps the tables and
 * linked tables whose parent is that container. Local tables must also point at a definition page
 * that no other local table claims. Any contradiction throws a Damaged error, so a Catalog that is
 * returned has passed all these checks.
 */
#include "jet/catalog/catalog.h"

#include <optional>
#include <set>

#include "jet/format/row_cursor.h"
#include "jet/format/row_view.h"
#include "jet/format/tdef.h"
#include "jet/format/text.h"
#include "jet/layout/page.h"
#include "jet/pager/pager.h"

namespace jet {

namespace {

constexpr std::uint32_t kRootId = 0x0F000000u;
constexpr std::int32_t kContainer = 3;
constexpr std::int32_t kTable = 1;
constexpr std::int32_t kLinkedOdbc = 4;
constexpr std::int32_t kLinked = 6;
// Either of the two bits is enough to mark a table as a system table.
constexpr std::uint32_t kSystemFlags = 0x80000002u;

// The reference returned points into def, so def must outlive it and keep its columns in place.
const ColumnDef& requireColumn(const TableDef& def, const char* name, ColumnType type, const ErrorContext& where) {
    const ColumnDef* c = def.findColumn(name);
    if (!c || c->type != type)
        where.damaged("the catalog has no column " + inQuotes(name) + " of type " + typeName(type));
    return *c;
}

// The columns of one catalog row that the reader needs. A value that is null or of another type
// stays absent, and a missing name stays empty, so that the later passes decide which gaps matter.
struct RawObject {
    std::optional<std::int32_t> id, parent, flags;
    std::optional<std::int16_t> type;
    std::u16string name;
};

template <typename T>
std::optional<T> as(const Value& v) {
    if (auto p = std::get_if<T>(&v))
        return *p;
    return std::nullopt;
}

}  // namespace

Catalog Catalog::read(Pager& pager, const ErrorContext& fileWhere) {
    ErrorContext where = fileWhere.withTable("MSysObjects");
    Catalog cat;
    // The definition is read into the catalog itself because objectsDef() hands it out later; the
    // column references below point into it.
    cat.objects_ = readTableDef(pager, kObjectsPage, where);
    cat.objects_.name = "MSysObjects";
    cat.objects_.system = true;
    const TableDef& def = cat.objects_;
    const ColumnDef& idCol = requireColumn(def, "Id", ColumnType::Long, where);
    const ColumnDef& parentCol = requireColumn(def, "ParentId", ColumnType::Long, where);
    const ColumnDef& nameCol = requireColumn(def, "Name", ColumnType::Text, where);
    const ColumnDef& typeCol = requireColumn(def, "Type", ColumnType::Int, where);
    const ColumnDef& flagsCol = requireColumn(def, "Flags", ColumnType::Long, where);

    // Rows are collected before any is judged, since a table's row may come ahead of the row of
    // its container.
    std::vector<RawObject> objects;
    RowCursor cursor(pager, def, where);
    RowId id;
    while (cursor.next(id)) {
        RowAt at = resolveRow(pager, def, id, where);
        RowView row(at.bytes(), def, id, where);
        RawObject o;
        o.id = as<std::int32_t>(row.value(idCol, pager));
        o.parent = as<std::int32_t>(row.value(parentCol, pager));
        o.flags = as<std::int32_t>(row.value(flagsCol, pager));
        o.type = as<std::int16_t>(row.value(typeCol, pager));
        if (auto n = as<std::u16string>(row.value(nameCol, pager)))
            o.name = *n;
        objects.push_back(std::move(o));
    }

    std::optional<std::uint32_t> tablesId;
    for (const auto& o : objects) {
        // An absent type compares unequal to kContainer, so such rows drop out without a separate
        // test.
        if (o.type == kContainer && o.parent && static_cast<std::uint32_t>(*o.parent) == kRootId && o.id &&
            o.name == u"Tables") {
            if (tablesId)
                where.damaged("the catalog holds two 'Tables' containers");
            tablesId = static_cast<std::uint32_t>(*o.id);
        }
    }
    if (!tablesId)
        where.damaged("the catalog has no 'Tables' container");

    for (const auto& o : objects) {
        if (!o.type || !o.parent || static_cast<std::uint32_t>(*o.parent) != *tablesId)
            continue;
        if (*o.type != kTable && *o.type != kLinkedOdbc && *o.type != kLinked)
            continue;
        CatalogEntry e;
        e.name = toUtf8(o.name);
        e.type = *o.type;
        // Only rows already accepted as tables need an Id; other objects without one are passed
        // over.
        if (!o.id)
            where.damaged("the catalog row of table " + inQuotes(e.name) + " has no Id");
        e.id = static_cast<std::uint32_t>(*o.id);
        e.flags = o.flags ? static_cast<std::uint32_t>(*o.flags) : 0u;
        e.system = (e.flags & kSystemFlags) != 0;
        if (e.name.empty())
            where.damaged("the catalog holds a table without a name (Id " + std::to_string(e.id) + ")");
        if (!e.linked()) {
            ErrorContext tableWhere = fileWhere.withTable(e.name);
            std::uint32_t page = e.tdefPage();
            // tdefPage() keeps the low 24 bits, so a difference means the top byte is set: Id
            // 0x01000005 would give page 5 and is refused.
            if (page != e.id)
                tableWhere.damaged("its catalog Id " + std::to_string(e.id) + " is not a page number");
            // The number is checked before the page is fetched, so that a bad one is reported
            // against this table.
            checkPageNumber(pager, page, tableWhere, "the catalog's definition page");
            PageRef p = pager.page(page);
            if ((*p)[layout::page::kType] != layout::page::kTableDefinitionPage)
                tableWhere.damaged("its definition page " + std::to_string(page) + " has type " +
                                   std::to_string((*p)[layout::page::kType]));
        }
        cat.tables_.push_back(std::move(e));
    }
    std::set<std::uint32_t> pages;
    // insert reports false for a page already in the set, so the error names the later of the two
    // tables. Linked tables have no definition page here and are left out.
    for (const auto& e : cat.tables_)
        if (!e.linked() && !pages.insert(e.tdefPage()).second)
            fileWhere.withTable(e.name).damaged("its definition page " + std::to_string(e.tdefPage()) +
                                                " belongs to another table of the catalog too");
    // Every Jet database lists its catalog among its tables; a catalog that
    // does not has lost its container's id, and would read as empty.
    bool listsItself = false;
    for (const auto& e : cat.tables_)
        listsItself = listsItself || (!e.linked() && e.tdefPage() == kObjectsPage && sameName(e.name, "MSysObjects"));
    if (!listsItself)
        where.damaged("the catalog does not list MSysObjects among the tables");
    return cat;
}

const CatalogEntry* Catalog::find(std::string_view name) const {
    // The first match in catalog order wins. The pointer leads into tables_, so it must not
    // outlive the catalog's entries.
    for (const auto& e : tables_)
        if (sameName(e.name, name))
            return &e;
    return nullptr;
}

}  // namespace jet
