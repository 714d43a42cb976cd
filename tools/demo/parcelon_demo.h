// The demo Parcelon database (`jet4 create-demo`) and the shapes of its two
// tables, which tests also build in variants (indexed slots, other letter
// cases, decoy columns).
#pragma once

#include <filesystem>
#include <vector>

#include "jet/create/create.h"
#include "jet/format/value.h"

namespace demo::parcelon {

enum class NameCase { AsIs, Upper, Lower };

struct Shape {
    NameCase nameCase = NameCase::AsIs;
    // Extra columns whose names start or end like the real ones
    // ("ServiceCode", "SV10", "xSV1"...), placed before them.
    bool decoyColumns = false;
    // Non-unique indexes on the service slots SV1..SV7.
    bool indexedSlots = false;
};

// `Master`: 66 columns, primary key on Service, index on Carrier.
jet::create::TableSpec masterSpec(const Shape& shape = {});
// `Panel`: PanelID auto-number, PanelName, Position, SV1..7, BD1..7, Visible, Updated.
jet::create::TableSpec panelSpec(const Shape& shape = {});

// The 40 services, the template "DHL-INT" sixth, with long memo and OLE
// values; values by position in masterSpec(shape).columns.
std::vector<std::vector<jet::Value>> masterRows(const Shape& shape = {});
// The 25 panels, each a case of the installation (see the demo's README
// table); PanelID null: the engine numbers them 1..25.
std::vector<std::vector<jet::Value>> panelRows(const Shape& shape = {});

// Writes the whole demo database; refuses a path that exists.
void createDemo(const std::filesystem::path& path);

}  // namespace demo::parcelon
