#include "install/panel_census.h"

#include "db/Connection.h"
#include "db/failure_path.h"
#include "install/panel_slots.h"
#include "install/query_texts.h"
#include "util/MsgBox_.h"

namespace install {

bool ReadCensus(const ServiceDefinition& service, const std::string& path, PanelCensus& census,
                std::string& errorDescription, std::int32_t& errorNumber) {
    census = {};
    db::RecordsetHandle panels = std::make_shared<platform::Recordset>();
    bool counted = db::OpenRecordset(path, PanelTemplateQuery(service.TemplateCode), panels, errorDescription,
                                     errorNumber, true) &&
                   db::Attempt([&] {
                       SlotFields slots(panels->Fields());
                       for (; !panels->EndOfFile(); panels->MoveNext()) {
                           ++census.withTemplate;
                           if (HoldsCode(slots, service.ServiceCode))
                               ++census.withService;
                           else if (FirstFreeSlot(slots) == 0)
                               ++census.withoutFreeSlot;
                       }
                   });
    if (!counted && errorNumber == 0) {
        errorNumber = platform::Err().Number();
        errorDescription = platform::Err().Description();
    }
    db::CloseRecordset(panels);
    platform::Err().Clear();
    return counted;
}

bool CountPanels(const ServiceDefinition& service, const std::string& path, PanelCensus& census) {
    std::string description;
    std::int32_t number = 0;
    if (ReadCensus(service, path, census, description, number))
        return true;
    util::ReportError(description,
                      "Failed to count the panels of " + service.Carrier + " '" + service.TemplateCode +
                          "' in Panel table...",
                      "");
    return false;
}

}  // namespace install
