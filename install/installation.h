// What every installation run shares: the confirmation, the file held for the
// whole run, the Master step, then a Panel step.
#pragma once

#include <functional>
#include <string>

#include "install/UPS.h"

namespace install {

// A step is satisfied when its check finds the service, or when its add
// succeeds; a check that could not be answered leaves it unsatisfied and adds
// nothing.
template <class Check, class Add>
bool RunStep(Check check, Add add) {
    bool failed = false;
    const bool present = check(failed);
    if (failed)
        return false;
    return present || add();
}

// Asks for confirmation, then runs the Master step and `panelStep`, the
// latter whatever the former's outcome. True when both were satisfied.
bool RunInstallation(const ServiceDefinition& service, const std::string& path,
                     const std::function<bool()>& panelStep);

}  // namespace install
