/*
 * Groups changes to a database file so that they stand or are undone together. A session opens the
 * shared writable database and counts itself in a process-wide table until Commit, Rollback or
 * destruction, which rolls back an unfinished session. Savepoint marks a point to return to in a
 * writer already open, and NoticeScope supplies a notice sink where none was set.
 */
#include "platform/file_session.h"

#include <map>
#include <mutex>

#include "jet/base/error.h"
#include "jet/table/database.h"
#include "platform/error_state.h"
#include "platform/errors.h"

namespace platform {

namespace {
// The databases whose changes a session makes stand, with how many hold each.
std::mutex heldMutex;
std::map<const jet::Database*, int>& held() {
    static std::map<const jet::Database*, int> databases;
    return databases;
}
}  // namespace

bool HeldBySession(const jet::Database& database) {
    std::lock_guard guard(heldMutex);
    return held().count(&database) != 0;
}

void FileSession::Hold(bool holding) {
    std::lock_guard guard(heldMutex);
    auto& count = held()[database_.get()];
    count += holding ? 1 : -1;
    // Sessions on one database share a count, and the entry must go at zero because HeldBySession
    // asks only whether one exists.
    if (count == 0) held().erase(database_.get());
}

FileSession::FileSession(const std::string& path) : path_(path), failuresBefore_(engineFailures()) {
    try {
        database_ = jet::Database::openShared(path, jet::OpenMode::Write);
    } catch (const jet::Error& e) {
        raiseFrom(e, path, EngineStep::Open);
    }
    // Comes last, because a constructor that throws runs no destructor to take the hold back.
    Hold(true);
}

FileSession::~FileSession() {
    if (done_) return;
    Hold(false);
    try {
        database_->rollBack();
    } catch (const jet::Error&) {
        // The journal stays beside the file: its next open undoes the changes.
    }
}

// The counter is process-wide, so a failure on another file spoils this session too.
bool FileSession::Spoiled() const { return engineFailures() != failuresBefore_; }

void FileSession::Commit() { End(&jet::Database::commit); }

void FileSession::Rollback() { End(&jet::Database::rollBack); }

void FileSession::End(void (jet::Database::*end)()) {
    if (!done_) Hold(false);
    // Set before the call, so a commit that throws isn't followed by a rollback in the destructor.
    done_ = true;
    try {
        (*database_.*end)();
    } catch (const jet::Error& e) {
        raiseFrom(e, path_, EngineStep::Operation);
    }
}

std::unique_ptr<FileSession> QuietSession(const std::string& path) {
    if (jet::Database::journalBeside(path)) return nullptr;
    try {
        return std::make_unique<FileSession>(path);
    } catch (const Failure&) {
        Err().Clear();
        return nullptr;
    }
}

Savepoint::Savepoint(const std::string& path) : path_(path) {
    database_ = jet::Database::sharedWriter(path);
    // Without a shared writer, Rollback does nothing.
    if (!database_) return;
    try {
        database_->beginSavepoint();
    } catch (const jet::Error& e) {
        raiseFrom(e, path_, EngineStep::Operation);
    }
}

void Savepoint::Rollback() {
    if (!database_) return;
    try {
        database_->rollBackToSavepoint();
    } catch (const jet::Error& e) {
        raiseFrom(e, path_, EngineStep::Operation);
    }
}

NoticeScope::NoticeScope(std::function<void(const std::string&)> tell)
    : previous_(jet::Database::setNoticeSink(std::move(tell))) {
    // A sink already set wins and goes back at once; it is copied, since the destructor needs it
    // again.
    if (previous_) jet::Database::setNoticeSink(previous_);
}

NoticeScope::~NoticeScope() { jet::Database::setNoticeSink(std::move(previous_)); }

}  // namespace platform
