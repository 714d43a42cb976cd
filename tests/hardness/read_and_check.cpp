#include "tests/hardness/read_and_check.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "jet/base/error.h"
#include "jet/catalog/catalog.h"
#include "jet/check/checker.h"
#include "jet/check/page_map_check.h"
#include "jet/index/text_key.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/read_all.h"

namespace hardness {
namespace {

// A small cache, so that eviction and re-reading are exercised too.
const jet::OpenOptions kOptions{jet::OpenMode::Read, 16};

// What a scan for rows whose `position` column equals `wanted` gave: the
// rows, or the error's message.
using ScanOutcome = std::variant<std::vector<jet::RowId>, std::string>;

template <class Scan>
ScanOutcome OutcomeOf(const Scan& scan) {
    try {
        return scan();
    } catch (const jet::Error& e) {
        return std::string(e.what());
    }
}

// The threaded scan against the plain one, on the table's first Text column
// and the value of its first row there (rows of several rounds, shared out
// among helpers): the same rows in the same order, or the same error.
void CompareScans(jet::Database& db, const std::string& name) {
    const std::shared_ptr<jet::Table> table = db.table(name);
    const std::vector<jet::ColumnDef>& columns = table->def().columns;
    const auto text = std::find_if(columns.begin(), columns.end(),
                                   [](const jet::ColumnDef& c) { return c.type == jet::ColumnType::Text; });
    if (text == columns.end()) return;
    const auto position = static_cast<std::size_t>(text - columns.begin());
    std::u16string wanted = u"x";
    try {
        jet::Table::Scanner first = table->scan();
        jet::RowId id;
        if (first.next(id)) first.row().text(position, wanted);
    } catch (const jet::Error&) {
    }
    const jet::index::TextMatcher matcher(wanted);
    const ScanOutcome plain = OutcomeOf([&] {
        std::vector<jet::RowId> rows;
        std::u16string scratch;
        jet::Table::Scanner scanner = table->scan();
        for (jet::RowId id; scanner.next(id);)
            if (scanner.row().textEquals(position, matcher, scratch)) rows.push_back(id);
        return rows;
    });
    const ScanOutcome threaded = OutcomeOf([&] {
        return table->select(
            [&]() -> jet::Table::RowTest {
                return [position, own = matcher, scratch = std::u16string()](
                           const jet::Table::ScannedRow& row) mutable { return row.textEquals(position, own, scratch); };
            },
            {3, 2});
    });
    if (plain != threaded)
        throw std::logic_error("the threaded and the plain scan of table '" + name + "' differ" +
                               (std::holds_alternative<std::string>(plain) ? ": " + std::get<std::string>(plain) : "") +
                               (std::holds_alternative<std::string>(threaded) ? " / " + std::get<std::string>(threaded) : ""));
}

// The reader over the wanted tables, then the checker, then the page-map
// check; `starting(i)` is told before each step on table i, and
// `starting(tables)` before the page-map check.
void ReadAndCheckSteps(jet::Database& db, const Steps& steps, const std::function<void(std::size_t)>& starting) {
    const std::vector<jet::CatalogEntry>& tables = db.catalog().tables();
    auto run = [&](std::size_t i, const auto& step) {
        if (starting) starting(i);
        try {
            step();
        } catch (const jet::Error&) {
        }
    };
    auto eachTable = [&](const auto& step) {
        for (std::size_t i = 0; i < tables.size(); ++i)
            if (!steps.tables || steps.tables(i)) run(i, [&] { step(tables[i]); });
    };
    testsupport::ReadSummary read;
    eachTable([&](const jet::CatalogEntry& t) { testsupport::readTable(db, t.name, read); });
    eachTable([&](const jet::CatalogEntry& t) { CompareScans(db, t.name); });
    jet::check::CheckResult checked;
    eachTable([&](const jet::CatalogEntry& t) { jet::check::checkTable(db.pager(), t, db.where(), checked); });
    if (steps.pageMap) run(tables.size(), [&] { jet::check::checkPageMap(db.pager(), db.catalog(), db.where(), checked); });
}

bool Meets(const std::set<std::uint32_t>& a, const std::set<std::uint32_t>& b) {
    return std::any_of(b.begin(), b.end(), [&](std::uint32_t page) { return a.count(page) != 0; });
}

}  // namespace

void ReadAndCheck(const std::filesystem::path& file, const Steps& steps) {
    std::shared_ptr<jet::Database> db;
    try {
        db = jet::Database::open(file, kOptions);
    } catch (const jet::Error&) {
        return;
    }
    ReadAndCheckSteps(*db, steps, {});
}

Footprint MeasureFootprint(const std::filesystem::path& file) {
    Footprint f;
    auto db = jet::Database::open(file, kOptions);
    jet::Pager& pager = db->pager();
    // Opening reads the header page directly, then the catalog through the
    // pager; the catalog is read again here, watched. Any other fetch while
    // opening would be missing from `open`: refuse rather than skip on it.
    const std::uint64_t whileOpening = pager.fetches();
    f.open.insert(0);
    std::set<std::uint32_t>* into = &f.open;
    pager.setFetchObserver([&into](std::uint32_t page) { into->insert(page); });
    jet::Catalog::read(pager, db->where());
    if (pager.fetches() != 2 * whileOpening)
        throw std::logic_error("opening " + file.string() + " fetches pages besides the catalog's");
    f.tables.resize(db->catalog().tables().size());
    ReadAndCheckSteps(*db, {}, [&](std::size_t i) { into = i < f.tables.size() ? &f.tables[i] : &f.pageMap; });
    pager.setFetchObserver({});
    return f;
}

Steps StepsReaching(const Footprint& footprint, const std::set<std::uint32_t>& changedPages) {
    if (Meets(footprint.open, changedPages)) return {};
    return {[&footprint, changedPages](std::size_t i) {
                return i < footprint.tables.size() && Meets(footprint.tables[i], changedPages);
            },
            Meets(footprint.pageMap, changedPages)};
}

}  // namespace hardness
