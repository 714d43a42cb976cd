/*
 * Opens the file once through the engine's shared read open, then answers from what that open
 * recorded.
 */
#include "platform/read_session.h"

#include "jet/base/error.h"
#include "jet/table/database.h"
#include "platform/errors.h"

namespace platform {

ReadSession::ReadSession(const std::string& path) {
    try {
        database_ = jet::Database::openShared(path, jet::OpenMode::Read);
    } catch (const jet::Error& e) {
        raiseFrom(e, path, EngineStep::Open);
    }
}

// A failed open throws from the constructor, so database_ is set here.
bool ReadSession::JournalRefused() const { return database_->journalRefused(); }

const std::string& ReadSession::Notice() const { return database_->openNotice(); }

}  // namespace platform
