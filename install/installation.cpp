#include "install/installation.h"

#include <optional>

#include "db/failure_path.h"
#include "platform/error_state.h"
#include "platform/file_session.h"
#include "util/MsgBox_.h"
#include "util/windowing.h"

namespace install {

namespace {

bool Confirmed(const ServiceDefinition& service) {
    const std::string text = "Would you like to add " + service.Description + " '" + service.ServiceCode +
                             "' service to your Parcelon ?";
    const std::string title = "New " + service.Carrier + " Service is Available!";
    return util::Toolkit().MsgBox(text, util::BoxStyle::OkCancelQuestion, title) == util::BoxAnswer::Ok;
}

// The install's changes are one: undone where a step met damage or a failed
// read, write or flush (the steps have shown it), else made to stand. False
// when they do not stand; a failure of the final write or flush is shown in
// the last step's box.
bool Concluded(platform::FileSession& session, const ServiceDefinition& service) {
    if (session.Spoiled()) {
        db::Attempt([&] { session.Rollback(); });  // else the next open undoes them
        return false;
    }
    if (db::Attempt([&] { session.Commit(); }))
        return true;
    const std::string failure = platform::Err().Description();
    util::ReportError(failure, "Failed to add " + service.Carrier + " '" + service.ServiceCode + "' service to Panel table...",
                "");
    util::Toolkit().SetStatusLine(failure);
    return false;
}

}  // namespace

bool RunInstallation(const ServiceDefinition& service, const std::string& path,
                     const std::function<bool()>& panelStep) {
    bool masterDone = false;
    bool panelDone = false;
    // An interrupted change found on the way (undone, or read around) is said on the status line.
    platform::NoticeScope notices([](const std::string& text) { util::Toolkit().SetStatusLine(text); });
    // A failure that no step handled, the confirmation's included, ends the
    // run with the outcomes reached so far and no message of its own.
    db::Attempt([&] {
        if (!Confirmed(service))
            return;
        // Held from the first open to the end, so that no second installer can
        // check and fill the same panels meanwhile. When it cannot be taken
        // (missing file, file in use...), the checks meet the same failure and
        // report it themselves.
        std::optional<platform::FileSession> session;
        db::Attempt([&] { session.emplace(path); });
        platform::Err().Clear();

        masterDone = RunStep([&](bool& failed) { return IsServiceInMaster(service.ServiceCode, path, failed); },
                             [&] {
                                 return AddToMasterTable(service.Description, service.ServiceCode, service.Carrier,
                                                         service.TemplateCode, path);
                             });
        panelDone = panelStep();
        if (session && !Concluded(*session, service)) {
            masterDone = false;
            panelDone = false;
        }
    });
    platform::Err().Clear();
    return masterDone && panelDone;
}

}  // namespace install
