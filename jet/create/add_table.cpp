// A new, empty table in an existing database: its pages first, then the
// catalog row that makes it exist, then its permission rows. A crash before
// the catalog row leaves only unreferenced pages behind.
#include <algorithm>

#include "jet/base/error.h"
#include "jet/catalog/catalog.h"
#include "jet/create/catalog_rows.h"
#include "jet/create/create.h"
#include "jet/create/table_layout.h"
#include "jet/create/table_pages.h"
#include "jet/format/header.h"
#include "jet/format/page_allocator.h"
#include "jet/format/tdef.h"
#include "jet/format/text.h"
#include "jet/os/drive_path.h"
#include "jet/os/local_time.h"
#include "jet/pager/write_batch.h"
#include "jet/table/database.h"
#include "jet/table/table.h"

namespace jet::create {

namespace {

std::size_t position(const TableDef& def, const char* name) {
    const ColumnDef* c = def.findColumn(name);
    if (!c)
        ErrorContext{}.withTable(def.name).damaged(std::string("the system table has no column ") + inQuotes(name));
    return static_cast<std::size_t>(c - def.columns.data());
}

struct CatalogFacts {
    std::int32_t tablesId = kTablesId;
    Bytes owner = {0xA6, 0x33};  // Jackcess's fallback when MSysDb has none
};

// The Tables container's id and the database's owner, as the catalog holds them.
CatalogFacts catalogFacts(Table& objects) {
    const TableDef& def = objects.def();
    std::size_t id = position(def, "Id"), parent = position(def, "ParentId"), name = position(def, "Name"),
                type = position(def, "Type"), owner = position(def, "Owner");
    CatalogFacts facts;
    bool foundTables = false;
    auto scan = objects.scan();
    RowId rid;
    while (scan.next(rid)) {
        Row r = objects.read(rid, {id, parent, name, type, owner});
        if (!std::holds_alternative<std::u16string>(r[name]) || !std::holds_alternative<std::int16_t>(r[type]))
            continue;
        const std::u16string& n = std::get<std::u16string>(r[name]);
        std::int16_t t = std::get<std::int16_t>(r[type]);
        if (t == kTypeContainer && n == u"Tables" && r[parent] == Value{kRootId}) {
            facts.tablesId = std::get<std::int32_t>(r[id]);
            foundTables = true;
        } else if (t == kTypeDatabase && n == u"MSysDb" && std::holds_alternative<Bytes>(r[owner])) {
            facts.owner = std::get<Bytes>(r[owner]);
        }
    }
    if (!foundTables)
        objects.where().damaged("the catalog has no Tables container");
    return facts;
}

// The security ids the Tables container grants, each once; new tables get
// full rights for each (Jackcess's rule; Access's own rule is not known).
std::vector<Bytes> containerSids(Table& aces, std::int32_t tablesId) {
    std::size_t object = position(aces.def(), "ObjectId"), sid = position(aces.def(), "SID");
    std::vector<Bytes> sids;  // a handful: a search beats a set
    auto scan = aces.scan();
    RowId rid;
    while (scan.next(rid)) {
        Row r = aces.read(rid, {object, sid});
        if (r[object] != Value{tablesId} || !std::holds_alternative<Bytes>(r[sid]))
            continue;
        const Bytes& s = std::get<Bytes>(r[sid]);
        if (std::find(sids.begin(), sids.end(), s) == sids.end())
            sids.push_back(s);
    }
    return sids;
}

}  // namespace

void addTable(const std::filesystem::path& path, const TableSpec& spec) {
    auto db = Database::open(path, {OpenMode::Write});
    if (db->catalog().find(spec.name))
        db->where().withTable(spec.name).fail(ErrorKind::Constraint, "cannot create the table: a table of that name exists");
    TableDef def = layoutTable(spec, db->header().sortOrder, db->header().sortVersion);
    auto objects = db->table("MSysObjects");
    CatalogFacts facts = catalogFacts(*objects);
    std::shared_ptr<Table> aces;
    if (db->catalog().find("MSysACEs"))
        aces = db->table("MSysACEs");
    std::vector<Bytes> sids = aces ? containerSids(*aces, facts.tablesId) : std::vector<Bytes>{};
    if (sids.empty())
        sids.push_back(facts.owner);

    {
        WriteBatch batch(db->pager());
        PageAllocator allocator(batch);
        def = writeTablePages(batch, allocator, std::move(def));
        batch.commit();
    }
    CatalogObject object{static_cast<std::int32_t>(def.tdefPage), facts.tablesId, spec.name, kTypeTable, 0,
                         facts.owner};
    DateTime now = os::localNow();
    objects->insert(catalogRow(objects->def(), object, now));
    if (aces)
        for (const Bytes& sid : sids)
            aces->insert(aceRow(aces->def(), object.id, sid, kAllRights, false));
    db->commit();
}

}  // namespace jet::create
