#include "ui/Files_.h"

#include "util/ordinary_file.h"

namespace ui {

bool FileExists(const std::string& path) {
    // A NUL would cut the name short at the system call; no file has one.
    if (path.empty() || path.find('\0') != std::string::npos)
        return false;
    try {
        return util::IsOrdinaryFile(path);
    } catch (...) {
        return false;  // the test never fails: an unsearchable path names no file
    }
}

}  // namespace ui
