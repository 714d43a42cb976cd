// The Panel step: does any panel offer the service, and if not, the service in
// the first free slot of every panel that offers the template.
#include <cstddef>
#include <optional>
#include <string>

#include "db/Connection.h"
#include "db/failure_path.h"
#include "install/UPS.h"
#include "install/existence_check.h"
#include "install/panel_slots.h"
#include "install/query_texts.h"
#include "platform/file_session.h"
#include "util/MsgBox_.h"
#include "util/windowing.h"

namespace install {

namespace {

// Panels visited between two progress reports: often enough for a terminal
// to look alive, seldom enough to cost nothing.
constexpr std::size_t kProgressEvery = 1024;

// Fills the lowest free slot among 1..6 of the current row and saves it;
// false when the row has none.
bool FillFirstFreeSlot(platform::Recordset& panels, SlotFields& slots, const platform::Variant& ButtonText,
                       const platform::Variant& ServiceCode) {
    const int n = FirstFreeSlot(slots);
    if (n == 0)
        return false;
    slots.Button(n).SetValue(ButtonText);
    slots.Service(n).SetValue(ServiceCode);
    panels.Update();
    return true;
}

}  // namespace

bool IsServiceInPanel(const std::string& ServiceCode, const std::string& path, bool& failed) {
    return ServiceFound(path, PanelCheckQuery(ServiceCode), failed);
}

bool AddToPanelTable(const std::string& ButtonText, const std::string& ServiceCode, const std::string& Carrier,
                     const std::string& TemplateCode, const std::string& path) {
    const std::string headline = "Failed to add " + Carrier + " '" + ServiceCode + "' service to Panel table...";
    db::RecordsetHandle panels = std::make_shared<platform::Recordset>();
    bool result = false;
    std::string description;
    std::int32_t number = 0;
    // A failure part way undoes the panels this step saved, not the Master row.
    std::optional<platform::Savepoint> savepoint;
    db::Attempt([&] { savepoint.emplace(path); });

    if (!db::OpenRecordset(path, PanelTemplateQuery(TemplateCode), panels, description, number, false)) {
        util::ReportError(description, headline, "");
    } else if (!db::Attempt([&] {
                   SlotFields slots(panels->Fields());
                   // The texts to store, converted once for all the panels.
                   const platform::Variant button(ButtonText), service(ServiceCode);
                   std::size_t visited = 0, filled = 0;
                   while (!panels->EndOfFile()) {
                       // A panel that got the code from an overlapping run is left alone.
                       if (!HoldsCode(slots, ServiceCode) && FillFirstFreeSlot(*panels, slots, button, service)) {
                           result = true;
                           ++filled;
                       }
                       panels->MoveNext();
                       if (++visited % kProgressEvery == 0)
                           util::Toolkit().ShowPanelProgress(visited, filled);
                   }
                   if (visited % kProgressEvery != 0 || visited == 0)
                       util::Toolkit().ShowPanelProgress(visited, filled);  // the last count
               })) {
        result = false;
        const std::string failure = platform::Err().Description();
        util::ReportError(failure, headline, "");
        util::Toolkit().SetStatusLine(failure);
        db::CloseRecordset(panels);
        if (savepoint)
            db::Attempt([&] { savepoint->Rollback(); });  // else the session undoes everything
    }
    db::CloseRecordset(panels);
    platform::Err().Clear();
    return result;
}

}  // namespace install
