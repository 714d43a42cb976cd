/*
 * Supplies the built-in service and installs it through RunInstallation, with a Panel step that
 * checks before it adds.
 */
#include "install/UPS.h"

#include "install/installation.h"

namespace install {

const ServiceDefinition& BuiltInService() {
    // Built on the first call and kept until the process ends, so the returned reference stays
    // good.
    static const ServiceDefinition service{
        "DHL International Documents",  // Description
        "DHL Docs Only",                // ButtonText
        "DHL-INT-DOC",                  // ServiceCode
        "DHL",                          // Carrier
        "DHL-INT",                      // TemplateCode
    };
    return service;
}

bool InstallService(const ServiceDefinition& service, const std::string& path) {
    return RunInstallation(service, path, [&] {
        // One panel with the code satisfies this check, and then no other panel is filled.
        return RunStep([&](bool& failed) { return IsServiceInPanel(service.ServiceCode, path, failed); },
                       [&] {
                           return AddToPanelTable(service.ButtonText, service.ServiceCode, service.Carrier,
                                                  service.TemplateCode, path);
                       });
    });
}

}  // namespace install
