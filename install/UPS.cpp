#include "install/UPS.h"

#include <optional>

#include "db/failure_path.h"
#include "platform/error_state.h"
#include "platform/file_session.h"
#include "util/windowing.h"

const ServiceDefinition& BuiltInService() {
    static const ServiceDefinition service{
        "DHL International Documents",  // Description
        "DHL Docs Only",                // ButtonText
        "DHL-INT-DOC",                  // ServiceCode
        "DHL",                          // Carrier
        "DHL-INT",                      // TemplateCode
    };
    return service;
}

namespace {

bool Confirmed(const ServiceDefinition& service) {
    const std::string text = "Would you like to add " + service.Description + " '" + service.ServiceCode +
                             "' service to your Parcelon ?";
    const std::string title = "New " + service.Carrier + " Service is Available!";
    return util::Toolkit().MsgBox(text, util::BoxStyle::OkCancelQuestion, title) == util::BoxAnswer::Ok;
}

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

}  // namespace

bool InstallService(const ServiceDefinition& service, const std::string& path) {
    bool masterDone = false;
    bool panelDone = false;
    // A failure that no step handled, the confirmation's included, ends the
    // run with the outcomes reached so far and no message of its own.
    Attempt([&] {
        if (!Confirmed(service))
            return;
        // Held from the first open to the end, so that no second installer can
        // check and fill the same panels meanwhile. When it cannot be taken
        // (missing file, file in use...), the checks meet the same failure and
        // report it themselves.
        std::optional<platform::FileSession> session;
        Attempt([&] { session.emplace(path); });
        platform::Err().Clear();

        masterDone = RunStep([&](bool& failed) { return IsServiceInMaster(service.ServiceCode, path, failed); },
                             [&] {
                                 return AddToMasterTable(service.Description, service.ServiceCode, service.Carrier,
                                                         service.TemplateCode, path);
                             });
        panelDone = RunStep([&](bool& failed) { return IsServiceInPanel(service.ServiceCode, path, failed); },
                            [&] {
                                return AddToPanelTable(service.ButtonText, service.ServiceCode, service.Carrier,
                                                       service.TemplateCode, path);
                            });
    });
    platform::Err().Clear();
    return masterDone && panelDone;
}
