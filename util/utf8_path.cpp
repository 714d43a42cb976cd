/*
 * Forwards the text unchanged to pathFromUtf8, which does the whole conversion.
 */
#include "util/utf8_path.h"

#include "jet/os/drive_path.h"

namespace util {

std::filesystem::path Utf8Path(const std::string& text) { return jet::os::pathFromUtf8(text); }

}  // namespace util
