/*
 * Reports whether the Master and Panel tables hold the built-in service and turns the findings
 * into text and an exit status. The two presence checks come first; the panel count runs only if
 * the Panel check could read its table, and it can turn a plain "present" into "partly done".
 */
#include "tools/cli/check_report.h"

#include <ostream>

#include "install/UPS.h"
#include "install/panel_census.h"

namespace cli {

namespace {

const char* PresenceWord(bool present, bool failed) {
    if (failed)
        return "failed";
    return present ? "present" : "absent";
}

}  // namespace

ExitStatus RunCheck(const std::string& path, std::ostream& out) {
    const install::ServiceDefinition& service = install::BuiltInService();
    bool masterFailed = false;
    bool panelFailed = false;
    const bool inMaster = install::IsServiceInMaster(service.ServiceCode, path, masterFailed);
    const bool inPanel = install::IsServiceInPanel(service.ServiceCode, path, panelFailed);
    install::PanelCensus census;
    // False if either the Panel check or the count failed; the census is used only when this is
    // true.
    const bool counted = !panelFailed && install::CountPanels(service, path, census);
    // The Panel check is satisfied by one panel; panels that offer the
    // template and still could take the service mean a run left half done.
    const bool partly = counted && inPanel && census.ToFill() > 0;

    out << "Master: " << PresenceWord(inMaster, masterFailed) << '\n'
        << "Panel: " << (partly ? "partly done" : PresenceWord(inPanel, !counted)) << '\n';
    if (counted)
        out << "Panels that offer " << service.TemplateCode << ": " << census.withTemplate << ", holding "
            << service.ServiceCode << ": " << census.withService << ", without a free slot: "
            << census.withoutFreeSlot << ", to fill: " << census.ToFill() << '\n';
    if (partly)
        out << "--complete fills the " << census.ToFill() << " left to fill.\n";

    // A failed read outranks any finding, so an unreadable table is not reported as absent.
    if (masterFailed || !counted)
        return kUnchecked;
    return inMaster && inPanel && !partly ? kDone : kNotDone;
}

}  // namespace cli
