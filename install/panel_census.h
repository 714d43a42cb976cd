// How far table Panel is with a service, for sites that an interrupted
// installation left half done: the Panel check finds the service in one
// panel and says no more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "install/UPS.h"

namespace install {

struct PanelCensus {
    std::size_t withTemplate = 0;     // panels that hold the template
    std::size_t withService = 0;      // of those, the ones that hold the service too
    std::size_t withoutFreeSlot = 0;  // of the others, the ones with no free slot among 1..6

    // The template panels that an installation would still fill.
    std::size_t ToFill() const { return withTemplate - withService - withoutFreeSlot; }
};

// Reads every panel that holds the template; writes nothing. False when the
// panels could not be read, after an error box that says why.
bool CountPanels(const ServiceDefinition& service, const std::string& path, PanelCensus& census);

// The same without a box: on failure, false with the error's number and
// description.
bool ReadCensus(const ServiceDefinition& service, const std::string& path, PanelCensus& census,
                std::string& errorDescription, std::int32_t& errorNumber);

}  // namespace install
