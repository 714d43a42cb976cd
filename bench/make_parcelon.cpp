// Makes a large Parcelon-shaped database with the engine, for the benchmarks:
//   make_parcelon PATH [--panels N] [--master N] [--seed N]
// `Master`: the 66 columns of a Parcelon file and more settings columns up to
// 120, the template service "DHL-INT" as the sixth row, memo values stored in
// all three forms (inside the row, on one long-value page, in a chain of
// pages). `Panel`: the 19 columns; rows appended one after another, so pages
// fill the way Access fills them; about one in eight holds the template in a
// slot that varies, most of those with a free slot after it, so an install
// grows those rows and many must move off their full pages.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "jet/create/create.h"
#include "jet/pager/pager.h"
#include "jet/table/database.h"
#include "jet/table/table.h"

namespace {

using jet::ColumnType;
using jet::create::ColumnSpec;

// Defaults used where the command line gives no value. The seed is fixed, so two runs with the
// same counts and seed insert the same rows and their results can be compared.
struct Options {
    std::string path;
    long panels = 200000;
    long master = 5000;
    unsigned seed = 8;
};

// Widens each char to one UTF-16 unit with no decoding, so only ASCII comes out right. The names,
// codes and captions built in this program are ASCII; anything else would need a real conversion.
std::u16string u16(const std::string& s) { return {s.begin(), s.end()}; }

// The order is a contract: masterValue treats positions 0 to 2 specially, and fillMaster pushes
// its values in this order. Add new columns after the 66 listed, or the fixed indexes below point
// at the wrong ones.
std::vector<ColumnSpec> masterColumns() {
    std::vector<ColumnSpec> c = {
        {"Service", ColumnType::Text, 20},        {"DESCRIPTION", ColumnType::Text, 50},
        {"Carrier", ColumnType::Text, 10},        {"Service_Group", ColumnType::Text, 20},
        {"ServiceType", ColumnType::Text, 10},    {"DescriptionLong", ColumnType::Text, 255},
        {"AccountNo", ColumnType::Text, 20},      {"ProductCode", ColumnType::Text, 10},
        {"GlobalProductCode", ColumnType::Text, 4}, {"LocalProductCode", ColumnType::Text, 4},
        {"LabelFormat", ColumnType::Text, 12},    {"LabelPrinter", ColumnType::Text, 64},
        {"LabelCopies", ColumnType::Int},         {"LabelOffsetX", ColumnType::Single},
        {"LabelOffsetY", ColumnType::Single},     {"ManifestPrefix", ColumnType::Text, 6},
        {"NextConsignmentNo", ColumnType::Long},  {"ConsignmentFrom", ColumnType::Long},
        {"ConsignmentTo", ColumnType::Long},      {"CheckDigitMethod", ColumnType::Byte},
        {"MaxWeightKg", ColumnType::Double},      {"MaxLengthCm", ColumnType::Single},
        {"MaxGirthCm", ColumnType::Single},       {"VolumetricDivisor", ColumnType::Int},
        {"BaseRate", ColumnType::Currency},       {"PerKgRate", ColumnType::Currency},
        {"MinCharge", ColumnType::Currency},      {"FuelSurchargePct", ColumnType::Double},
        {"InsuranceLimit", ColumnType::Currency}, {"CodAllowed", ColumnType::Bool},
        {"CodFee", ColumnType::Currency},         {"SaturdayDelivery", ColumnType::Bool},
        {"SignatureRequired", ColumnType::Bool},  {"DutiesPaid", ColumnType::Bool},
        {"CustomsDocs", ColumnType::Bool},        {"DangerousGoods", ColumnType::Bool},
        {"TransitDaysMin", ColumnType::Byte},     {"TransitDaysMax", ColumnType::Byte},
        {"CutOffTime", ColumnType::DateTime},     {"ValidFrom", ColumnType::DateTime},
        {"ValidTo", ColumnType::DateTime},        {"LastModified", ColumnType::DateTime},
        {"VatRate", ColumnType::Numeric},         {"CreditLimit", ColumnType::Numeric},
        {"FuelFactor", ColumnType::Numeric},      {"ServiceGUID", ColumnType::Guid},
        {"TrackingURL", ColumnType::Text, 255},   {"WebServiceURL", ColumnType::Text, 255},
        {"ApiVersion", ColumnType::Text, 10},     {"ZoneTable", ColumnType::Text, 20},
        {"Scope", ColumnType::Text, 3},           {"OriginDepot", ColumnType::Text, 8},
        {"RouteCode", ColumnType::Text, 12},      {"SortOrder", ColumnType::Int},
        {"Priority", ColumnType::Byte},           {"Active", ColumnType::Bool},
        {"ExportFormat", ColumnType::Text, 20},   {"PickupDays", ColumnType::Text, 7},
        {"WeightUnit", ColumnType::Text, 2},      {"ReturnLabel", ColumnType::Bool},
        {"Terms", ColumnType::Memo},              {"LabelLayout", ColumnType::Memo},
        {"Notes", ColumnType::Memo},              {"Logo", ColumnType::Ole},
        {"Stamp", ColumnType::Ole},               {"CreatedBy", ColumnType::Text, 20},
    };
    // Positions 42 to 44 are VatRate, CreditLimit and FuelFactor, the three Numeric columns.
    // Precision and scale are set here because the initializers above give only name, type and
    // size.
    c[42].precision = 5, c[42].scale = 2;
    c[43].precision = 18, c[43].scale = 2;
    c[44].precision = 10, c[44].scale = 4;
    // Customers' files carry more settings than the shared one: up to 120 columns.
    const ColumnType extra[] = {ColumnType::Text, ColumnType::Long, ColumnType::Double,
                                ColumnType::Bool, ColumnType::Currency, ColumnType::DateTime};
    // With 66 columns listed, n runs from 67 to 120 and adds 54, nine of each of the six types.
    // Setting67 is Text, Setting68 Long, and Setting73 Text again.
    for (std::size_t n = c.size() + 1, k = 0; n <= 120; ++n, ++k) {
        ColumnType t = extra[k % std::size(extra)];
        // Only Text gets a size here, 16 characters; the other types pass 0.
        c.push_back({"Setting" + std::to_string(n), t, static_cast<std::uint16_t>(t == ColumnType::Text ? 16 : 0)});
    }
    return c;
}

// fillPanels addresses these columns by number: 0 to 2 as listed, SV1 to SV7 at 3 to 9, BD1 to BD7
// at 10 to 16, Visible at 17 and Updated at 18. A column inserted in between shifts those numbers.
std::vector<ColumnSpec> panelColumns() {
    std::vector<ColumnSpec> c = {{"PanelID", ColumnType::Long, 0, true},
                                 {"PanelName", ColumnType::Text, 50},
                                 {"Position", ColumnType::Int}};
    for (int i = 1; i <= 7; ++i) c.push_back({"SV" + std::to_string(i), ColumnType::Text, 20});
    for (int i = 1; i <= 7; ++i) c.push_back({"BD" + std::to_string(i), ColumnType::Text, 30});
    c.push_back({"Visible", ColumnType::Bool});
    c.push_back({"Updated", ColumnType::DateTime});
    return c;
}

// Repeats unit until there are enough characters, then cuts to exactly that many, possibly in the
// middle of a word. The unit must not be empty, or the loop would never end.
std::u16string repeatText(const std::string& unit, std::size_t chars) {
    std::u16string s;
    while (s.size() < chars) s += u16(unit);
    s.resize(chars);
    return s;
}

// Memo sizes for the three storage forms: inside the row, one page, a chain.
const std::size_t kMemoForms[] = {40, 1539, 6871};

// Derives a value from the row number, the column's position and the code alone, with no random
// numbers, so Master is the same whatever the seed. The first three columns are settled before the
// switch, since they must agree with the code: "POST-S4" gives the carrier "POST" and the
// description "Service POST-S4".
jet::Value masterValue(const ColumnSpec& col, std::size_t position, long row, const std::string& code) {
    const auto r = static_cast<std::uint64_t>(row);
    if (position == 0) return u16(code);
    if (position == 1) return u16(code == "DHL-INT" ? "DHL International Parcels" : "Service " + code);
    if (position == 2) return u16(code.substr(0, code.find('-')));
    switch (col.type) {
    case ColumnType::Text: {
        // Cut to the column's size, because some columns are narrower than the text: in row 5,
        // Scope (3 characters) turns "Sco5" into "Sco", while AccountNo keeps "Acc5".
        std::string s = col.name.substr(0, 3) + std::to_string(r % 997);
        return u16(s.substr(0, std::min<std::size_t>(s.size(), col.size)));
    }
    case ColumnType::Memo: {
        // Terms rotates through the three forms; the other memos stay in the
        // row, but for the template, which has all three as in Parcelon files.
        const bool tmpl = code == "DHL-INT";
        // An index into kMemoForms. For the template, Terms takes 6871 characters, LabelLayout
        // 1539 and Notes 40. In other rows Terms follows the row number, so row 7 gives 7 % 3 = 1
        // and 1539 characters, and the other two stay at 40.
        std::size_t form = col.name == "Terms" ? (tmpl ? 2 : r % 3) : col.name == "LabelLayout" && tmpl ? 1 : 0;
        return repeatText("Terms of carriage, clause " + std::to_string(row) + ". ", kMemoForms[form]);
    }
    case ColumnType::Ole:
        // Stamp is null in every row, so one column is always without a value; Logo gets 246
        // bytes, all equal to the low byte of the row number.
        return col.name == "Stamp" ? jet::Value{jet::Null{}} : jet::Value{jet::Bytes(246, static_cast<std::uint8_t>(r))};
    case ColumnType::Bool: return (r + position) % 2 == 0;
    case ColumnType::Byte: return static_cast<std::uint8_t>(r % 200);
    // The remainder keeps the value within a signed 16-bit integer, whose largest value is 32767.
    case ColumnType::Int: return static_cast<std::int16_t>(r % 30000);
    case ColumnType::Long: return static_cast<std::int32_t>(r * 7 + position);
    case ColumnType::Single: return static_cast<float>(r % 100) / 4.0f;
    case ColumnType::Double: return static_cast<double>(r) * 0.125;
    // The currency type counts in ten-thousandths, so row 3 gives 32500, which is 3.25.
    case ColumnType::Currency: return jet::Currency{static_cast<std::int64_t>(r * 10000 + 2500)};
    case ColumnType::DateTime: return jet::DateTime{45000.0 + static_cast<double>(r % 1000) + 0.5};
    case ColumnType::Numeric: return jet::Decimal{false, 0, r * 3 + 1};
    case ColumnType::Guid: {
        jet::Guid g;
        // The low four bytes of the row number, repeated four times, each with its index added.
        // Row 5 gives 5 in byte 0, 1 in byte 1 and 9 in byte 4. Rows below 2^32 therefore get
        // different GUIDs.
        for (std::size_t i = 0; i < 16; ++i) g.bytes[i] = static_cast<std::uint8_t>((r >> (i % 4 * 8)) + i);
        return g;
    }
    default: return jet::Null{};
    }
}

// Inserts the rows in ascending order. The column list is built once, outside the loop, and must
// be the one the table was created with, since a value finds its column by position alone.
void fillMaster(jet::Table& master, long rows) {
    const auto cols = masterColumns();
    const char* carriers[] = {"DHL", "TNT", "GLS", "DPD", "POST", "FDX"};
    for (long row = 0; row < rows; ++row) {
        // The row number in the code keeps the Service key free of duplicates. Row 5 would have
        // been "FDX-S5"; the template takes its place.
        std::string code = row == 5 ? "DHL-INT" : std::string(carriers[row % 6]) + "-S" + std::to_string(row);
        jet::Row values;
        for (std::size_t p = 0; p < cols.size(); ++p) values.push_back(masterValue(cols[p], p, row, code));
        master.insert(values);
    }
}

// The codes for ordinary slots. None equals "DHL-INT", but "DHL-INTL" and "DHL-INT-ECO" begin with
// it, so a search by prefix would find panels that do not hold the template.
const char* const kCodes[] = {"DHL-EXP", "TNT-09", "DPD-PRED", "GLS-EXP", "FDX-IP", "DPD-CL", "GLS-EBP",
                              "TNT-INT", "FDX-IE", "POST-1ST", "POST-INT", "DHL-ECO", "DHL-INTL", "DHL-INT-ECO"};

// One generator serves all rows, so each pick depends on those before it: adding, removing or
// reordering a pick changes the rest of the table for a given seed.
void fillPanels(jet::Table& panel, long rows, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    for (long row = 0; row < rows; ++row) {
        // Everything starts as null, so unfilled slots need no further step. PanelID, at position
        // 0, is never given a value here.
        jet::Row v(19, jet::Null{});
        v[1] = u16("Panel " + std::to_string(row + 1));
        v[2] = static_cast<std::int16_t>(row % 30000);
        // Gives 1 to 6, so slot 7 is empty unless the template branch below raises the number.
        unsigned taken = 1 + pick(6);            // slots 1..taken hold services
        int templateSlot = -1;
        if (row % 8 == 3) {
            // One template panel in ten has no free slot left before slot 7.
            if (pick(10) == 0) taken = 6 + pick(2);
            // Counted from 0 and below taken, so the template always lands in a slot the loop
            // fills. With taken = 3 it is 0, 1 or 2, meaning SV1 to SV3.
            templateSlot = static_cast<int>(pick(taken));
        }
        for (unsigned s = 0; s < taken; ++s) {
            bool tmpl = static_cast<int>(s) == templateSlot;
            std::string code = tmpl ? "DHL-INT" : kCodes[pick(std::size(kCodes))];
            // A service and its caption share a slot number, seven columns apart: s = 2 fills SV3
            // at position 5 and BD3 at position 12.
            v[3 + s] = u16(code);
            v[10 + s] = u16(tmpl ? "DHL Intl" : code + " caption");
        }
        // About one panel in sixteen is not visible.
        v[17] = pick(16) != 0;
        v[18] = jet::DateTime{44000.0 + static_cast<double>(row % 2000) + 0.25};
        panel.insert(v);
    }
}

// Options and the path may come in any order, and a repeated option keeps its last value. A second
// path is refused as an unknown argument.
Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i on to the number, so the loop does not read it again as an argument. Text that
        // does not start with a number makes std::stol throw, which main reports.
        auto number = [&] {
            if (i + 1 >= argc) throw std::runtime_error(a + " needs a number");
            return std::stol(argv[++i]);
        };
        if (a == "--panels") o.panels = number();
        else if (a == "--master") o.master = number();
        else if (a == "--seed") o.seed = static_cast<unsigned>(number());
        else if (o.path.empty() && a[0] != '-') o.path = a;
        else throw std::runtime_error("unknown argument '" + a + "'");
    }
    // Master needs at least six rows because the template is the sixth (row 5). Zero panels are
    // allowed and leave that table empty.
    if (o.path.empty() || o.master < 6 || o.panels < 0)
        throw std::runtime_error("usage: make_parcelon PATH [--panels N] [--master N>=6] [--seed N]");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options o = parse(argc, argv);
        using jet::create::IndexSpec;
        jet::create::TableSpec master{"Master", masterColumns(),
                                      {IndexSpec{"PrimaryKey", {{"Service"}}, true},
                                       IndexSpec{"Carrier", {{"Carrier"}}}}};
        jet::create::TableSpec panel{"Panel", panelColumns(),
                                     {IndexSpec{"PrimaryKey", {{"PanelID"}}, true},
                                      IndexSpec{"PanelName", {{"PanelName"}}}}};
        jet::create::createDatabase(o.path, {master, panel});
        // The file is created with its tables and indexes first and then opened for writing, so
        // the rows are inserted into tables that already have their indexes.
        auto db = jet::Database::open(o.path, {jet::OpenMode::Write});
        fillMaster(*db->table("Master"), o.master);
        fillPanels(*db->table("Panel"), o.panels, o.seed);
        // A single commit covers both tables, and the page count is printed after it.
        db->commit();
        std::cout << o.path << ": Master " << o.master << " rows, Panel " << o.panels << " rows, "
                  << db->pager().pageCount() << " pages\n";
    } catch (const std::exception& e) {
        std::cerr << "make_parcelon: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
