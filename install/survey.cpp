#include "install/survey.h"

#include <optional>

#include "db/Connection.h"
#include "db/failure_path.h"
#include "install/query_texts.h"
#include "platform/read_session.h"

namespace install {

namespace {

// Whether the query finds a row; on failure the survey keeps the error.
bool Finds(const std::string& path, const std::string& sql, Survey& survey) {
    db::RecordsetHandle rows = std::make_shared<platform::Recordset>();
    bool found = false;
    if (db::OpenRecordset(path, sql, rows, survey.error, survey.errorNumber, true))
        found = !rows->EndOfFile();
    db::CloseRecordset(rows);
    return found;
}

}  // namespace

Survey SurveyService(const ServiceDefinition& service, const std::string& path) {
    Survey survey;
    // One open for all the queries: the journal is looked at once.
    std::optional<platform::ReadSession> session;
    if (!db::Attempt([&] { session.emplace(path); })) {
        survey.errorNumber = platform::Err().Number();
        survey.error = platform::Err().Description();
        platform::Err().Clear();
        return survey;
    }
    survey.journalRefused = session->JournalRefused();
    survey.journalNotice = session->Notice();
    survey.serviceInMaster = Finds(path, MasterCheckQuery(service.ServiceCode), survey);
    if (survey.Read())
        survey.templateInMaster = Finds(path, MasterTemplateQuery(service.TemplateCode), survey);
    if (survey.Read())
        survey.serviceInPanel = Finds(path, PanelCheckQuery(service.ServiceCode), survey);
    if (survey.Read())
        ReadCensus(service, path, survey.panels, survey.error, survey.errorNumber);
    return survey;
}

}  // namespace install
