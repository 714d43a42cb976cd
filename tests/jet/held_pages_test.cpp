// Updates held to go out together: the database reads them back at once,
// even where its cache no longer has their pages (also while they wait for
// the journal's flush); the file gets them when they are written, and a page
// that many of them changed once; while the journal is slow to flush, more of
// them wait for each flush, within a bound; a change undone while the journal
// is behind waits for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jet/format/text.h"
#include "jet/os/fault.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"
#include "tests/support/fixtures.h"
#include "tests/support/generated_files.h"
#include "tests/support/jet4_fixtures.h"
#include "tests/support/jet_builder.h"

using namespace jet;

namespace {

std::size_t position(const Table& table, const char* name) {
    const auto& columns = table.def().columns;
    return static_cast<std::size_t>(
        std::find_if(columns.begin(), columns.end(), [&](const ColumnDef& c) { return sameName(c.name, name); }) -
        columns.begin());
}

// Panels of the file whose slot 3 holds the new code.
std::size_t filledPanels(const std::filesystem::path& file) {
    auto db = Database::open(file);
    auto panel = db->table("Panel");
    const std::size_t sv3 = position(*panel, "SV3");
    std::size_t filled = 0;
    auto scan = panel->scan();
    for (RowId id; scan.next(id);)
        if (panel->read(id)[sv3] == Value{std::u16string(u"DHL-INT-DOC")}) ++filled;
    return filled;
}

// A file of `count` panels with empty slots.
std::filesystem::path panelsFile(const std::filesystem::path& file, std::size_t count) {
    demo::parcelon::Shape shape;
    return testsupport::DatabaseBuilder()
        .table(demo::parcelon::panelSpec(shape))
        .rows("Panel", testsupport::emptySlotPanels(shape, count))
        .build(file);
}

// Enough panels for several rounds of held pages in one change.
std::filesystem::path manyPanels() {
    return testsupport::generatedOnce("held-pages-24000-panels",
                                      [](const std::filesystem::path& to) { panelsFile(to, 24000); });
}

std::vector<RowId> rowIds(Table& table) {
    std::vector<RowId> ids;
    auto scan = table.scan();
    for (RowId id; scan.next(id);) ids.push_back(id);
    return ids;
}

// The journal's thread (the one, besides the caller's, that writes past the
// start of a file) holds each write back until `released`, or for ten
// seconds at most.
os::WritePlan journalHeldBackUntil(const std::atomic<bool>& released) {
    const std::thread::id saving = std::this_thread::get_id();
    return [saving, &released](std::uint64_t, std::uint64_t offset) {
        if (std::this_thread::get_id() != saving && offset > 0)
            for (int ms = 0; !released && ms < 10000; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return os::WriteFate::Write;
    };
}

// Every slot filled: rows that no longer fit move, to pages of their own.
std::vector<std::pair<std::size_t, Value>> everySlotFilled(const Table& panel) {
    std::vector<std::pair<std::size_t, Value>> filled;
    for (char slot = '1'; slot <= '7'; ++slot) {
        filled.emplace_back(position(panel, (std::string("SV") + slot).c_str()), std::u16string(u"DHL-INT-DOC"));
        filled.emplace_back(position(panel, (std::string("BD") + slot).c_str()),
                            std::u16string(u"DHL International Documents"));
    }
    return filled;
}

TEST(HeldPages, ReadBackAtOnceWrittenWhenAskedEachPageOnce) {
    testsupport::TempDir dir;
    const auto file = panelsFile(dir.path() / "panels.mdb", 400);
    os::FaultScope writes([](std::uint64_t, std::uint64_t) { return os::WriteFate::Write; });
    {
        // A cache of eight pages: most held pages leave it before they are written.
        auto db = Database::open(file, {OpenMode::Write, 8});
        auto panel = db->table("Panel");
        const std::size_t sv3 = position(*panel, "SV3"), bd3 = position(*panel, "BD3");
        const std::vector<RowId> ids = rowIds(*panel);
        ASSERT_EQ(ids.size(), 400u);
        for (RowId id : ids)
            panel->update(id, {{sv3, std::u16string(u"DHL-INT-DOC")}, {bd3, std::u16string(u"DHL Docs Only")}},
                          Commit::Hold);

        for (RowId id : ids) {
            const Row row = panel->read(id);
            EXPECT_EQ(row[sv3], Value{std::u16string(u"DHL-INT-DOC")});
            EXPECT_EQ(row[bd3], Value{std::u16string(u"DHL Docs Only")});
        }
        EXPECT_LT(filledPanels(file), ids.size()) << "all in the file before they were written";
        db->writeHeld();
        EXPECT_EQ(filledPanels(file), ids.size());
        // A save a write (at least) before; now the pages the saves changed, once each.
        EXPECT_LT(writes.writesSeen(), ids.size() / 4);
        db->commit();
    }
    EXPECT_EQ(filledPanels(file), 400u);
    EXPECT_JET4_CHECK_OK(file);
}

// Enough saves for several rounds of held pages in one change: each round's
// pages wait for its journal's flush while the next saves are made. Read back
// meanwhile (the cache of eight has let them go) they hold the new rows; the
// file gets every one, and a change undone gets none.
TEST(HeldPages, PagesWaitingForTheJournalAreReadBackAndWrittenAfterIt) {
    testsupport::TempDir dir;
    const auto original = manyPanels();
    const auto file = dir.path() / "work.mdb";
    for (bool undone : {false, true}) {
        SCOPED_TRACE(undone ? "undone" : "kept");
        std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
        {
            auto db = Database::open(file, {OpenMode::Write, 8});
            auto panel = db->table("Panel");
            const std::size_t sv3 = position(*panel, "SV3");
            const std::vector<RowId> ids = rowIds(*panel);
            ASSERT_GT(db->pager().pageCount(), 2 * kHeldPagesLimit) << "too few pages for several rounds";
            for (RowId id : ids) panel->update(id, {{sv3, std::u16string(u"DHL-INT-DOC")}}, Commit::Hold);
            for (RowId id : ids) ASSERT_EQ(panel->read(id)[sv3], Value{std::u16string(u"DHL-INT-DOC")});
            if (undone) {
                db->rollBack();
            } else {
                db->commit();
            }
        }
        EXPECT_EQ(filledPanels(file), undone ? 0u : 24000u);
        EXPECT_JET4_CHECK_OK(file);
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
        if (undone) {
            EXPECT_EQ(testsupport::fileDigest(file), testsupport::fileDigest(original));
        }
    }
}

// A journal slow to flush: the saves go on meanwhile and their pages wait in
// memory, so that the next flush covers more of them, but never more than
// the bound that keeps memory flat.
TEST(HeldPages, ASlowJournalGathersMoreSavesForEachFlushUpToABound) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "work.mdb";
    std::filesystem::copy_file(manyPanels(), file);
    // The journal's thread holds its first write back until more pages than
    // a round wait, or for ten seconds where the saves wait for it instead.
    std::atomic<bool> manyWaiting = false;
    os::FaultScope slow(journalHeldBackUntil(manyWaiting));
    std::size_t mostHeld = 0;
    {
        auto db = Database::open(file, {OpenMode::Write, 8});
        auto panel = db->table("Panel");
        const auto filled = everySlotFilled(*panel);
        for (RowId id : rowIds(*panel)) {
            panel->update(id, filled, Commit::Hold);
            mostHeld = std::max(mostHeld, db->pager().held().size());
            manyWaiting = mostHeld > kHeldPagesLimit;
        }
        db->commit();
    }
    EXPECT_GT(mostHeld, kHeldPagesLimit) << "the saves waited for each flush of the journal";
    EXPECT_LE(mostHeld, kHeldPagesMost);
    EXPECT_EQ(filledPanels(file), 24000u);
    EXPECT_JET4_CHECK_OK(file);
}

// Bytes this process has read from files so far (Linux), or nullopt.
std::optional<std::uint64_t> bytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return std::nullopt;
}

// The journal takes the original of each page the saves change from the
// writer's memory, where the writer read it before changing it: the file is
// read once for those pages, by the writer, not a second time by the
// journal's thread. Each round of held pages stays within what the journal
// keeps originals for, and the file ends as it was when the change is undone.
TEST(HeldPages, TheJournalTakesTheOriginalsFromWhatTheWriterRead) {
    if (!bytesReadByProcess())
        GTEST_SKIP() << "the system does not count the bytes a process reads (/proc/self/io)";
    testsupport::TempDir dir;
    const auto original = manyPanels();
    const auto file = dir.path() / "work.mdb";
    std::filesystem::copy_file(original, file);
    std::uint64_t journalRead = 0;
    std::uint64_t writerRead = 0;
    {
        auto db = Database::open(file, {OpenMode::Write, 8});
        auto panel = db->table("Panel");
        const std::size_t sv3 = position(*panel, "SV3");
        const std::vector<RowId> ids = rowIds(*panel);
        const std::uint64_t pagerBefore = db->pager().fileReads();
        const std::uint64_t before = *bytesReadByProcess();
        for (RowId id : ids) {
            panel->update(id, {{sv3, std::u16string(u"DHL-INT-DOC")}}, Commit::Hold);
            if (db->pager().held().size() + db->pager().held().outgoing() >= kHeldOriginalsMost / 2)
                db->writeHeld();
        }
        db->writeHeld();
        writerRead = (db->pager().fileReads() - pagerBefore) * kPageSize;
        // The journal's header reads page 0 too.
        journalRead = *bytesReadByProcess() - before - writerRead;
        db->rollBack();
    }
    ASSERT_GT(writerRead, 100 * kPageSize) << "too few pages changed to tell";
    EXPECT_LE(journalRead, 2 * kPageSize) << "the journal read " << journalRead / kPageSize
                                          << " pages of the file again; the writer read " << writerRead / kPageSize;
    EXPECT_EQ(testsupport::fileDigest(file), testsupport::fileDigest(original));
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
}

// A change undone, whole or to a savepoint, while the journal's thread is
// still journaling the pages sent last: the undoing waits for it before it
// lets those pages go (the thread sanitizer sees to the waiting), and the
// file ends as it was before what was undone. The journal's thread holds its
// write back until the undoing begins, or for ten seconds.
TEST(HeldPages, AChangeUndoneWhileTheJournalIsBehindWaitsForIt) {
    testsupport::TempDir dir;
    const auto original = manyPanels();
    const auto file = dir.path() / "work.mdb";
    constexpr std::size_t kBeforeSavepoint = 10;
    for (bool toSavepoint : {false, true}) {
        SCOPED_TRACE(toSavepoint ? "to a savepoint" : "whole");
        std::filesystem::copy_file(original, file, std::filesystem::copy_options::overwrite_existing);
        std::atomic<bool> undoing = false;
        os::FaultScope slow(journalHeldBackUntil(undoing));
        {
            auto db = Database::open(file, {OpenMode::Write, 8});
            auto panel = db->table("Panel");
            const std::vector<RowId> ids = rowIds(*panel);
            const auto filled = everySlotFilled(*panel);
            std::size_t next = 0;
            if (toSavepoint) {
                for (; next < kBeforeSavepoint; ++next) panel->update(ids[next], filled, Commit::Hold);
                db->beginSavepoint();
            }
            for (; next < ids.size() && !db->pager().journalBusy(); ++next) panel->update(ids[next], filled, Commit::Hold);
            ASSERT_TRUE(db->pager().journalBusy()) << "the journal never ran behind the saves";
            undoing = true;
            if (toSavepoint) {
                db->rollBackToSavepoint();
                db->commit();
            } else {
                db->rollBack();
            }
        }
        EXPECT_EQ(filledPanels(file), toSavepoint ? kBeforeSavepoint : 0u);
        EXPECT_JET4_CHECK_OK(file);
        EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));
        if (!toSavepoint) {
            EXPECT_EQ(testsupport::fileDigest(file), testsupport::fileDigest(original));
        }
    }
}

}  // namespace
