// A throw-away Wine-style prefix (dosdevices/c: -> drive_c) that WINEPREFIX
// points at while the object lives, so that the default path
// C:\Parcelon\Parcelon.mdb names a file the test controls.
#pragma once

#include <filesystem>

#include "tests/support/fixtures.h"
#include "tests/support/scoped_env.h"

namespace testsupport {

class WinePrefix {
public:
    WinePrefix();

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path driveC() const { return root_ / "drive_c"; }
    // Where C:\Parcelon\Parcelon.mdb is found.
    std::filesystem::path defaultDatabase() const { return driveC() / "Parcelon" / "Parcelon.mdb"; }

    // Puts a writable copy of `database` (or, without one, a small file) at
    // the default path.
    std::filesystem::path placeDefault(const std::filesystem::path& database = {}) const;

private:
    testsupport::TempDir dir_;
    std::filesystem::path root_;
    testsupport::ScopedEnv env_;
};

// Creates a file (and its folders) holding a few bytes.
void Touch(const std::filesystem::path& file);

}  // namespace testsupport
