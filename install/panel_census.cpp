/*
 * Walks the panels that hold the template once and sorts them by what an installation could still
 * do there. Panels with the service and full panels without it are counted; the fillable rest is
 * what ToFill gets by subtraction.
 */
#include "install/panel_census.h"

#include "db/Connection.h"
#include "db/failure_path.h"
#include "install/panel_slots.h"
#include "install/query_texts.h"
#include "util/MsgBox_.h"

namespace install {

bool CountPanels(const ServiceDefinition& service, const std::string& path, PanelCensus& census) {
    const std::string headline = "Failed to count the panels of " + service.Carrier + " '" + service.TemplateCode +
                                 "' in Panel table...";
    census = {};
    db::RecordsetHandle panels = std::make_shared<platform::Recordset>();
    std::string description;
    std::int32_t number = 0;
    bool counted = false;
    if (!db::OpenRecordset(path, PanelTemplateQuery(service.TemplateCode), panels, description, number, true)) {
        util::ReportError(description, headline, "");
    } else if (db::Attempt([&] {
                   SlotFields slots(panels->Fields());
                   for (; !panels->EndOfFile(); panels->MoveNext()) {
                       ++census.withTemplate;
                       // The service is looked for first, so a full panel that already holds it is
                       // not counted twice and ToFill cannot wrap below zero. With 10 panels, 4
                       // holding the service and 1 full without it, ToFill gives 5.
                       if (HoldsCode(slots, service.ServiceCode))
                           ++census.withService;
                       else if (FirstFreeSlot(slots) == 0)
                           ++census.withoutFreeSlot;
                   }
               })) {
        // Reached only after the last row: a read that fails midway returns false, with partial
        // counts left in census.
        counted = true;
    } else {
        util::ReportError(platform::Err().Description(), headline, "");
    }
    db::CloseRecordset(panels);
    platform::Err().Clear();
    return counted;
}

}  // namespace install
