// What a database holds of a service, read in one open and without a box:
// the console's own look before it runs the installation (an install with
// nothing to do, or one that would leave panels unfilled, stops there), its
// --check, and its account of what an installation changed.
#pragma once

#include <cstdint>
#include <string>

#include "install/UPS.h"
#include "install/panel_census.h"

namespace install {

struct Survey {
    std::int32_t errorNumber = 0;  // 0 when every table was read
    std::string error;             // else what stopped the reading
    bool journalRefused = false;   // a journal beside the file that no program of ours applies
    std::string journalNotice;     // what the open said of a journal beside the file
    bool serviceInMaster = false;
    bool templateInMaster = false;
    bool serviceInPanel = false;   // the Panel step's own check: some panel holds the code
    PanelCensus panels;

    bool Read() const { return errorNumber == 0; }
    // Panels that offer the template hold the service, and others could still take it.
    bool PartlyDone() const { return serviceInPanel && panels.ToFill() > 0; }
    // Nothing for an installation to do.
    bool Complete() const { return serviceInMaster && serviceInPanel && panels.ToFill() == 0; }
};

Survey SurveyService(const ServiceDefinition& service, const std::string& path);

}  // namespace install
