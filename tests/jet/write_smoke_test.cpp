/*
 * Copies one row of a real database under a new key, reads it back through the library, then has
 * mdb-export, a separate reader, confirm that the row is in the file.
 */
#include <gtest/gtest.h>

#include "jet/table/database.h"
#include "jet/table/table.h"
#include "jet/format/text.h"
#include "tests/support/fixtures.h"

using namespace jet;

TEST(WriteSmoke, CopyTemplateRow) {
    REQUIRE_SHARED();
    testsupport::TempDir dir;
    auto path = dir.copy(testsupport::sharedDir() / "fixtures/parcelon/Parcelon.mdb");
    {
        auto db = Database::open(path, {OpenMode::Write});
        auto master = db->table("Master");
        RowId tmpl{};
        auto sc = master->scan();
        RowId id;
        while (sc.next(id)) {
            // Asks for column 0 alone while searching; the whole row is read once the template is
            // known.
            Row r = master->read(id, {0});
            if (std::get<std::u16string>(r[0]) == u"DHL-INT") tmpl = id;
        }
        Row row = master->read(tmpl);
        row[0] = std::u16string(u"DHL-INT-DOC");
        row[1] = std::u16string(u"DHL International Documents");
        RowId nid = master->insert(row);
        Row back = master->read(nid);
        EXPECT_EQ(back, row);
    }
    // The table and database handles went out of scope above, before the outside program opens the
    // file. grep -c prints the number of matching lines.
    std::string out = testsupport::run("mdb-export " + testsupport::shellQuote(path.string()) + " Master | grep -c DHL-INT-DOC");
    EXPECT_EQ(out, "1\n");
}
