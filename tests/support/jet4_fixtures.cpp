/*
 * Lists the fixture databases below the shared directory and makes test names from their file
 * names. Without the shared directory the list is empty rather than an error.
 */
#include "tests/support/jet4_fixtures.h"

#include <algorithm>
#include <cctype>

#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace testsupport {

std::vector<fs::path> jet4Fixtures() {
    std::vector<fs::path> files;
    if (!haveShared())
        return files;
    for (const char* dir : {"access", "parcelon"}) {
        for (const auto& entry : fs::directory_iterator(sharedDir() / "fixtures" / dir)) {
            const fs::path& p = entry.path();
            if (p.extension() == ".mdb" && p.filename() != "testV1997.mdb")
                files.push_back(p);
        }
    }
    // A directory iterator promises no order. Whole paths are compared, so the files of access
    // come before those of parcelon.
    std::sort(files.begin(), files.end());
    return files;
}

fs::path accessFixture(const std::string& name) { return sharedDir() / "fixtures" / "access" / name; }
fs::path parcelonFixture(const std::string& name) { return sharedDir() / "fixtures" / "parcelon" / name; }

// "Orders_2003-b.mdb" gives "Orders2003b"; names that differ only in punctuation give the same
// text.
std::string testNameOf(const fs::path& file) {
    std::string out;
    for (char c : file.stem().string())
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
    return out;
}

}  // namespace testsupport
