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

int FirstFreeSlot(SlotFields& slots) {
    for (int n = 1; n <= kFillablePanelSlots; ++n)
        if (db::IsBlankText(slots.Service(n)))
            return n;
    return 0;
}

}  // namespace install
