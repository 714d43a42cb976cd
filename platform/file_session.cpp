#include "platform/file_session.h"

#include "platform/errors.h"

namespace platform {

FileSession::FileSession(const std::string& path) {
    raise(ErrorCode::FileNotFound, {path});
}

FileSession::~FileSession() = default;

}  // namespace platform
