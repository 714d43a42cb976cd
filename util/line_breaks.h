// Box texts break lines with a lone carriage return; toolkits that break on a
// line feed show them through this.
#pragma once

#include <string>

namespace util {

// Each carriage return becomes a line feed; a CR LF pair counts as one break.
std::string WithLineFeeds(const std::string& text);

}  // namespace util
