/*
 * Resolves the drive path first, then asks the engine's own test.
 */
#include "util/ordinary_file.h"

#include "jet/os/drive_path.h"
#include "jet/os/ordinary_file.h"

namespace util {

bool IsOrdinaryFile(const std::string& path) { return jet::os::isOrdinaryFile(jet::os::resolveDrivePath(path)); }

}  // namespace util
