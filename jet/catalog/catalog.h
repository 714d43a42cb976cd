// MSysObjects: the tables of a database, by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jet/format/schema.h"
#include "jet/base/error.h"

namespace jet {

class Pager;

struct CatalogEntry {
    std::string name;
    std::uint32_t id = 0;        // for a local table: its TDEF page
    std::int32_t type = 0;       // 1 table, 4/6 linked table
    std::uint32_t flags = 0;
    bool system = false;         // Flags & 0x80000002
    bool linked() const { return type != 1; }
    std::uint32_t tdefPage() const { return id & 0x00FFFFFFu; }
};

class Catalog {
public:
    // Reads MSysObjects (TDEF page 2) and checks that every local table's
    // definition page exists and is one.
    static Catalog read(Pager& pager, const ErrorContext& where);

    // Tables and linked tables in the order the catalog holds them.
    const std::vector<CatalogEntry>& tables() const { return tables_; }
    // Without regard to letter case; nullptr when absent.
    const CatalogEntry* find(std::string_view name) const;
    const TableDef& objectsDef() const { return objects_; }

    static constexpr std::uint32_t kObjectsPage = 2;

private:
    TableDef objects_;
    std::vector<CatalogEntry> tables_;
};

}  // namespace jet
