#include "jet/table/database.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <mutex>
#include <utility>

#include "jet/base/error.h"
#include "jet/catalog/catalog.h"
#include "jet/format/header.h"
#include "jet/format/tdef.h"
#include "jet/os/drive_path.h"
#include "jet/os/file.h"
#include "jet/pager/pager.h"
#include "jet/table/scan_memo.h"
#include "jet/table/table.h"

namespace jet {

struct Database::Impl {
    std::filesystem::path path;
    bool writable = false;
    ErrorContext where;
    Header header;
    std::unique_ptr<Pager> pager;
    Catalog catalog;
    // One Table object per table while anyone holds it, so that a writer's
    // changes to the definition are seen by every user of the table.
    std::map<std::uint32_t, std::weak_ptr<Table>> tables;
    std::map<std::uint32_t, std::shared_ptr<ScanMemo>> memos;  // by definition page
    // The node of the memo a writer took, for the memo it gives back: an
    // update loop allocates nothing per row for it.
    decltype(memos)::node_type takenMemo;
    std::optional<Error> damage;  // the first damage met
    std::string openNotice;
    bool journalRefused = false;
    // A page changed: what was learned of tables that do not depend on it
    // stays true; the rest goes (a memo true before this change is one step
    // of the generation behind).
    void changed(std::uint32_t page) {
        const std::uint64_t now = pager->generation();
        for (auto it = memos.begin(); it != memos.end();) {
            ScanMemo& memo = *it->second;
            if (memo.generation() + 1 == now && memo.epoch() == pager->epoch() && !memo.dependsOn(page)) {
                memo.carryTo(now);
                ++it;
            } else {
                it = memos.erase(it);
            }
        }
    }
    // After a rollback nothing read before it is trusted.
    void forget() {
        tables.clear();
        memos.clear();
        catalog = Catalog::read(*pager, where);
    }
};

namespace {
std::mutex sinkMutex;
Database::NoticeSink& noticeSink() {
    static Database::NoticeSink sink;
    return sink;
}
// What the sink was told: a program that opens a file several times says
// what its journal is once.
std::set<std::string>& told() {
    static std::set<std::string> texts;
    return texts;
}

void tell(const std::string& notice) {
    std::lock_guard guard(sinkMutex);
    if (noticeSink() && told().insert(notice).second)
        noticeSink()(notice);
}
}  // namespace

Database::NoticeSink Database::setNoticeSink(NoticeSink sink) {
    std::lock_guard guard(sinkMutex);
    told().clear();  // a new listener has heard nothing yet
    return std::exchange(noticeSink(), std::move(sink));
}

std::shared_ptr<Database> Database::open(const std::filesystem::path& path, OpenOptions options) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->writable = options.mode == OpenMode::Write;
    const std::string shownAs = os::utf8Text(path);
    impl->where = ErrorContext{}.withFile(shownAs);
    std::filesystem::path resolved = os::resolveDrivePath(shownAs);
    auto file = os::FileHandle::open(resolved, impl->writable, shownAs);
    // Two changes of one file at once would share its journal, the second
    // one's start cutting off the first one's: the users of a file share its
    // one writer (openShared). Two opens at the same moment may both be
    // refused, never both let in.
    if (impl->writable && file->otherWriter())
        impl->where.fail(ErrorKind::Usage, "it is already open for writing in this program: a second writer is "
                                           "refused; write through the one open");

    impl->pager = std::make_unique<Pager>(std::move(file), options.cachePages);
    // Before anything is read: an interrupted change is undone, or read around.
    const Pager::JournalOpened journal = impl->pager->openJournal(options.readRefusedJournal);
    impl->openNotice = journal.message;
    impl->journalRefused = journal.finding == JournalFinding::Refused;
    if (!impl->openNotice.empty())
        tell(impl->openNotice);

    // Page 0 is never changed by a writer: the file's own is the original.
    const std::uint64_t size = impl->pager->length();
    PageBytes page0{};
    impl->pager->file().read(0, std::span(page0).first(static_cast<std::size_t>(std::min<std::uint64_t>(size, kPageSize))));
    impl->header = readHeader(page0, size, shownAs);
    impl->pager->setEncodingKey(impl->header.encodingKey);
    impl->pager->setChangeObserver([at = impl.get()](std::uint32_t page) { at->changed(page); });
    impl->catalog = Catalog::read(*impl->pager, impl->where);
    return std::shared_ptr<Database>(new Database(std::move(impl)));
}

namespace {
// One shared open at a time, so that two at once on one file find each other.
std::mutex sharedOpenMutex;

// The cast relies on share() having been given a Database, as openShared() does.
std::shared_ptr<Database> sharedOn(const std::filesystem::path& resolved, bool write) {
    return std::static_pointer_cast<Database>(os::FileHandle::sharedUser(resolved, write));
}
}  // namespace

std::shared_ptr<Database> Database::openShared(const std::string& path, OpenMode mode) {
    const std::filesystem::path resolved = os::resolveDrivePath(path);
    const bool write = mode == OpenMode::Write;
    std::lock_guard guard(sharedOpenMutex);
    if (auto db = sharedOn(resolved, write))
        return db;
    OpenOptions options{mode};
    options.readRefusedJournal = false;
    auto db = open(resolved, options);
    db->pager().file().share(db);
    return db;
}

std::shared_ptr<Database> Database::sharedWriter(const std::string& path) {
    return sharedOn(os::resolveDrivePath(path), true);
}

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Database::~Database() {
    if (impl_->pager) impl_->pager->setChangeObserver({});  // the memos go first
    if (impl_->writable && impl_->pager) {
        // Nothing stands because a writer went away (an exception may be
        // unwinding past it): only commit() makes changes stand. What cannot
        // be undone here is undone by the next open.
        try {
            impl_->pager->rollBack();
        } catch (const Error&) {
        }
    }
}

void Database::commit() { impl_->pager->commit(); }

void Database::rollBack() {
    impl_->pager->rollBack();
    // Comes after the pager's rollback because it reads the catalog again, which has to come from
    // the restored pages.
    impl_->forget();
}

void Database::beginSavepoint() { impl_->pager->beginSavepoint(); }

void Database::rollBackToSavepoint() {
    impl_->pager->rollBackToSavepoint();
    impl_->forget();
}

const std::string& Database::openNotice() const { return impl_->openNotice; }
bool Database::journalRefused() const { return impl_->journalRefused; }

const std::filesystem::path& Database::path() const { return impl_->path; }
bool Database::writable() const { return impl_->writable; }
Pager& Database::pager() { return *impl_->pager; }
void Database::writeHeld() { impl_->pager->writeHeld(); }

void Database::noteDamage(const Error& error) {
    // Later damage does not replace the first, so each refused write reports the same cause.
    if (error.kind() == ErrorKind::Damaged && !impl_->damage)
        impl_->damage = error;
}

void Database::refuseWriteIfDamaged() const {
    if (impl_->damage)
        throw *impl_->damage;
}
const Header& Database::header() const { return impl_->header; }
const Catalog& Database::catalog() const { return impl_->catalog; }
const ErrorContext& Database::where() const { return impl_->where; }

std::vector<std::string> Database::tableNames(bool includeSystem) const {
    std::vector<std::string> names;
    for (const auto& e : impl_->catalog.tables())
        if (includeSystem || !e.system)
            names.push_back(e.name);
    return names;
}

void Database::keepScanMemo(std::shared_ptr<ScanMemo> memo) {
    std::size_t others = 0;
    for (const auto& [page, kept] : impl_->memos)
        if (page != memo->tdefPage()) others += kept->bytes();
    if (others + memo->bytes() > ScanMemo::kMostBytes) impl_->memos.clear();
    const std::uint32_t tdefPage = memo->tdefPage();
    if (const auto kept = impl_->memos.find(tdefPage); kept != impl_->memos.end()) {
        kept->second = std::move(memo);
    } else if (impl_->takenMemo) {
        impl_->takenMemo.key() = tdefPage;
        impl_->takenMemo.mapped() = std::move(memo);
        impl_->memos.insert(std::move(impl_->takenMemo));
    } else {
        impl_->memos.emplace(tdefPage, std::move(memo));
    }
}

void Database::dropScanMemo(std::uint32_t tdefPage) { impl_->memos.erase(tdefPage); }

std::shared_ptr<const ScanMemo> Database::scanMemo(std::uint32_t tdefPage) const {
    const auto it = impl_->memos.find(tdefPage);
    if (it == impl_->memos.end() || it->second->generation() != impl_->pager->generation() ||
        it->second->epoch() != impl_->pager->epoch())
        return nullptr;
    return it->second;
}

std::shared_ptr<ScanMemo> Database::takeScanMemo(std::uint32_t tdefPage) {
    std::shared_ptr<ScanMemo> memo = std::const_pointer_cast<ScanMemo>(scanMemo(tdefPage));
    if (auto taken = impl_->memos.extract(tdefPage)) {
        taken.mapped().reset();
        impl_->takenMemo = std::move(taken);
    }
    return memo;
}

bool Database::journalBeside(const std::string& path) {
    // Named as the pager names its journal: beside the file the path leads
    // to, links followed; the path as given is looked at too.
    const std::filesystem::path given = os::resolveDrivePath(path);
    std::error_code error;
    const std::filesystem::path file = std::filesystem::canonical(given, error);
    if (error) return true;
    for (std::filesystem::path journal : {given, file}) {
        journal += "-journal";
        if (std::filesystem::exists(journal, error) || error) return true;
    }
    return false;
}

std::shared_ptr<Table> Database::table(std::string_view name) {
    const CatalogEntry* entry = impl_->catalog.find(name);
    if (!entry)
        impl_->where.fail(ErrorKind::NotFound, "there is no table " + inQuotes(name));
    ErrorContext where = impl_->where.withTable(entry->name);
    if (entry->linked())
        where.fail(ErrorKind::Unsupported, "the table is linked to another database");
    // Creates an empty slot for a table not seen before. If reading the definition throws, the
    // slot stays empty and the next call tries again, just as it does once the last holder has let
    // the table go.
    auto& slot = impl_->tables[entry->tdefPage()];
    if (auto existing = slot.lock())
        return existing;
    TableDef def = readTableDef(*impl_->pager, entry->tdefPage(), where);
    // Name and system flag are taken from the catalog entry, so the table carries the catalog's
    // spelling rather than the caller's.
    def.name = entry->name;
    def.system = entry->system;
    // The table receives a shared_ptr to this database, while the map keeps only a weak_ptr to the
    // table, so the two cannot keep each other alive in a cycle.
    auto table = std::make_shared<Table>(shared_from_this(), std::move(def));
    slot = table;
    return table;
}

}  // namespace jet
