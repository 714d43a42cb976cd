/*
 * Lays out a drive_c folder and a c: link to it in a temporary directory, and fills the default
 * database path on request.
 */
#include "tests/support/wine_prefix.h"

#include <fstream>

namespace fs = std::filesystem;

namespace testsupport {

// The members' order matters: dir_ is made first and destroyed last, so WINEPREFIX is restored
// before the folder goes.
WinePrefix::WinePrefix() : root_(dir_.path() / "prefix"), env_("WINEPREFIX", root_.string()) {
    fs::create_directories(root_ / "dosdevices");
    fs::create_directories(driveC());
    // The target is resolved from dosdevices, where the link lies.
    fs::create_directory_symlink("../drive_c", root_ / "dosdevices" / "c:");
}

fs::path WinePrefix::placeDefault(const fs::path& database) const {
    const fs::path target = defaultDatabase();
    if (database.empty()) {
        Touch(target);
        return target;
    }
    fs::create_directories(target.parent_path());
    fs::copy_file(database, target, fs::copy_options::overwrite_existing);
    // copy_file takes over the source's permissions, so a copy of a read-only file would be
    // read-only too.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
    return target;
}

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "not a database";
}

}  // namespace testsupport
