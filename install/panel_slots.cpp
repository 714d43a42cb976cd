/*
 * Tells from the current row whether a panel holds a code and which slot could take one.
 */
#include "install/panel_slots.h"

#include "db/Connection.h"

namespace install {

bool HoldsCode(SlotFields& slots, const std::string& code) {
    // Slot 7 is searched too, though FirstFreeSlot never offers it.
    for (int n = 1; n <= kPanelSlots; ++n)
        if (slots.Service(n).TextEquals(code))
            return true;
    return false;
}

namespace {

bool IsFree(platform::Field& slot) {
    // Null and blanks come back as empty text, so one test covers them.
    const platform::Variant value = db::GetFieldValue(slot, platform::Variant(std::u16string()), true);
    return value.IsText() && value.TextUnits()->empty();
}

}  // namespace

int FirstFreeSlot(SlotFields& slots) {
    for (int n = 1; n <= kFillablePanelSlots; ++n)
        if (IsFree(slots.Service(n)))
            return n;
    return 0;
}

}  // namespace install
