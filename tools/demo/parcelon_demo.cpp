/*
 * Creates a demo database with two tables: Master, one row a carrier service, and Panel, one row a
 * panel of seven service slots. The specs come from the column lists; the rows are first built as
 * maps from column name to value, then laid out by inOrder in the order of the spec. A Shape
 * varies the case of names, the decoy columns and the slot indexes, so a table's rows and its spec
 * must be made with the same Shape. createDemo creates the tables, inserts the rows under one
 * commit and removes the file if that fails.
 */
#include "tools/demo/parcelon_demo.h"

#include <algorithm>
#include <map>
#include <string>

#include "jet/base/error.h"
#include "jet/format/text.h"
#include "jet/table/database.h"
#include "jet/table/table.h"

namespace demo::parcelon {

using namespace jet;
using namespace jet::create;

namespace {

using T = ColumnType;

// The name is a bare pointer, so its text must outlive the Col: a literal, or the static names in
// panelColumns.
struct Col {
    const char* name;
    ColumnType type;
    std::uint16_t size = 0;
    std::uint8_t precision = 0, scale = 0;
};

// The order here is the order of the table's columns, after any decoys. The names must match the
// keys in serviceValues and makeTemplate. Terms, LabelLayout, Logo and Stamp get a value only in
// the template; in the other rows they stay a default-constructed Value.
const Col kMasterColumns[] = {
    {"Service", T::Text, 20}, {"DESCRIPTION", T::Text, 50}, {"Carrier", T::Text, 10},
    {"Service_Group", T::Text, 20}, {"ServiceType", T::Text, 10}, {"DescriptionLong", T::Text, 255},
    {"AccountNo", T::Text, 20}, {"ProductCode", T::Text, 10}, {"GlobalProductCode", T::Text, 4},
    {"LocalProductCode", T::Text, 4}, {"LabelFormat", T::Text, 12}, {"LabelPrinter", T::Text, 64},
    {"LabelCopies", T::Int}, {"LabelOffsetX", T::Single}, {"LabelOffsetY", T::Single},
    {"ManifestPrefix", T::Text, 6}, {"NextConsignmentNo", T::Long}, {"ConsignmentFrom", T::Long},
    {"ConsignmentTo", T::Long}, {"CheckDigitMethod", T::Byte}, {"MaxWeightKg", T::Double},
    {"MaxLengthCm", T::Single}, {"MaxGirthCm", T::Single}, {"VolumetricDivisor", T::Int},
    {"BaseRate", T::Currency}, {"PerKgRate", T::Currency}, {"MinCharge", T::Currency},
    {"FuelSurchargePct", T::Double}, {"InsuranceLimit", T::Currency}, {"CodAllowed", T::Bool},
    {"CodFee", T::Currency}, {"SaturdayDelivery", T::Bool}, {"SignatureRequired", T::Bool},
    {"DutiesPaid", T::Bool}, {"CustomsDocs", T::Bool}, {"DangerousGoods", T::Bool},
    {"TransitDaysMin", T::Byte}, {"TransitDaysMax", T::Byte}, {"CutOffTime", T::DateTime},
    {"ValidFrom", T::DateTime}, {"ValidTo", T::DateTime}, {"LastModified", T::DateTime},
    {"VatRate", T::Numeric, 0, 5, 2}, {"CreditLimit", T::Numeric, 0, 18, 2}, {"FuelFactor", T::Numeric, 0, 10, 4},
    {"ServiceGUID", T::Guid}, {"TrackingURL", T::Text, 255}, {"WebServiceURL", T::Text, 255},
    {"ApiVersion", T::Text, 10}, {"ZoneTable", T::Text, 20}, {"Scope", T::Text, 3},
    {"OriginDepot", T::Text, 8}, {"RouteCode", T::Text, 12}, {"SortOrder", T::Int},
    {"Priority", T::Byte}, {"Active", T::Bool}, {"ExportFormat", T::Text, 20},
    {"PickupDays", T::Text, 7}, {"WeightUnit", T::Text, 2}, {"ReturnLabel", T::Bool},
    {"Terms", T::Memo}, {"LabelLayout", T::Memo}, {"Notes", T::Memo}, {"Logo", T::Ole}, {"Stamp", T::Ole},
    {"CreatedBy", T::Text, 20},
};

// Names that a careless lookup might take for the real ones.
const Col kMasterDecoys[] = {{"ServiceCode", T::Text, 20}, {"xService", T::Text, 20}, {"Services", T::Text, 20}};
// SV10 starts with SV1, xSV1 ends with it, and BD is a bare prefix, so a lookup by part of a name
// can hit them.
const Col kPanelDecoys[] = {{"SV10", T::Text, 20}, {"xSV1", T::Text, 20}, {"BD", T::Text, 30}};

// ASCII only, whatever the locale (a Turkish one would turn 'i' into a dotted capital).
std::string cased(const std::string& name, NameCase c) {
    // A NameCase other than Upper and Lower leaves the name as it is.
    std::string s = name;
    for (char& ch : s) {
        if (c == NameCase::Upper && ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
        else if (c == NameCase::Lower && ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return s;
}

ColumnSpec columnFrom(const Col& c, NameCase nameCase) {
    ColumnSpec s;
    s.name = cased(c.name, nameCase);
    s.type = c.type;
    s.size = c.size;
    // For the other types precision and scale keep the defaults of ColumnSpec, whatever the Col
    // holds.
    if (c.type == T::Numeric) {
        s.precision = c.precision;
        s.scale = c.scale;
    }
    return s;
}

// Makes an index on one column. The column's name is cased like the table's own, or it would not
// match the spec letter for letter; the index's name is kept as given, so "PrimaryKey" reads the
// same in any Shape.
IndexSpec indexOn(std::string name, std::string column, NameCase c, bool primary = false) {
    IndexSpec s;
    s.name = std::move(name);
    s.columns.push_back({cased(column, c), true});
    s.primaryKey = primary;
    return s;
}

std::vector<Col> panelColumns() {
    std::vector<Col> cols = {{"PanelID", T::Long}, {"PanelName", T::Text, 50}, {"Position", T::Int}};
    // Static because the Cols returned point into these strings: the vector is not changed once
    // built, so the pointers stay good after the return. A local vector would leave them dangling.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const char* prefix : {"SV", "BD"})
            for (int i = 1; i <= 7; ++i)
                n.push_back(prefix + std::to_string(i));
        return n;
    }();
    // The first seven names are SV1 to SV7, 20 characters wide like Service in Master; BD1 to BD7
    // get 30. With three columns ahead of them, the SV columns stand at 3 to 9, which the index
    // loop in panelSpec relies on.
    for (std::size_t i = 0; i < names.size(); ++i)
        cols.push_back({names[i].c_str(), T::Text, static_cast<std::uint16_t>(i < 7 ? 20 : 30)});
    cols.push_back({"Visible", T::Bool});
    cols.push_back({"Updated", T::DateTime});
    return cols;
}

// Values by column name, laid out in the table's column order; decoys hold the
// template's code, so that a lookup by the wrong column finds it everywhere.
std::vector<Value> inOrder(const TableSpec& spec, const std::map<std::string, Value>& byName, const Shape& shape,
                           const std::vector<Col>& decoys) {
    // A column without an entry in the map keeps its default-constructed Value; PanelID, which
    // panelSpec marks as autoNumber, is such a column.
    std::vector<Value> row(spec.columns.size());
    for (std::size_t i = 0; i < spec.columns.size(); ++i) {
        // Keys are cased before the comparison, because the spec's names already are. A key that
        // matches no column is dropped without a word, so a misspelt one shows only as a missing
        // value.
        for (const auto& [name, value] : byName)
            if (sameName(cased(name, shape.nameCase), spec.columns[i].name))
                row[i] = value;
        // Runs after the map's values, so a decoy's code would win if the two ever shared a name.
        for (const Col& d : decoys)
            if (shape.decoyColumns && sameName(cased(d.name, shape.nameCase), spec.columns[i].name))
                row[i] = std::u16string(u"DHL-INT");
    }
    return row;
}

std::u16string u16(const std::string& s) { return toUtf16(s); }

// Currency counts ten-thousandths: money(12500) is 1.25.
Value money(std::int64_t tenThousandths) { return Currency{tenThousandths}; }
Value decimal(std::uint64_t scaled) { return Decimal{false, 0, scaled}; }

// Terms and conditions long enough to need a chain of long-value pages.
std::u16string longTerms(const std::string& service) {
    std::u16string out;
    // Whole clauses are added until 6800 characters are reached. For "DHL International" that
    // takes 44 clauses and 6899 characters.
    for (int clause = 1; out.size() < 6800; ++clause)
        out += u16(std::to_string(clause) + ". " + service +
                   ": surcharges for fuel, remote areas and oversize pieces apply as published each month; "
                   "claims must reach us within 30 days of delivery. ");
    // Cuts the text to a fixed length, here by 28 characters. With another wording or service the
    // loop could end below 6871, and resize would then append null characters. Even at one byte a
    // character the result is larger than a 4096-byte page.
    out.resize(6871);
    return out;
}

// A label layout that fits one long-value page.
std::u16string labelLayout(const std::string& service) {
    std::u16string out = u16("<label service=\"" + service + "\" width=\"100mm\" height=\"150mm\">\n");
    for (int line = 1; out.size() < 1500; ++line)
        out += u16("  <field name=\"line" + std::to_string(line) + "\" x=\"4\" y=\"" + std::to_string(6 * line) +
                   "\" font=\"Arial\" size=\"9\"/>\n");
    out += u"</label>";
    // The fixed length is what keeps the value within a page: 1539 characters take 3078 bytes in
    // UTF-16. Resize cuts a longer text and fills a shorter one with spaces.
    out.resize(1539, u' ');
    return out;
}

// A tiny 8 x 8 bitmap: 54 header bytes and 192 pixel bytes (246 in all).
Bytes logoBitmap() {
    // 0xF6 is the size of the whole file, 246, and 54 the offset of the pixels; both must follow
    // any change of dimensions. The bytes after them give a 40-byte info header, 8 by 8 pixels,
    // one plane and 24 bits a pixel.
    Bytes b = {'B', 'M', 0xF6, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0, 0, 1, 0, 24, 0};
    // Adds the 24 header bytes not listed above, as zeros.
    b.resize(54, 0);
    // A row of 8 pixels takes 24 bytes, a multiple of four, so the format asks for no padding
    // between rows. The first byte of a pixel runs from 0x48 to 0x87 and so fits.
    for (int i = 0; i < 64; ++i) {
        b.push_back(static_cast<std::uint8_t>(0x48 + i));
        b.push_back(0x08);
        b.push_back(0x01);
    }
    return b;
}

struct Service {
    const char* code;
    const char* description;
    const char* carrier;
};

// The place in this list becomes n in serviceValues, counted from 1, so a service put in the
// middle changes the numbers of those after it. DHL-INT, the template, is the sixth. DHL-INT-ECO
// and DHL-INTL begin with its code, so a match by prefix would take them for it.
const Service kServices[] = {
    {"DHL-DOM", "DHL Domestic Express", "DHL"}, {"DHL-EXP", "DHL Express 18:00", "DHL"},
    {"DHL-EXP9", "DHL Express 9:00", "DHL"}, {"DHL-EXP12", "DHL Express 12:00", "DHL"},
    {"DHL-ECO", "DHL Economy Select", "DHL"}, {"DHL-INT", "DHL International Parcels", "DHL"},
    {"DHL-INT-ECO", "DHL International Economy", "DHL"}, {"DHL-INTL", "DHL International (legacy)", "DHL"},
    {"DHL-MED", "DHL Medical Express", "DHL"}, {"DHL-RET", "DHL Return Label", "DHL"},
    {"TNT-EXP", "TNT Express", "TNT"}, {"TNT-ECO", "TNT Economy Express", "TNT"}, {"TNT-09", "TNT 09:00 Express", "TNT"},
    {"TNT-10", "TNT 10:00 Express", "TNT"}, {"TNT-12", "TNT 12:00 Express", "TNT"},
    {"TNT-INT", "TNT Global Express", "TNT"}, {"TNT-SAT", "TNT Saturday Express", "TNT"},
    {"GLS-BP", "GLS Business Parcel", "GLS"}, {"GLS-EBP", "GLS Euro Business Parcel", "GLS"},
    {"GLS-EXP", "GLS Express Parcel", "GLS"}, {"GLS-FLEX", "GLS Flex Delivery", "GLS"},
    {"GLS-SHOP", "GLS Shop Delivery", "GLS"}, {"GLS-INT", "GLS Global Parcel", "GLS"},
    {"DPD-CL", "DPD Classic", "DPD"}, {"DPD-PRED", "DPD Predict", "DPD"}, {"DPD-EXP", "DPD Express 10:00", "DPD"},
    {"DPD-INT", "DPD Classic International", "DPD"}, {"DPD-SHOP", "DPD Pickup Shop", "DPD"},
    {"DPD-RET", "DPD Return", "DPD"}, {"POST-1ST", "Post First Class", "POST"},
    {"POST-2ND", "Post Second Class", "POST"}, {"POST-REC", "Post Signed For", "POST"},
    {"POST-SD", "Post Special Delivery", "POST"}, {"POST-INT", "Post International Standard", "POST"},
    {"POST-TRK", "Post International Tracked", "POST"}, {"FDX-IP", "FedEx International Priority", "FDX"},
    {"FDX-IE", "FedEx International Economy", "FDX"}, {"FDX-FO", "FedEx First Overnight", "FDX"},
    {"FDX-PO", "FedEx Priority Overnight", "FDX"}, {"FDX-GND", "FedEx Ground", "FDX"},
};

// Builds a service's values by column name, varied by n so that rows can be told apart. For n = 2
// the consignment numbers run from 2000 to 2999 with 2001 next, and BaseRate is money(100000),
// which is 10.00. Columns left out here are filled by makeTemplate or stay default.
std::map<std::string, Value> serviceValues(const Service& s, int n) {
    std::string code = s.code;
    // A test for parts of the code, so DHL-INTL and DHL-INT-ECO count as international as well,
    // and FDX-IP does through "IP". It decides Service_Group, CustomsDocs, TransitDaysMax and
    // Scope together.
    bool international = code.find("INT") != std::string::npos || code.find("IP") != std::string::npos;
    std::map<std::string, Value> v = {
        {"Service", u16(code)}, {"DESCRIPTION", u16(s.description)}, {"Carrier", u16(s.carrier)},
        {"Service_Group", u16(international ? "International" : "Domestic")}, {"ServiceType", u16("EXP")},
        {"DescriptionLong", u16(std::string(s.description) + ", door to door")},
        {"AccountNo", u16("963 123 " + std::to_string(400 + n))}, {"ProductCode", u16("P" + std::to_string(n))},
        {"GlobalProductCode", u16("P")}, {"LocalProductCode", u16("N")}, {"LabelFormat", u16("ZPL-4x6")},
        {"LabelPrinter", u16("\\\\print01\\labels")}, {"LabelCopies", std::int16_t{1}}, {"LabelOffsetX", 0.5f},
        {"LabelOffsetY", 0.25f}, {"ManifestPrefix", u16(std::string(s.carrier).substr(0, 3) + "M")},
        {"NextConsignmentNo", std::int32_t{1000 * n + 1}}, {"ConsignmentFrom", std::int32_t{1000 * n}},
        {"ConsignmentTo", std::int32_t{1000 * n + 999}}, {"CheckDigitMethod", std::uint8_t{7}},
        {"MaxWeightKg", 31.5}, {"MaxLengthCm", 120.0f}, {"MaxGirthCm", 300.0f},
        {"VolumetricDivisor", std::int16_t{5000}}, {"BaseRate", money(95000 + 2500 * n)},
        {"PerKgRate", money(12500)}, {"MinCharge", money(80000)}, {"FuelSurchargePct", 12.5},
        {"InsuranceLimit", money(5000000)}, {"CodAllowed", n % 2 == 0}, {"CodFee", money(25000)},
        {"SaturdayDelivery", code.find("SAT") != std::string::npos}, {"SignatureRequired", n % 3 == 0},
        {"DutiesPaid", false}, {"CustomsDocs", international}, {"DangerousGoods", false},
        {"TransitDaysMin", std::uint8_t{1}}, {"TransitDaysMax", static_cast<std::uint8_t>(international ? 5 : 2)},
        {"CutOffTime", DateTime{0.6875}}, {"ValidFrom", DateTime{43466.0}}, {"ValidTo", DateTime{47118.0}},
        {"LastModified", DateTime{45183.5 + n}}, {"VatRate", decimal(1900)}, {"CreditLimit", decimal(1000000)},
        {"FuelFactor", decimal(11250)},
        {"ServiceGUID", Guid{{static_cast<std::uint8_t>(n), 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x47, 0x88, 0x99,
                              0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}}},
        {"TrackingURL", u16("https://tracking.example.invalid/" + code)},
        {"WebServiceURL", u16("https://api.example.invalid/" + code)}, {"ApiVersion", u16("2.1")},
        {"ZoneTable", u16(std::string(s.carrier) + "-ZONES")}, {"Scope", u16(international ? "INT" : "DOM")},
        {"OriginDepot", u16("HUB" + std::to_string(n % 4))}, {"RouteCode", u16("ROUTE-" + std::to_string(n))},
        {"SortOrder", static_cast<std::int16_t>(10 * n)}, {"Priority", static_cast<std::uint8_t>(n % 3)},
        {"Active", true}, {"ExportFormat", u16("CSV")}, {"PickupDays", u16("MTWTF..")}, {"WeightUnit", u16("kg")},
        {"ReturnLabel", code.find("RET") != std::string::npos},
        {"Notes", u16("Standard service " + code + ".")}, {"CreatedBy", u16("setup")},
    };
    return v;
}

// The template: long memo and OLE values, text beyond Latin-1, nine nulls.
void makeTemplate(std::map<std::string, Value>& v) {
    // Works on a map that serviceValues has already filled: the assignments replace its entries or
    // add those it lacks. It must run before inOrder, which copies the values into the row.
    v["DescriptionLong"] = u"DHL Express Worldwide \u2013 parcels outside the EU, customs fee 5 \u20AC included";
    v["Terms"] = longTerms("DHL International");
    v["LabelLayout"] = labelLayout("DHL-INT");
    v["Notes"] = u16("Template for DHL international services. Keep this row.");
    v["Logo"] = logoBitmap();
    // The time of day is a fraction of a day: 17.5 hours is 17:30.
    v["CutOffTime"] = DateTime{17.5 / 24.0};
    v["ServiceGUID"] = Guid{{0x3B, 0x2A, 0x1D, 0x6F, 0x5D, 0x4C, 0x6F, 0x4E, 0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F,
                             0x4A, 0x5B}};
    // Set outright, so that these three do not depend on the place in kServices: at n = 6 the even
    // number would make CodAllowed true.
    v["CodAllowed"] = false;
    v["SignatureRequired"] = true;
    v["CustomsDocs"] = true;
    // The nulls cover seven column types: text, single, long, currency, date, numeric and OLE.
    // Apart from Stamp, they replace values that serviceValues had set.
    for (const char* nulled : {"LabelPrinter", "LabelOffsetY", "ConsignmentTo", "CodFee", "ValidTo", "CreditLimit",
                               "WebServiceURL", "OriginDepot", "Stamp"})
        v[nulled] = Null{};
}

// Slots that an entry of kPanels does not list are null pointers, because aggregate initialization
// zeroes the rest of the array; they end as nulls in the table.
struct PanelCase {
    const char* name;
    bool visible;
    const char* slots[7][2];  // SV, BD; nullptr = null
};

// Blank to the eye but not null: textOrNull passes it on as text, so a test for null alone would
// take the slot for filled.
const char* const kSpaces = "   ";
const char* const kEmpty = "";

// The order gives Position, counted from 1. Nine panels hold DHL-INT, in varied surroundings: with
// null slots behind it (International Express), with one before it (Europe Road), with all seven
// slots taken (All Carriers), with a null service that still has a caption (Heavy International),
// twice in one panel (DHL Favourites) and on a hidden panel (Archive). DHL Lookalikes holds only
// codes that begin with DHL-INT.
const PanelCase kPanels[] = {
    {"Domestic Express", true, {{"DHL-EXP", "DHL Express"}, {"TNT-09", "TNT 9:00"}, {"DPD-PRED", "DPD Predict"}, {"GLS-EXP", "GLS Express"}}},
    {"International Express", true, {{"FDX-IP", "FedEx Priority"}, {"DHL-INT", "DHL Intl"}}},
    {"Europe Road", true, {{nullptr, nullptr}, {"DPD-CL", "DPD Classic"}, {"DHL-INT", "DHL Intl"}, {"GLS-EBP", "GLS EuroBusiness"}}},
    {"Worldwide Parcels", true, {{"TNT-INT", "TNT Global"}, {kSpaces, nullptr}, {"DHL-INT", "DHL Intl"}, {"FDX-IE", "FedEx Economy"}}},
    {"All Carriers", true, {{"DHL-EXP", "DHL Express"}, {"TNT-EXP", "TNT Express"}, {"GLS-BP", "GLS Business"}, {"DPD-CL", "DPD Classic"},
                            {"POST-1ST", "Post 1st"}, {"FDX-PO", "FedEx Overnight"}, {"DHL-INT", "DHL Intl"}}},
    {"Heavy International", true, {{"TNT-12", "TNT 12:00"}, {"FDX-IE", "FedEx Economy"}, {"DPD-INT", "DPD Intl"}, {nullptr, "Old caption"},
                                   {"GLS-INT", "GLS Global"}, {"POST-INT", "Post Intl"}, {"DHL-INT", "DHL Intl"}}},
    {"DHL Favourites", true, {{"DHL-INT", "DHL Intl"}, {"DHL-EXP", "DHL Express"}, {nullptr, nullptr}, {"DHL-ECO", "DHL Economy"},
                              {"DHL-INT", "DHL Intl (copy)"}}},
    {"Documents", true, {{"DHL-INT", "DHL Intl"}, {kEmpty, kEmpty}, {"TNT-10", "TNT 10:00"}}},
    {"Full International", true, {{"FDX-IP", "FedEx Priority"}, {"TNT-INT", "TNT Global"}, {"DPD-INT", "DPD Intl"}, {"GLS-INT", "GLS Global"},
                                  {"DHL-INT", "DHL Intl"}, {"POST-TRK", "Post Tracked"}}},
    {"Archive", false, {{"DHL-INT", "DHL Intl"}}},
    {"Economy", true, {{"GLS-BP", "GLS Business"}, {"DPD-CL", "DPD Classic"}, {"POST-2ND", "Post 2nd"}, {"DHL-ECO", "DHL Economy"}}},
    {"DHL Lookalikes", true, {{"DHL-INTL", "DHL Intl Legacy"}, {"DHL-INT-ECO", "DHL Intl Economy"}}},
    {"Returns", true, {{"DHL-RET", "DHL Return"}, {"DPD-RET", "DPD Return"}, {"POST-TRK", "Post Tracked"}}},
    {"Saturday", true, {{"TNT-SAT", "TNT Saturday"}, {"POST-SD", "Post Special"}}},
    {"Timed Delivery", true, {{"DHL-EXP9", "DHL 9:00"}, {"DHL-EXP12", "DHL 12:00"}, {"TNT-10", "TNT 10:00"}, {"DPD-EXP", "DPD 10:00"},
                              {"FDX-FO", "FedEx First"}}},
    {"Shop Delivery", true, {{"GLS-SHOP", "GLS Shop"}, {"DPD-SHOP", "DPD Pickup"}}},
    {"Post Office", true, {{"POST-1ST", "Post 1st"}, {"POST-2ND", "Post 2nd"}, {"POST-REC", "Post Signed"}, {"POST-SD", "Post Special"},
                           {"POST-TRK", "Post Tracked"}, {"POST-INT", "Post Intl"}}},
    {"FedEx", true, {{"FDX-IP", "FedEx Priority"}, {"FDX-IE", "FedEx Economy"}, {"FDX-FO", "FedEx First"}, {"FDX-PO", "FedEx Overnight"},
                     {"FDX-GND", "FedEx Ground"}}},
    {"Medical", true, {{"DHL-MED", "DHL Medical"}}},
    {"Spare", false, {}},
    {"Night Express", true, {{"FDX-FO", "FedEx First"}, {nullptr, nullptr}, {"TNT-09", "TNT 9:00"}}},
    {"Benelux", true, {{"DPD-CL", "DPD Classic"}, {"GLS-EBP", "GLS EuroBusiness"}, {"TNT-ECO", "TNT Economy"}}},
    {"Nordic", true, {{"POST-INT", "Post Intl"}, {"DHL-ECO", "Zustellung Nord \xE2\x80\x93 48h"}}},
    {"Islands", true, {{"POST-INT", "Post Intl"}, {"FDX-IE", "FedEx Economy"}}},
    {"Counter", true, {{"DPD-CL", "DPD Classic"}, {"POST-1ST", "Post 1st"}, {"GLS-BP", "GLS Business"}}},
};

// Both branches are wrapped in Value because the conditional operator needs a common type.
Value textOrNull(const char* s) { return s ? Value{toUtf16(s)} : Value{Null{}}; }

}  // namespace

TableSpec masterSpec(const Shape& shape) {
    TableSpec spec;
    spec.name = "Master";
    // The decoys go ahead of the real columns, so a search that stops at the first partial match
    // meets them first. They also shift the position of the columns behind them.
    if (shape.decoyColumns)
        for (const Col& d : kMasterDecoys)
            spec.columns.push_back(columnFrom(d, shape.nameCase));
    for (const Col& c : kMasterColumns)
        spec.columns.push_back(columnFrom(c, shape.nameCase));
    // Service is the primary key, so the codes in kServices must differ from one another.
    spec.indexes.push_back(indexOn("PrimaryKey", "Service", shape.nameCase, true));
    spec.indexes.push_back(indexOn("Carrier", "Carrier", shape.nameCase));
    return spec;
}

TableSpec panelSpec(const Shape& shape) {
    TableSpec spec;
    spec.name = "Panel";
    // Kept without decoys, apart from spec.columns, because the index loop below counts positions
    // in it.
    std::vector<Col> cols = panelColumns();
    if (shape.decoyColumns)
        for (const Col& d : kPanelDecoys)
            spec.columns.push_back(columnFrom(d, shape.nameCase));
    for (const Col& c : cols)
        spec.columns.push_back(columnFrom(c, shape.nameCase));
    // Found by name and not by position, since decoys may stand in front; sameName is given the
    // name after its change of case.
    for (ColumnSpec& c : spec.columns)
        if (sameName(c.name, "PanelID"))
            c.autoNumber = true;
    spec.indexes.push_back(indexOn("PrimaryKey", "PanelID", shape.nameCase, true));
    spec.indexes.push_back(indexOn("PanelName", "PanelName", shape.nameCase));
    if (shape.indexedSlots)
        for (std::size_t i = 3; i < 10; ++i)
            spec.indexes.push_back(indexOn(cols[i].name, cols[i].name, shape.nameCase));
    return spec;
}

std::vector<std::vector<Value>> masterRows(const Shape& shape) {
    // Built from the same Shape as the rows, because inOrder takes the number and order of the
    // values from it.
    TableSpec spec = masterSpec(shape);
    std::vector<Col> decoys(std::begin(kMasterDecoys), std::end(kMasterDecoys));
    std::vector<std::vector<Value>> rows;
    int n = 0;
    for (const Service& s : kServices) {
        // Counted up before use, so the first service gets n = 1.
        auto values = serviceValues(s, ++n);
        // Turned into a std::string to compare the characters; == on two char pointers would
        // compare addresses.
        if (std::string(s.code) == "DHL-INT")
            makeTemplate(values);
        rows.push_back(inOrder(spec, values, shape, decoys));
    }
    return rows;
}

std::vector<std::vector<Value>> panelRows(const Shape& shape) {
    TableSpec spec = panelSpec(shape);
    std::vector<Col> decoys(std::begin(kPanelDecoys), std::end(kPanelDecoys));
    std::vector<std::vector<Value>> rows;
    int position = 0;
    for (const PanelCase& p : kPanels) {
        ++position;
        // PanelID is left out on purpose of its autoNumber mark. A hidden panel has a null in
        // Updated; a visible one gets a day that moves on with its position, so the first panel
        // has 45049.375, where .375 is 9:00.
        std::map<std::string, Value> v = {
            {"PanelName", toUtf16(p.name)},
            {"Position", static_cast<std::int16_t>(position)},
            {"Visible", p.visible},
            {"Updated", p.visible ? Value{DateTime{45048.375 + position}} : Value{Null{}}},
        };
        // Slots count from 0 in PanelCase and from 1 in the column names: slots[0] goes to SV1 and
        // BD1. All fourteen keys are set, with Null{} where the pointer is null.
        for (int slot = 0; slot < 7; ++slot) {
            v["SV" + std::to_string(slot + 1)] = textOrNull(p.slots[slot][0]);
            v["BD" + std::to_string(slot + 1)] = textOrNull(p.slots[slot][1]);
        }
        rows.push_back(inOrder(spec, v, shape, decoys));
    }
    return rows;
}

void createDemo(const std::filesystem::path& path) {
    // Outside the try: when the creation itself throws, the exception passes on and nothing at
    // this path is removed here.
    createDatabase(path, {masterSpec(), panelSpec()});
    try {
        // Opened inside the try, so that unwinding destroys the tables and the database before the
        // handler runs; Windows may refuse to remove a file that is still open.
        auto db = Database::open(path, {OpenMode::Write});
        auto master = db->table("Master");
        // Rows go in by position, which works because masterSpec() above and masterRows() here
        // both use the default Shape.
        for (const auto& row : masterRows())
            master->insert(row);
        auto panel = db->table("Panel");
        for (const auto& row : panelRows())
            panel->insert(row);
        // One commit after both tables, so an exception in any insert comes before it.
        db->commit();
    } catch (...) {
        // The overload with an error code does not throw when the removal fails, so the rethrow
        // below still passes on the first exception.
        std::error_code ec;
        std::filesystem::remove(path, ec);
        throw;
    }
}

}  // namespace demo::parcelon
