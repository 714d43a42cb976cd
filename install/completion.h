// Finishing an installation that an earlier failure left half done: the
// console's own addition beside InstallService.
#pragma once

#include <string>

#include "install/UPS.h"

namespace install {

// As InstallService, but the Panel step fills every panel that holds the
// template and lacks the service, even when other panels hold it already.
// True when both tables end up holding the service.
bool CompleteService(const ServiceDefinition& service, const std::string& path);

}  // namespace install
