// The databases this process has open, by file, so that every connection to
// a file uses the one writable open of it while there is one (a FileSession's
// or an updatable recordset's): one page cache, one lock, no conflict with
// ourselves.
#pragma once

#include <memory>
#include <string>

namespace jet {
class Database;
}

namespace platform {

// An open database for the file `dataSource` names (drive-letter paths
// resolved): a live writable one if there is one, else a live read-only one
// when `write` is false, else a new open. Throws jet::Error as the engine's
// open does.
std::shared_ptr<jet::Database> openDatabase(const std::string& dataSource, bool write);
// The live writable open of that file, or null.
std::shared_ptr<jet::Database> liveWritableDatabase(const std::string& dataSource);

}  // namespace platform
