// Holds a database file open for reading for as long as the object lives:
// the queries made meanwhile in this process on the same path share that
// open, so a series of reads (a survey of the tables) looks at the file's
// journal once and says what it found once.
#pragma once

#include <memory>
#include <string>

namespace jet {
class Database;
}

namespace platform {

class ReadSession {
public:
    // On failure (no such file, in use, damaged...) sets Err() and throws Failure.
    explicit ReadSession(const std::string& path);
    ReadSession(const ReadSession&) = delete;
    ReadSession& operator=(const ReadSession&) = delete;

    // A journal beside the file that is not applied (another database's,
    // failing its checks, the file changed since): the file is read as it
    // stands, and no program of ours writes it.
    bool JournalRefused() const;
    // What the open found about an interrupted change; empty when nothing.
    const std::string& Notice() const;

private:
    std::shared_ptr<jet::Database> database_;
};

}  // namespace platform
