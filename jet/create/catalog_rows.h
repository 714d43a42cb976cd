// Rows of MSysObjects and MSysACEs for new objects, by column name (never
// by position: the system tables of different files order them differently).
#pragma once

#include <cstdint>
#include <string>

#include "jet/format/schema.h"
#include "jet/format/value.h"

namespace jet::create {

inline constexpr std::int32_t kRootId = 0x0F000000;
inline constexpr std::int32_t kTablesId = 0x0F000001;
inline constexpr std::int32_t kDatabasesId = 0x0F000002;
inline constexpr std::int32_t kRelationshipsId = 0x0F000003;
inline constexpr std::int32_t kDatabaseObjectId = 0x10000000;
inline constexpr std::int16_t kTypeTable = 1;
inline constexpr std::int16_t kTypeDatabase = 2;
inline constexpr std::int16_t kTypeContainer = 3;
inline constexpr std::int32_t kSystemFlags = static_cast<std::int32_t>(0x80000000u);
// Full rights, the rights Jackcess grants new tables.
inline constexpr std::int32_t kAllRights = 0xFFFFF;

struct CatalogObject {
    std::int32_t id = 0;
    std::int32_t parentId = 0;
    std::string name;
    std::int16_t type = 0;
    std::int32_t flags = 0;
    Bytes owner;
};

std::vector<Value> catalogRow(const TableDef& objects, const CatalogObject& object, DateTime now);
std::vector<Value> aceRow(const TableDef& aces, std::int32_t objectId, const Bytes& sid, std::int32_t rights,
                          bool inheritable);

}  // namespace jet::create
