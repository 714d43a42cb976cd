/*
 * Reports on one database without installing anything: it tests for an obstacle to reading,
 * surveys the tables, then builds one line and an exit status from the survey. Either of the first
 * two steps can end it early as unchecked, with the reason after the path.
 */
#include "tools/cli/check_report.h"

#include "install/UPS.h"
#include "install/survey.h"
#include "platform/write_probe.h"
#include "tools/cli/reason.h"

namespace cli {

CheckOutcome CheckOne(const std::string& path) {
    if (const std::string obstacle = platform::ReadObstacle(path); !obstacle.empty())
        return {path + ": could not be checked: " + obstacle, kUnchecked};
    const install::ServiceDefinition& service = install::BuiltInService();
    const install::Survey survey = install::SurveyService(service, path);
    if (!survey.Read())
        return {path + ": could not be checked: " + Reason(survey.error), kUnchecked};
    const install::PanelCensus& census = survey.panels;
    // Partly done is tested first, since the service can be in some panels while others still lack
    // it.
    const char* panel = survey.PartlyDone() ? "partly done" : survey.serviceInPanel ? "present" : "absent";
    std::string line = path + ": Master: " + (survey.serviceInMaster ? "present" : "absent") + ", Panel: " + panel +
                       "; panels that offer " + service.TemplateCode + ": " + std::to_string(census.withTemplate) +
                       ", holding " + service.ServiceCode + ": " + std::to_string(census.withService) +
                       ", without a free slot: " + std::to_string(census.withoutFreeSlot) +
                       ", to fill: " + std::to_string(census.ToFill());
    if (survey.PartlyDone())
        line += "; --complete fills the " + std::to_string(census.ToFill()) + " left to fill";
    // Presence in Panel alone is not enough: a partly filled table, or one missing from Master,
    // gives kNotDone.
    const bool done = survey.serviceInMaster && survey.serviceInPanel && !survey.PartlyDone();
    return {line, done ? kDone : kNotDone};
}

}  // namespace cli
