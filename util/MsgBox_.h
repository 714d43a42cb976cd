// The one error box of the system: what failed, and the description of the
// error that stopped it.
#pragma once

#include <string>

namespace util {

// Shows a warning box (OK only, modal to the application) and returns when the
// user has closed it. An empty headline or title is replaced by the default
// text; the platform's error state is neither read nor changed.
void ReportError(const std::string& description, const std::string& headline, const std::string& title);

}  // namespace util
