/*
 * Judges what an install left in a database by comparing its rows with those read beforehand and
 * by running the checker over it. An Original holds the rows of four tables in memory, so it must
 * be built before the file is changed. Findings are gathered as lines of text, and an empty list
 * means that nothing was found.
 */
#include "tests/hardness/install_state.h"

#include <algorithm>

#include "jet/check/checker.h"
#include "jet/table/database.h"

namespace hardness {

namespace {

const std::u16string kTemplate = u"DHL-INT";
const std::u16string kCode = u"DHL-INT-DOC";
const std::u16string kDescription = u"DHL International Documents";
const std::u16string kCaption = u"DHL Docs Only";

// The slot each panel of the standard file receives (fixture README).
const std::map<std::int32_t, std::size_t> kFilledSlots = {{2, 3}, {3, 1}, {4, 2}, {6, 4},
                                                          {7, 3}, {8, 2}, {10, 2}};
// Zero-based columns, while slots count from 1: panel 2 with slot 3 has its code in column 3 + 3 -
// 1 = 5 and its caption in column 10 + 3 - 1 = 12.
constexpr std::size_t kFirstSv = 3, kFirstBd = 10;  // SV1 and BD1 in Panel

std::string PanelName(const jet::Row& row) { return "panel " + std::to_string(std::get<std::int32_t>(row[0])); }

// Takes `after` by value because each old row found is struck from it; what remains is new or
// altered. No new row at all is accepted, since the install may not have taken place.
void CheckMaster(const std::vector<jet::Row>& before, std::vector<jet::Row> after, std::vector<std::string>& out) {
    const auto templ = std::find_if(before.begin(), before.end(), [](const jet::Row& r) { return r[0] == jet::Value{kTemplate}; });
    for (const jet::Row& row : before) {
        auto at = std::find(after.begin(), after.end(), row);
        if (at == after.end())
            out.push_back("Master: the row of " + std::string(std::get<std::u16string>(row[0]).begin(),
                                                              std::get<std::u16string>(row[0]).end()) +
                          " changed or vanished");
        else
            after.erase(at);
    }
    if (after.size() > 1)
        out.push_back("Master: " + std::to_string(after.size()) + " new rows");
    if (after.size() == 1) {
        // Without a template the expected row stays empty, so a new row is then reported.
        jet::Row expected = templ == before.end() ? jet::Row{} : *templ;
        if (!expected.empty())
            expected[0] = kCode, expected[1] = kDescription;
        if (after[0] != expected)
            out.push_back("Master: the new row is not a complete copy of the template");
    }
}

// Accepts each panel on its own, either untouched or filled, so a file where only some panels were
// filled passes here.
void CheckPanels(const std::vector<jet::Row>& before, const std::vector<jet::Row>& after, std::vector<std::string>& out) {
    if (after.size() != before.size())
        out.push_back("Panel: " + std::to_string(after.size()) + " rows, was " + std::to_string(before.size()));
    // Points into `after`, which outlives the map. Of two rows with the same id the first is kept
    // for the comparison.
    std::map<std::int32_t, const jet::Row*> byId;
    for (const jet::Row& row : after)
        if (!byId.emplace(std::get<std::int32_t>(row[0]), &row).second)
            out.push_back("Panel: " + PanelName(row) + " twice");
    for (const jet::Row& row : before) {
        const std::int32_t id = std::get<std::int32_t>(row[0]);
        const auto found = byId.find(id);
        if (found == byId.end()) {
            out.push_back("Panel: " + PanelName(row) + " vanished");
            continue;
        }
        const jet::Row& now = *found->second;
        if (now == row)
            continue;
        const auto slot = kFilledSlots.find(id);
        jet::Row filled = row;
        // Both columns are set before the whole row is compared, so a code without its caption, or
        // a change in another column, is reported.
        if (slot != kFilledSlots.end())
            filled[kFirstSv + slot->second - 1] = kCode, filled[kFirstBd + slot->second - 1] = kCaption;
        if (slot == kFilledSlots.end() || now != filled)
            out.push_back("Panel: " + PanelName(row) + " is neither as it was nor filled once in its free slot");
    }
}

}  // namespace

// Rows come in scan order, and the comparison of Settings and Shipment in RowProblems depends on
// that order too.
std::vector<jet::Row> ReadRows(const std::filesystem::path& file, const std::string& table) {
    auto db = jet::Database::open(file);
    auto t = db->table(table);
    std::vector<jet::Row> rows;
    auto scanner = t->scan();
    jet::RowId id;
    while (scanner.next(id))
        rows.push_back(t->read(id));
    return rows;
}

Original::Original(const std::filesystem::path& from) : file(from) {
    for (const char* name : {"Master", "Panel", "Settings", "Shipment"})
        tables[name] = ReadRows(from, name);
}

// An exception ends the comparison, but the problems found up to then are kept and its message is
// added as one more line.
std::vector<std::string> RowProblems(const Original& before, const std::filesystem::path& file) {
    std::vector<std::string> out;
    try {
        CheckMaster(before.tables.at("Master"), ReadRows(file, "Master"), out);
        CheckPanels(before.tables.at("Panel"), ReadRows(file, "Panel"), out);
        for (const char* name : {"Settings", "Shipment"})
            if (ReadRows(file, name) != before.tables.at(name))
                out.push_back(std::string(name) + ": changed");
    } catch (const std::exception& e) {
        out.push_back(std::string("cannot be read: ") + e.what());
    }
    return out;
}

std::vector<std::string> UnadmittedDamage(const std::filesystem::path& file) {
    std::vector<std::string> out;
    try {
        auto db = jet::Database::open(file);
        for (const std::string& line : jet::check::checkDatabase(db->pager(), db->catalog(), db->where()).problems) {
            // Admitted lines are recognised by the checker's wording, so a change to those
            // messages must be matched here.
            const bool admitted = line.ends_with(" has no entry") || line.find("which is not in the tree") != std::string::npos;
            if (!admitted)
                out.push_back(line);
        }
    } catch (const std::exception& e) {
        out.push_back(std::string("does not open: ") + e.what());
    }
    return out;
}

// Both checks run even if the first finds something, so an unreadable file can be reported by
// each.
std::vector<std::string> InstallDamage(const Original& before, const std::filesystem::path& file) {
    std::vector<std::string> out = RowProblems(before, file);
    for (std::string& line : UnadmittedDamage(file))
        out.push_back(std::move(line));
    return out;
}

}  // namespace hardness
