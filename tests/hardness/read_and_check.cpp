#include "tests/hardness/read_and_check.h"

#include "jet/error.h"
#include "jet/index/checker.h"
#include "jet/table/database.h"
#include "tests/support/read_all.h"

namespace hardness {

void ReadAndCheck(const std::filesystem::path& file) {
    // A small cache, so that eviction and re-reading are exercised too.
    const jet::OpenOptions options{jet::OpenMode::Read, 16};
    try {
        testsupport::readEverything(file, options);
    } catch (const jet::Error&) {
    }
    // Apart: damage that stops the reader in one table must not hide the rest from the checker.
    try {
        auto db = jet::Database::open(file, options);
        jet::index::checkDatabase(db->pager(), db->catalog(), db->where());
    } catch (const jet::Error&) {
    }
}

}  // namespace hardness
