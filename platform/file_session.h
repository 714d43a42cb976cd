// Holds a database file open for writing, with its exclusive lock, for as long
// as the object lives. Connections opened meanwhile in this process on the
// same path use that open file, so a whole series of operations (an
// installation) keeps other programs and other installers out from its first
// open to its end. The changes made meanwhile are one: they stand only once
// Commit() succeeds; otherwise the session undoes them as it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace jet {
class Database;
}

namespace platform {

class FileSession {
public:
    // path as a connection's data source names it. On failure (no such file,
    // in use, damaged...) sets Err() and throws Failure.
    explicit FileSession(const std::string& path);
    // Undoes the changes unless they were committed (what cannot be undone
    // now is undone by the next open of the file).
    ~FileSession();
    FileSession(const FileSession&) = delete;
    FileSession& operator=(const FileSession&) = delete;

    // Whether the engine met damage, or a read, write or flush failed, since
    // the session began: its changes must not stand.
    bool Spoiled() const;
    // Makes the changes stand: written, flushed, still the file the path
    // names. On failure they are undone; sets Err() and throws Failure.
    void Commit();
    // Undoes the changes now. On failure sets Err() and throws Failure.
    void Rollback();

private:
    // Ends the session with `end` (commit or roll back), an engine failure
    // set as Err() and thrown as Failure.
    void End(void (jet::Database::*end)());
    // Whether HeldBySession says so of this session's database.
    void Hold(bool holding);

    std::string path_;
    std::shared_ptr<jet::Database> database_;
    std::uint64_t failuresBefore_;
    bool done_ = false;
};

// A session taken before anything is asked, for a series of reads and
// changes (a look at the tables, then an installation, then another look)
// that one open serves: only where the open changes and tells nothing, no
// journal lying beside the file (a writer's open rolls one back where a
// reader's reads around it). Null where there is one or the open fails, Err()
// left clear: the opens that follow then go as they would without it.
std::unique_ptr<FileSession> QuietSession(const std::string& path);

// Whether a session holds the file the database is open on: rows stored
// through recordsets then stand at its commit (and may wait to go out
// together); without one, each stands as it is stored.
bool HeldBySession(const jet::Database& database);

// The changes of one step of a session, undone on their own when the step
// fails, those made before it kept. Without a session on the path it does
// nothing.
class Savepoint {
public:
    explicit Savepoint(const std::string& path);
    // On failure sets Err() and throws Failure.
    void Rollback();

private:
    std::string path_;
    std::shared_ptr<jet::Database> database_;
};

// While it lives, what the engine finds when it opens a file (an interrupted
// change undone, or read around) is told to `tell`, unless an outer scope
// tells it already (a program's own way wins over a step's).
class NoticeScope {
public:
    explicit NoticeScope(std::function<void(const std::string&)> tell);
    ~NoticeScope();
    NoticeScope(const NoticeScope&) = delete;
    NoticeScope& operator=(const NoticeScope&) = delete;

private:
    std::function<void(const std::string&)> previous_;
};

}  // namespace platform
