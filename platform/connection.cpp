#include "platform/connection.h"

#include "platform/connection_text.h"
#include "platform/constants.h"
#include "platform/errors.h"

namespace platform {

Connection::~Connection() = default;

void Connection::Open(const std::string& connectionText, const std::string&, const std::string&,
                      std::int32_t) {
    if (database_) raise(ErrorCode::ObjectOpen);
    const ConnectionProperties properties = parseConnectionText(connectionText);
    dataSource_ = properties.dataSource;
    raise(ErrorCode::EngineRefused, {"the engine is not available yet"});
}

std::int32_t Connection::State() const { return database_ ? adStateOpen : adStateClosed; }

std::shared_ptr<jet::Database> Connection::database() {
    if (!database_) raise(ErrorCode::ConnectionUnusable);
    return database_;
}

std::shared_ptr<jet::Database> Connection::writableDatabase() { return database(); }

}  // namespace platform
