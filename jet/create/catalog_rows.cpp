#include "jet/create/catalog_rows.h"

#include <chrono>
#include <ctime>

#include "jet/error.h"
#include "jet/format/text.h"

namespace jet::create {

namespace {

void setColumn(std::vector<Value>& row, const TableDef& def, const char* name, Value value) {
    const ColumnDef* c = def.findColumn(name);
    if (!c)
        throw Error(ErrorKind::Damaged, "The system table '" + def.name + "' has no column '" + name + "'.");
    row[static_cast<std::size_t>(c - def.columns.data())] = std::move(value);
}

}  // namespace

DateTime localNow() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // Days from 1899-12-30 to the local date, then the time of day.
    auto toDays = [](int y, int m, int d) {  // days since 1970-01-01 of a civil date
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    };
    int day = toDays(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - toDays(1899, 12, 30);
    double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
    return DateTime{day + seconds / 86400.0};
}

std::vector<Value> catalogRow(const TableDef& objects, const CatalogObject& o, DateTime now) {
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
    std::vector<Value> row(aces.columns.size());
    setColumn(row, aces, "ObjectId", objectId);
    setColumn(row, aces, "SID", sid);
    setColumn(row, aces, "ACM", rights);
    setColumn(row, aces, "FInheritable", inheritable);
    return row;
}

}  // namespace jet::create
