#include "install/UPS.h"

#include "install/installation.h"
#include "platform/scan_progress.h"
#include "util/windowing.h"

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
    // The scans of a large Panel table give no count: the window paints in them.
    const platform::ScanProgress scanning([] { util::Toolkit().ShowWorking(); });
    return RunInstallation(service, path, [&] {
        return RunStep([&](bool& failed) { return IsServiceInPanel(service.ServiceCode, path, failed); },
                       [&] {
                           return AddToPanelTable(service.ButtonText, service.ServiceCode, service.Carrier,
                                                  service.TemplateCode, path);
                       });
    });
}

}  // namespace install
