#include "jet/format/schema.h"

#include "jet/format/text.h"

namespace jet {

const ColumnDef* TableDef::findColumn(std::string_view wanted) const {
    for (const auto& c : columns)
        if (sameName(c.name, wanted))
            return &c;
    return nullptr;
}

const ColumnDef* TableDef::columnByNumber(std::uint16_t number) const {
    for (const auto& c : columns)
        if (c.number == number)
            return &c;
    return nullptr;
}

}  // namespace jet
