#include "tests/hardness/read_and_check.h"

#include <algorithm>
#include <stdexcept>

#include "jet/catalog/catalog.h"
#include "jet/error.h"
#include "jet/index/checker.h"
#include "jet/index/page_map_check.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "tests/support/read_all.h"

namespace hardness {
namespace {

// A small cache, so that eviction and re-reading are exercised too.
const jet::OpenOptions kOptions{jet::OpenMode::Read, 16};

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
    jet::index::CheckResult checked;
    eachTable([&](const jet::CatalogEntry& t) { jet::index::checkTable(db.pager(), t, db.where(), checked); });
    if (steps.pageMap) run(tables.size(), [&] { jet::index::checkPageMap(db.pager(), db.catalog(), db.where(), checked); });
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
