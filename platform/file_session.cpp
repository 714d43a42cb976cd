#include "platform/file_session.h"

#include "jet/error.h"
#include "jet/table/database.h"
#include "platform/errors.h"
#include "platform/open_databases.h"

namespace platform {

FileSession::FileSession(const std::string& path) {
    try {
        database_ = openDatabase(path, true);
    } catch (const jet::Error& e) {
        raiseFrom(e, path, EngineStep::Open);
    }
}

FileSession::~FileSession() = default;

}  // namespace platform
