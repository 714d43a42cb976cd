#include "tools/cli/database_run.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>

#include "install/UPS.h"
#include "install/completion.h"
#include "install/survey.h"
#include "platform/errors.h"
#include "platform/file_session.h"
#include "platform/write_probe.h"
#include "tools/cli/reason.h"
#include "util/MsgBox_.h"

namespace cli {

namespace {

bool InUse(const std::string& description, const std::string& path) {
    return description == platform::describe(platform::ErrorCode::FileInUse, {path});
}

// The failure of a survey made before the question.
void Refuse(Outcome& o, const install::Survey& survey) {
    if (survey.errorNumber == static_cast<std::int32_t>(platform::ErrorCode::FileInUse)) {
        o.ending = Ending::InUse;
        return;
    }
    o.ending = Ending::Failed;
    o.reason = Reason(survey.error);
    o.messages.push_back(survey.error);
}

// Why an installation that ran did not end installed, in plain words where
// the tables tell (the boxes of the steps have said it their way).
std::string ReasonOf(const install::Survey& before, const install::Survey& after,
                     const std::vector<std::string>& errors) {
    const install::ServiceDefinition& service = install::BuiltInService();
    std::vector<std::string> reasons;
    if (!before.serviceInMaster && !before.templateInMaster)
        reasons.push_back("no service " + service.TemplateCode + " in Master to copy");
    if (!before.serviceInPanel && before.panels.withTemplate == 0 && !after.serviceInPanel)
        reasons.push_back("no panel in Panel offers " + service.TemplateCode + ", so none was given the service");
    if (reasons.empty())
        reasons.push_back(errors.empty() ? "the installation did not complete" : Reason(errors.front()));
    std::string text;
    for (const std::string& r : reasons)
        text += (text.empty() ? "" : "; ") + r;
    return text;
}

bool Install(const std::string& path, bool complete) {
    const install::ServiceDefinition& service = install::BuiltInService();
    try {
        return complete ? install::CompleteService(service, path) : install::InstallService(service, path);
    } catch (const std::exception& e) {
        // The steps catch their own failures; this is the window's last resort.
        util::ReportError(e.what(), "Failed to add the service...", "");
        return false;
    }
}

void Decide(Outcome& o, const std::string& path, bool complete, Place place, util::ConsoleWindowing& console,
            Notices& notices) {
    if (const std::string obstacle = platform::WriteObstacle(path); !obstacle.empty()) {
        o.reason = obstacle;
        return;
    }
    const install::ServiceDefinition& service = install::BuiltInService();
    // Where nobody is asked, one writer's open serves the look before, the
    // installation (its own session shares it, and its changes stand at that
    // session's commit as they would alone) and the look after: the tables
    // cannot change between them, so what the first scan learned serves the
    // later queries. A person asked never waits on the lock.
    std::unique_ptr<platform::FileSession> held =
        console.AnswersUnasked() ? platform::QuietSession(path) : nullptr;
    const install::Survey before = install::SurveyService(service, path);
    if (!before.Read())
        return Refuse(o, before);
    o.surveyed = true;
    o.masterWasPresent = before.serviceInMaster;
    o.panelsOffering = before.panels.withTemplate;
    o.panelsLacking = before.panels.ToFill();
    if (before.Complete()) {
        o.ending = Ending::AlreadyPresent;
        return;
    }
    if (before.PartlyDone() && !complete) {
        o.ending = Ending::PartlyDone;
        return;
    }
    for (const std::string& notice : notices.Take())  // the survey's; the installation's come next
        o.messages.push_back(notice);
    console.Begin({path, place.number, place.count, before.panels.withTemplate});
    const bool installed = Install(path, complete);
    // Where its changes did not stand, their undoing may have been left to
    // the next open: the look after opens the file afresh, as it would alone.
    if (!installed) held.reset();
    console.ClearStatusLine();
    for (const std::string& notice : notices.Take()) {
        o.messages.push_back(notice);
        o.journalRolledBack = o.journalRolledBack || notice.find(" was undone") != std::string::npos;
    }
    o.messages.insert(o.messages.end(), console.Errors().begin(), console.Errors().end());
    if (console.Declined()) {
        o.ending = Ending::Cancelled;
        return;
    }
    const install::Survey after = install::SurveyService(service, path);
    o.changesKnown = after.Read();
    if (o.changesKnown) {
        o.masterAdded = !before.serviceInMaster && after.serviceInMaster;
        o.panelsFilled = after.panels.withService > before.panels.withService
                             ? after.panels.withService - before.panels.withService
                             : 0;
        o.panelsLacking = after.panels.ToFill();
    }
    if (installed) {
        o.ending = Ending::Added;
    } else if (!console.Errors().empty() &&
               std::all_of(console.Errors().begin(), console.Errors().end(),
                           [&](const std::string& e) { return InUse(e, path); })) {
        // Held by another program from the start: what the tables show now is its doing.
        o.ending = Ending::InUse;
        o.masterAdded = false;
        o.panelsFilled = 0;
    } else {
        o.ending = Ending::Failed;
        o.reason = ReasonOf(before, after, console.Errors());
    }
}

}  // namespace

Outcome InstallOne(const std::string& path, bool complete, Place place, util::ConsoleWindowing& console,
                   Notices& notices) {
    const auto started = std::chrono::steady_clock::now();
    Outcome o;
    o.path = path;
    notices.Take();
    Decide(o, path, complete, place, console, notices);
    for (const std::string& notice : notices.Take())
        o.messages.push_back(notice);
    if (o.ending == Ending::Failed && o.messages.empty())
        o.messages.push_back(o.reason);
    o.milliseconds = static_cast<std::size_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    return o;
}

}  // namespace cli
