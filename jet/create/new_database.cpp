// A new database from nothing: the header, the global page map, the four
// system tables and their catalog and permission rows; then the user tables.
#include <cstring>
#include <memory>

#include "jet/base/bytes.h"
#include "jet/base/error.h"
#include "jet/create/catalog_rows.h"
#include "jet/create/create.h"
#include "jet/create/system_tables.h"
#include "jet/create/table_pages.h"
#include "jet/format/data_page_writer.h"
#include "jet/format/header.h"
#include "jet/format/page_allocator.h"
#include "jet/format/tdef.h"
#include "jet/layout/data_page.h"
#include "jet/layout/database_header.h"
#include "jet/layout/usage_map.h"
#include "jet/os/drive_path.h"
#include "jet/os/file.h"
#include "jet/os/local_time.h"
#include "jet/os/new_file.h"
#include "jet/pager/pager.h"
#include "jet/pager/write_batch.h"
#include "jet/table/row_writer.h"

namespace jet::create {

namespace {

constexpr std::uint16_t kGeneralSortOrder = 1033;  // "General", as every Access 2000-2003 file
constexpr std::uint8_t kLegacySortVersion = 0;     // "General (legacy)"
constexpr std::uint16_t kWesternCodePage = 1252;
constexpr std::size_t kMapRowLength = 69;

// Page 0. Fields whose meaning is unknown carry the values every Jet 4 file
// observed carries; the one that varies between files (0x6A) is left zero.
PageBytes headerPage(std::uint32_t encodingKey, double created) {
    using namespace layout::database_header;
    PageBytes p{};
    p[layout::page::kMark] = layout::page::kMarkValue;
    std::memcpy(p.data() + kEngineName, "Standard Jet DB", kEngineNameLength);
    p[kVersion] = kJet4;
    const std::uint8_t fixedStart[] = {0, 1, 0, 0, 1, 1, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0};
    std::memcpy(p.data() + kMaskStart, fixedStart, sizeof fixedStart);
    wr::put16(p, kCodePage, kWesternCodePage);
    wr::put32(p, kEncodingKey, encodingKey);
    // No password: the 40 bytes are zeros XORed with the creation date's whole days.
    auto dateMask = static_cast<std::uint32_t>(created);
    for (std::size_t at = 0; at < 2 * kPasswordUnits; at += sizeof dateMask)
        wr::put32(p, kPassword + at, dateMask);
    wr::put16(p, kSortOrder, kGeneralSortOrder);
    p[kSortVersion] = kLegacySortVersion;
    std::memcpy(p.data() + kCreated, &created, sizeof created);
    unmaskHeader(p);  // the mask is an XOR: the same step masks
    const std::uint8_t version[] = {0x54, 0x06, 0x00, 0x00, 0x34, 0x2e, 0x30, 0x00};
    std::memcpy(p.data() + kVersionStamp, version, sizeof version);
    const std::uint8_t tail[] = {0x01, 0x01, 0x00, 0x01};
    std::memcpy(p.data() + kTail, tail, sizeof tail);
    for (std::size_t at = kTailPairs; at < kPageSize; at += 2)
        p[at + 1] = 0x01;
    return p;
}

// Page 1: row 0 is the global map (a set bit = a free page; pages 0 and 1
// are in use), row 1 the second row every Jet file carries, all zeros.
PageBytes globalMapPage() {
    PageBytes p{};
    initDataPage(p, kGlobalMapPage);  // the page's owner field holds its own number
    Bytes row0(kMapRowLength, 0xFF);
    std::fill(row0.begin(), row0.begin() + layout::usage_map::kInlineBitmap, std::uint8_t{0});
    row0[layout::usage_map::kInlineBitmap] = 0xFC;
    Bytes row1(kMapRowLength, 0);
    appendRow(p, row0);
    appendRow(p, row1);
    return p;
}

// Security ids cannot be derived (Jet masks them with a per-database value
// whose rule is unknown), so the minimal form is used: the one id that
// Jackcess also falls back to, full rights, inherited from the containers.
const Bytes kOwnerSid = {0xA6, 0x33};

}  // namespace

void createDatabase(const std::filesystem::path& path, const std::vector<TableSpec>& tables,
                    const DatabaseOptions& options) {
    DateTime now = os::localNow();
    PageBytes start[2] = {headerPage(options.encodingKey, now.days), globalMapPage()};
    Bytes initial(start[0].begin(), start[0].end());
    // Page 1 follows through the pager, which encodes it when the file is encoded.
    initial.resize(2 * kPageSize, 0);
    os::createNewFile(path, initial);
    try {
        Pager pager(os::FileHandle::open(path, true), 256);
        pager.setEncodingKey(options.encodingKey);
        const ErrorContext where = ErrorContext{}.withFile(os::utf8Text(path));
        {
            // Page 1 goes through the pager so that an encoded file gets it encoded.
            WriteBatch batch(pager);
            auto page1 = batch.edit(1, WritePhase::Unreferenced);
            std::copy(start[1].begin(), start[1].end(), page1.begin());
            batch.commit();
        }
        std::vector<TableDef> system;
        {
            WriteBatch batch(pager);
            PageAllocator allocator(batch);
            for (TableDef def : systemTableLayouts(kGeneralSortOrder, kLegacySortVersion))
                system.push_back(writeTablePages(batch, allocator, std::move(def)));
            batch.commit();
        }
        for (TableDef& def : system) {
            std::string name = def.name;
            def = readTableDef(pager, def.tdefPage, where.withTable(name));
            def.name = name;
            def.system = true;
        }
        TableDef& objects = system[0];
        TableDef& aces = system[1];
        std::vector<CatalogObject> rows = {
            {kTablesId, kRootId, "Tables", kTypeContainer, kSystemFlags, kOwnerSid},
            {kDatabasesId, kRootId, "Databases", kTypeContainer, kSystemFlags, kOwnerSid},
            {kRelationshipsId, kRootId, "Relationships", kTypeContainer, kSystemFlags, kOwnerSid},
            {kDatabaseObjectId, kDatabasesId, "MSysDb", kTypeDatabase, kSystemFlags, kOwnerSid},
        };
        for (const TableDef& def : system)
            rows.push_back({static_cast<std::int32_t>(def.tdefPage), kTablesId, def.name, kTypeTable, kSystemFlags,
                            kOwnerSid});
        ErrorContext objectsWhere = where.withTable(objects.name);
        ErrorContext acesWhere = where.withTable(aces.name);
        RowWriter objectWriter(pager, objects, objectsWhere);
        RowWriter aceWriter(pager, aces, acesWhere);
        for (const CatalogObject& o : rows) {
            objectWriter.insert(catalogRow(objects, o, now));
            aceWriter.insert(aceRow(aces, o.id, kOwnerSid, kAllRights, o.type == kTypeContainer));
        }
        pager.commit();
    } catch (...) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw;
    }
    for (const TableSpec& t : tables)
        addTable(path, t);
}

}  // namespace jet::create
