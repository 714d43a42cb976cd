#include "install/completion.h"

#include "install/installation.h"
#include "install/panel_census.h"

namespace install {

bool CompleteService(const ServiceDefinition& service, const std::string& path) {
    return RunInstallation(service, path, [&] {
        PanelCensus census;
        if (!CountPanels(service, path, census))
            return false;
        if (census.ToFill() > 0)
            return AddToPanelTable(service.ButtonText, service.ServiceCode, service.Carrier, service.TemplateCode,
                                   path);
        // Nothing left to fill: done if the service is in some panel.
        bool failed = false;
        return IsServiceInPanel(service.ServiceCode, path, failed) && !failed;
    });
}

}  // namespace install
