/*
 * Keeps a mutex-guarded list of open databases so that connections to one file can share an open.
 * The list holds weak pointers, so a database closes when its last user lets go, not when the list
 * forgets it.
 */
#include "platform/open_databases.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include "jet/os/drive_path.h"
#include "jet/table/database.h"

namespace platform {

namespace {

struct OpenFile {
    std::filesystem::path path;
    std::weak_ptr<jet::Database> database;
};

std::mutex registryMutex;
std::vector<OpenFile> registry;

// Compares the files themselves, so different spellings of one path match; a file that cannot be
// examined counts as different.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::shared_ptr<jet::Database> openDatabase(const std::string& dataSource, bool write) {
    const std::filesystem::path path = jet::os::resolveDrivePath(dataSource);
    // Held through the open below, so two threads cannot both miss the file and open it twice.
    const std::lock_guard lock(registryMutex);
    std::erase_if(registry, [](const OpenFile& f) { return f.database.expired(); });
    std::shared_ptr<jet::Database> readable;
    for (const OpenFile& f : registry) {
        if (!sameFile(f.path, path)) continue;
        if (auto db = f.database.lock()) {
            if (db->writable()) return db;
            // Only remembered, since a writable open may still follow in the list.
            readable = db;
        }
    }
    if (readable && !write) return readable;
    auto db = jet::Database::open(path, {write ? jet::OpenMode::Write : jet::OpenMode::Read});
    registry.push_back({path, db});
    return db;
}

std::shared_ptr<jet::Database> liveWritableDatabase(const std::string& dataSource) {
    const std::filesystem::path path = jet::os::resolveDrivePath(dataSource);
    const std::lock_guard lock(registryMutex);
    for (const OpenFile& f : registry) {
        if (!sameFile(f.path, path)) continue;
        if (auto db = f.database.lock(); db && db->writable()) return db;
    }
    return nullptr;
}

}  // namespace platform
