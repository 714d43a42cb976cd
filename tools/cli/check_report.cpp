#include "tools/cli/check_report.h"

#include "install/UPS.h"
#include "install/survey.h"

namespace cli {

CheckOutcome CheckOne(const std::string& path) {
    const install::ServiceDefinition& service = install::BuiltInService();
    const install::Survey survey = install::SurveyService(service, path);
    // A refused journal: the file is read as it stands, which may be half a change.
    if (!survey.Read() || survey.journalRefused)
        return {path + ": could not be checked: " + (survey.Read() ? survey.journalNotice : survey.error), kUnchecked};
    const install::PanelCensus& census = survey.panels;
    const char* panel = survey.PartlyDone() ? "partly done" : survey.serviceInPanel ? "present" : "absent";
    std::string line = path + ": Master: " + (survey.serviceInMaster ? "present" : "absent") + ", Panel: " + panel +
                       "; panels that offer " + service.TemplateCode + ": " + std::to_string(census.withTemplate) +
                       ", holding " + service.ServiceCode + ": " + std::to_string(census.withService) +
                       ", without a free slot: " + std::to_string(census.withoutFreeSlot) +
                       ", to fill: " + std::to_string(census.ToFill());
    if (survey.PartlyDone())
        line += "; --complete fills the " + std::to_string(census.ToFill()) + " left to fill";
    const bool done = survey.serviceInMaster && survey.serviceInPanel && !survey.PartlyDone();
    return {line, done ? kDone : kNotDone};
}

}  // namespace cli
