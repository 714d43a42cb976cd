/*
 * Answers lookups on a decoded table definition by linear scans of its vectors; a returned pointer
 * leads into `columns` and holds only until that vector changes, and a miss gives nullptr.
 */
#include "jet/format/schema.h"

#include <algorithm>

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

std::vector<std::size_t> TableDef::indexedPositions() const {
    std::vector<std::size_t> positions;
    for (const RealIndexDef& real : realIndexes)
        for (const IndexColumn& part : real.columns)
            if (const ColumnDef* column = columnByNumber(part.columnNumber)) {
                // `columns` is contiguous, so the pointer's distance from its start is the
                // position. Parts whose column number is not found are skipped.
                const auto position = static_cast<std::size_t>(column - columns.data());
                if (std::find(positions.begin(), positions.end(), position) == positions.end())
                    positions.push_back(position);
            }
    return positions;
}

std::string TableDef::realIndexName(std::size_t realIndex) const {
    const LogicalIndexDef* named = nullptr;
    // The first match stands until a primary key turns up; a later primary key does not replace an
    // earlier one.
    for (const LogicalIndexDef& l : logicalIndexes)
        if (l.realIndex == realIndex && (!named || (l.type == LogicalIndexType::PrimaryKey &&
                                                    named->type != LogicalIndexType::PrimaryKey)))
            named = &l;
    return named ? named->name : "#" + std::to_string(realIndex);
}

}  // namespace jet
