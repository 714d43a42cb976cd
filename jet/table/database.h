// The engine's front door: a Jet 4 file opened for reading or for writing.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jet/format/schema.h"
#include "jet/base/error.h"

namespace jet {

class Catalog;
class Error;
class Pager;
class ScanMemo;
class Table;
struct Header;

enum class OpenMode {
    Read,   // shared lock; the file is never written
    Write,  // exclusive lock; pages go out as each operation completes (or as held ones do), kept by commit()
};

struct OpenOptions {
    OpenMode mode = OpenMode::Read;
    std::size_t cachePages = 256;  // bound on pages held in memory
    // A reader beside a journal that must not be applied reads the file as
    // it stands (with a notice); else the open fails, as a writer's does.
    bool readRefusedJournal = true;
};

class Database : public std::enable_shared_from_this<Database> {
public:
    // Throws Error: NotFound (no such file), Unsupported (not Jet 4), Damaged,
    // InUse (locked by another process), Io, Usage (for writing, a file this
    // process writes already: its users share that writer, see openShared).
    static std::shared_ptr<Database> open(const std::filesystem::path& path, OpenOptions options = {});
    // The database this process has open on the file `path` names, however
    // the path is spelt, so that all its users share one page cache and one
    // change: the one opened here for writing while it lives, else, for
    // reading, one opened here for reading; else a new open, which later
    // calls share in turn. A drive-letter path is resolved first, and the
    // file is named as resolved. Throws as open() does.
    static std::shared_ptr<Database> openShared(const std::string& path, OpenMode mode);
    // The one openShared would give for writing while it lives, or null.
    static std::shared_ptr<Database> sharedWriter(const std::string& path);
    ~Database();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const;
    bool writable() const;

    // User tables (and with includeSystem the MSys* tables), in catalog order.
    std::vector<std::string> tableNames(bool includeSystem = false) const;

    // Case-insensitive, as Jet finds names. Throws Error(NotFound) naming the table.
    std::shared_ptr<Table> table(std::string_view name);

    // Writes the pages that updates let wait (Commit::Hold); throws Error(Io)
    // as their write did.
    void writeHeld();

    // A database found damaged is never written: the first damage met here,
    // by a read or by the checks before a write, is thrown again by every
    // later write. Errors of other kinds are not noted.
    void noteDamage(const Error& error);
    // Throws the damage noted, if any.
    void refuseWriteIfDamaged() const;
    // The changes made since the open (or the last commit) are one change,
    // all or nothing (jet/pager/journal.h). commit() makes them stand and
    // throws every failure on the way (the final flush's included), after
    // which they are undone. rollBack() undoes them; it throws when it
    // cannot write, and the next open then undoes them. A writer that ends
    // without commit() undoes them: no change stands because it went away.
    void commit();
    void rollBack();
    // From here on, changes that rollBackToSavepoint() undoes on their own,
    // the earlier ones kept.
    void beginSavepoint();
    void rollBackToSavepoint();

    // What the open found and did about an interrupted change (a journal
    // rolled back, read around or refused); empty when nothing. Also told to
    // the notice sink, when one is set, which hears each text once.
    const std::string& openNotice() const;
    // A journal was beside the file that must not be applied (the notice says why).
    bool journalRefused() const;
    // Returns the sink it replaces.
    using NoticeSink = std::function<void(const std::string&)>;
    static NoticeSink setNoticeSink(NoticeSink sink);

    // What a scan learned of a table (ScanMemo), kept while this database is
    // open: its lock keeps other writers out. One per table, replacing the
    // one before; those of other tables go where they would take more than
    // ScanMemo::kMostBytes together. scanMemo gives it back for the table
    // whose definition is at `tdefPage` until a page changes or a change is
    // undone; null otherwise.
    void keepScanMemo(std::shared_ptr<ScanMemo> memo);
    void dropScanMemo(std::uint32_t tdefPage);
    std::shared_ptr<const ScanMemo> scanMemo(std::uint32_t tdefPage) const;
    // The memo scanMemo would give, no longer kept: a writer that changes a
    // row of the table patches it and keeps it again (Table::update).
    std::shared_ptr<ScanMemo> takeScanMemo(std::uint32_t tdefPage);

    // Whether a journal may lie beside the file `path` names (true where
    // that cannot be told): an open for writing would roll it back where
    // one for reading reads the file around it.
    static bool journalBeside(const std::string& path);

    Pager& pager();
    const Header& header() const;
    const Catalog& catalog() const;
    // Errors about the file as a whole name it through this.
    const ErrorContext& where() const;

private:
    struct Impl;
    explicit Database(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace jet
