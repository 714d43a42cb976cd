/*
 * Opens a database from a connection text and shares it with callers through a shared pointer. It
 * starts read-only and is replaced by a writable one the first time a caller asks for that. Engine
 * errors raised while opening are turned into platform errors naming the data source.
 */
#include "platform/connection.h"

#include "jet/base/error.h"
#include "jet/table/database.h"
#include "platform/connection_text.h"
#include "platform/constants.h"
#include "platform/errors.h"

namespace platform {

namespace {

std::shared_ptr<jet::Database> openFor(const std::string& dataSource, bool write) {
    try {
        return jet::Database::openShared(dataSource, write ? jet::OpenMode::Write : jet::OpenMode::Read);
    } catch (const jet::Error& e) {
        raiseFrom(e, dataSource, EngineStep::Open);
    }
}

}  // namespace

Connection::~Connection() = default;

void Connection::Open(const std::string& connectionText, const std::string&, const std::string&,
                      std::int32_t) {
    if (database_) raise(ErrorCode::ObjectOpen);
    const ConnectionProperties properties = parseConnectionText(connectionText);
    // Opened for reading; an updatable recordset asks for writing when it opens.
    database_ = openFor(properties.dataSource, false);
    // Both members are set after parsing and opening succeed, so a failed Open leaves the
    // connection closed.
    dataSource_ = properties.dataSource;
}

std::int32_t Connection::State() const { return database_ ? adStateOpen : adStateClosed; }

std::shared_ptr<jet::Database> Connection::database() {
    if (!database_) raise(ErrorCode::ConnectionUnusable);
    return database_;
}

// database() raises if the connection is closed. If reopening fails, database_ keeps the read-only
// database.
std::shared_ptr<jet::Database> Connection::writableDatabase() {
    if (!database()->writable()) database_ = openFor(dataSource_, true);
    return database_;
}

}  // namespace platform
