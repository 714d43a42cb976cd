// The slots of a panel row: SV1..SV7 name services, BD1..BD6 carry their
// captions; only slots 1 to 6 are ever filled.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "platform/recordset.h"

namespace install {

inline constexpr int kPanelSlots = 7;
inline constexpr int kFillablePanelSlots = 6;

// The slot fields of a Panel recordset, each found by name the first time it
// is needed (a panel that never needs BD6 never asks for it) and then kept:
// the loops visit tens of thousands of panels.
class SlotFields {
public:
    explicit SlotFields(platform::Fields& fields) : fields_(fields) {}
    platform::Field& Service(int number) { return Find(services_, "SV", number); }
    platform::Field& Button(int number) { return Find(buttons_, "BD", number); }

private:
    platform::Field& Find(std::array<platform::Field*, kPanelSlots>& known, const char* kind, int number) {
        platform::Field*& field = known[static_cast<std::size_t>(number - 1)];
        if (!field)
            field = &fields_.Item(kind + std::to_string(number));
        return *field;
    }

    platform::Fields& fields_;
    std::array<platform::Field*, kPanelSlots> services_{};
    std::array<platform::Field*, kPanelSlots> buttons_{};
};

// Whether any of SV1..SV7 of the current row holds the code, compared as the
// check query compares, so that both agree on what "holds" means.
bool HoldsCode(SlotFields& slots, const std::string& code);

// The lowest free slot among 1..6 of the current row (its SV null, empty or
// blanks), or 0 when it has none.
int FirstFreeSlot(SlotFields& slots);

}  // namespace install
