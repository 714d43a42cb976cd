// Holds a database file open for writing, with its exclusive lock, for as long
// as the object lives. Connections opened meanwhile in this process on the
// same path use that open file, so a whole series of operations (an
// installation) keeps other programs and other installers out from its first
// open to its end.
#pragma once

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
    ~FileSession();
    FileSession(const FileSession&) = delete;
    FileSession& operator=(const FileSession&) = delete;

private:
    std::shared_ptr<jet::Database> database_;
};

}  // namespace platform
