#include "jet/check/database_check.h"

#include <vector>

#include "jet/pager/pager.h"
#include "jet/table/database.h"

namespace jet::check {

CheckResult checkDatabase(Database& db, const PagesRead& pagesRead) {
    Pager& pager = db.pager();
    std::vector<bool> seen;
    std::uint64_t pagesSeen = 0;
    // Told nothing more once this returns or throws.
    struct Unobserve {
        Pager& pager;
        // The observer refers to seen and pagesSeen, so it must go first; unobserve is declared
        // after them and is destroyed before them.
        ~Unobserve() { pager.setFetchObserver({}); }
    } unobserve{pager};
    if (pagesRead.start && pagesRead.start(pager.pageCount())) {
        seen.resize(pager.pageCount());
        pager.setFetchObserver([&](std::uint32_t page) {
            if (page >= seen.size() || seen[page])
                return;
            seen[page] = true;
            // 600 distinct pages give two updates, at 256 and 512.
            if (++pagesSeen % 256 == 0 && pagesRead.update)
                pagesRead.update(pagesSeen);
        });
    }
    return checkDatabase(pager, db.catalog(), db.where());
}

CheckResult checkFile(const std::filesystem::path& path, const PagesRead& pagesRead) {
    const auto db = Database::open(path);
    CheckResult result = checkDatabase(*db, pagesRead);
    if (db->journalRefused())
        result.problems.push_back(db->openNotice());
    else if (!db->openNotice().empty())
        result.notes.push_back(db->openNotice());
    return result;
}

}  // namespace jet::check
