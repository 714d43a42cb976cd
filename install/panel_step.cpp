// The Panel step: does any panel offer the service, and if not, the service in
// the first free slot of every panel that offers the template.
#include <array>
#include <string>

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

// The slot fields of the Panel recordset, each found by name the first time
// it is needed (a panel that never needs BD6 never asks for it) and then
// kept: the loop visits tens of thousands of panels.
class SlotFields {
public:
    explicit SlotFields(platform::Fields& fields) : fields_(fields) {}
    platform::Field& Service(int number) { return Find(services_, "SV", number); }
    platform::Field& Button(int number) { return Find(buttons_, "BD", number); }

private:
    platform::Field& Find(std::array<platform::Field*, kSlots>& known, const char* kind, int number) {
        platform::Field*& field = known[static_cast<std::size_t>(number - 1)];
        if (!field)
            field = &fields_.Item(kind + std::to_string(number));
        return *field;
    }
    platform::Fields& fields_;
    std::array<platform::Field*, kSlots> services_{};
    std::array<platform::Field*, kSlots> buttons_{};
};

// Compared as the check query compares, so both agree on what "holds" means.
bool HoldsCode(SlotFields& slots, const std::string& code) {
    for (int n = 1; n <= kSlots; ++n)
        if (slots.Service(n).TextEquals(code))
            return true;
    return false;
}

bool IsFree(platform::Field& slot) {
    const platform::Variant value = GetFieldValue(slot, platform::Variant(std::u16string()), true);
    return value.IsText() && value.TextUnits()->empty();
}

// Fills the lowest free slot among 1..6 of the current row and saves it;
// false when the row has none.
bool FillFirstFreeSlot(platform::Recordset& panels, SlotFields& slots, const platform::Variant& ButtonText,
                       const platform::Variant& ServiceCode) {
    for (int n = 1; n <= kFillableSlots; ++n) {
        if (!IsFree(slots.Service(n)))
            continue;
        slots.Button(n).SetValue(ButtonText);
        slots.Service(n).SetValue(ServiceCode);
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
                   SlotFields slots(panels->Fields());
                   // The texts to store, converted once for all the panels.
                   const platform::Variant button(ButtonText), service(ServiceCode);
                   while (!panels->EndOfFile()) {
                       // A panel that got the code from an overlapping run is left alone.
                       if (!HoldsCode(slots, ServiceCode) && FillFirstFreeSlot(*panels, slots, button, service))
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
