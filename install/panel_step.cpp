// The Panel step: does any panel offer the service, and if not, the service in
// the first free slot of every panel that offers the template.
#include "db/Connection.h"
#include "db/failure_path.h"
#include "install/UPS.h"
#include "install/existence_check.h"
#include "install/query_texts.h"
#include "util/MsgBox_.h"
#include "util/windowing.h"

namespace {

constexpr int kSlots = 7;          // SV1..SV7 name services
constexpr int kFillableSlots = 6;  // only 1..6 are ever filled

std::string Slot(const char* kind, int number) { return kind + std::to_string(number); }

// Compared as the check query compares, so both agree on what "holds" means.
bool HoldsCode(platform::Fields& fields, const std::string& code) {
    for (int n = 1; n <= kSlots; ++n)
        if (fields.Item(Slot("SV", n)).TextEquals(code))
            return true;
    return false;
}

bool IsFree(platform::Field& slot) {
    const platform::Variant value = GetFieldValue(slot, platform::Variant(std::u16string()), true);
    return value.IsText() && value.TextUnits()->empty();
}

// Fills the lowest free slot among 1..6 of the current row and saves it;
// false when the row has none.
bool FillFirstFreeSlot(platform::Recordset& panels, const std::string& ButtonText, const std::string& ServiceCode) {
    platform::Fields& fields = panels.Fields();
    for (int n = 1; n <= kFillableSlots; ++n) {
        if (!IsFree(fields.Item(Slot("SV", n))))
            continue;
        fields.Item(Slot("BD", n)).SetValue(platform::Variant(ButtonText));
        fields.Item(Slot("SV", n)).SetValue(platform::Variant(ServiceCode));
        panels.Update();
        return true;
    }
    return false;
}

}  // namespace

bool IsServiceInPanel(const std::string& ServiceCode, const std::string& path, bool& failed) {
    return ServiceFound(path, PanelCheckQuery(ServiceCode), failed);
}

bool AddToPanelTable(const std::string& ButtonText, const std::string& ServiceCode, const std::string& Carrier,
                     const std::string& TemplateCode, const std::string& path) {
    const std::string headline = "Failed to add " + Carrier + " '" + ServiceCode + "' service to Panel table...";
    RecordsetHandle panels = std::make_shared<platform::Recordset>();
    bool result = false;
    std::string description;
    std::int32_t number = 0;

    if (!OpenRecordset(path, PanelTemplateQuery(TemplateCode), panels, description, number, false)) {
        ReportError(description, headline, "");
    } else if (!Attempt([&] {
                   while (!panels->EndOfFile()) {
                       // A panel that got the code from an overlapping run is left alone.
                       if (!HoldsCode(panels->Fields(), ServiceCode) &&
                           FillFirstFreeSlot(*panels, ButtonText, ServiceCode))
                           result = true;
                       panels->MoveNext();
                   }
               })) {
        // Rows saved before the failure stay, but the step is not satisfied.
        result = false;
        const std::string failure = platform::Err().Description();
        ReportError(failure, headline, "");
        util::Toolkit().SetStatusLine(failure);
    }
    CloseRecordset(panels);
    platform::Err().Clear();
    return result;
}
