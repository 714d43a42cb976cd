#include "jet/table/database.h"

#include <algorithm>
#include <map>
#include <optional>

#include "jet/catalog/catalog.h"
#include "jet/error.h"
#include "jet/format/header.h"
#include "jet/format/tdef.h"
#include "jet/os/drive_path.h"
#include "jet/os/file.h"
#include "jet/pager/pager.h"
#include "jet/table/table.h"

namespace jet {

struct Database::Impl {
    std::filesystem::path path;
    bool writable = false;
    Where where;
    Header header;
    std::unique_ptr<Pager> pager;
    Catalog catalog;
    // One Table object per table while anyone holds it, so that a writer's
    // changes to the definition are seen by every user of the table.
    std::map<std::uint32_t, std::weak_ptr<Table>> tables;
    std::optional<std::string> damage;  // the first damage met
};

std::shared_ptr<Database> Database::open(const std::filesystem::path& path, OpenOptions options) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->writable = options.mode == OpenMode::Write;
    const std::string shownAs = os::utf8Text(path);
    impl->where = Where{shownAs, {}};
    std::filesystem::path resolved = os::resolveDrivePath(shownAs);
    auto file = os::FileHandle::open(resolved, impl->writable, shownAs);

    std::uint64_t size = file->size();
    PageBytes page0{};
    file->read(0, std::span(page0).first(static_cast<std::size_t>(std::min<std::uint64_t>(size, kPageSize))));
    impl->header = readHeader(page0, size, shownAs);

    impl->pager = std::make_unique<Pager>(std::move(file), options.cachePages);
    impl->pager->setEncodingKey(impl->header.encodingKey);
    impl->catalog = Catalog::read(*impl->pager, impl->where);
    return std::shared_ptr<Database>(new Database(std::move(impl)));
}

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Database::~Database() {
    if (impl_->writable && impl_->pager) {
        // A destructor cannot report: writers write what they held before
        // this (a recordset does when it moves past its last row or closes);
        // a failure of the flush goes unreported.
        try {
            impl_->pager->writeHeld();
        } catch (const Error&) {
        }
        try {
            impl_->pager->file().flush();
        } catch (const Error&) {
        }
    }
}

const std::filesystem::path& Database::path() const { return impl_->path; }
bool Database::writable() const { return impl_->writable; }
Pager& Database::pager() { return *impl_->pager; }
void Database::writeHeld() { impl_->pager->writeHeld(); }

void Database::noteDamage(const Error& error) {
    if (error.kind() == ErrorKind::Damaged && !impl_->damage)
        impl_->damage = error.what();
}

void Database::refuseWriteIfDamaged() const {
    if (impl_->damage)
        throw Error(ErrorKind::Damaged, *impl_->damage);
}
const Header& Database::header() const { return impl_->header; }
const Catalog& Database::catalog() const { return impl_->catalog; }
const Where& Database::where() const { return impl_->where; }

std::vector<std::string> Database::tableNames(bool includeSystem) const {
    std::vector<std::string> names;
    for (const auto& e : impl_->catalog.tables())
        if (includeSystem || !e.system)
            names.push_back(e.name);
    return names;
}

std::shared_ptr<Table> Database::table(std::string_view name) {
    const CatalogEntry* entry = impl_->catalog.find(name);
    if (!entry)
        throw Error(ErrorKind::NotFound, "The table '" + std::string(name) + "' does not exist in '" +
                                             os::utf8Text(impl_->path) + "'.");
    Where where = impl_->where.withTable(entry->name);
    if (entry->linked())
        where.unsupported("it is linked to another database");
    auto& slot = impl_->tables[entry->tdefPage()];
    if (auto existing = slot.lock())
        return existing;
    TableDef def = readTableDef(*impl_->pager, entry->tdefPage(), where);
    def.name = entry->name;
    def.system = entry->system;
    auto table = std::make_shared<Table>(shared_from_this(), std::move(def));
    slot = table;
    return table;
}

}  // namespace jet
