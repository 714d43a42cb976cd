/*
 * Lists ways to break a Jet database, one rule per kind of damage, so that a test can check that
 * the reader refuses it with the right error. A rule gives a fixture, the table concerned (empty
 * where none is), the error kind, words expected in the message, and a function that edits the
 * bytes a FileSurgeon holds. The edit functions first find their spot, by parsed definitions, by a
 * row's contents or by fixed page offsets, and then change as little as the damage needs. The
 * helpers above the list turn a table, column or row into such a spot, and several rules aim at
 * one template row of Master. The rules run from the file as a whole down to index pages, and
 * DamageRules hands out the list.
 */
#include "tests/support/damage_rules.h"

#include <algorithm>
#include <stdexcept>

#include "jet/layout/page.h"
#include "jet/layout/table_definition.h"

namespace testsupport {

namespace {

namespace td = jet::layout::tdef;
namespace col = jet::layout::column;
namespace real = jet::layout::real_index;
namespace logical = jet::layout::logical_index;
namespace lvmaps = jet::layout::long_value_maps;

// The base fixture. Some expected messages quote its numbers, such as row 5 on page 29 or a chain
// of 13742 bytes, so replacing the file means checking those texts again.
constexpr const char* kParcelon = "parcelon/Parcelon.mdb";
// Used where a rule needs a row that has been moved: Panel must hold at least one pointer row
// here, or movedRow throws.
constexpr const char* kMoved = "parcelon/Parcelon-installed.mdb";
// Table2's definition must run over at least two pages here, because the chain rules edit the
// second one through tdefPages.at(1), which throws if there is none.
constexpr const char* kTwoPageTdef = "access/testV2000.mdb";
// The first index of Table1 must have a root above its leaves and a tail leaf: the last three
// rules follow the root's links down.
constexpr const char* kTwoLevelIndex = "access/compIndexTestV2000.mdb";

// Rules take page numbers, column numbers and map references from the parsed definition instead of
// writing them out, so the edits follow the fixture's own layout.
const jet::TableDef& def(FileSurgeon& s, const char* table) { return s.table(table).def(); }

// The result is an offset within the definition as a whole, not within a page. Rules add a field's
// offset to it and pass the sum to the tdefPut functions, which take the definition along with it.
std::size_t columnBlock(FileSurgeon& s, const char* table, const char* column) {
    return s.columnBlock(def(s, table), column);
}

// The row is found by its contents, so a rule need not know its page or number. Master must keep a
// row with exactly this Service text, since the row, trailer and long-value rules depend on it.
jet::RowId templateRow(FileSurgeon& s) { return s.rowWhere("Master", "Service", u"DHL-INT"); }

// value() throws when the row holds nothing in the column, so a fixture that lost the value stops
// the rule instead of letting it damage other bytes.
testsupport::FieldSpot templateField(FileSurgeon& s, const char* column) {
    return s.field("Master", templateRow(s), column).value();
}

// Only the map changes. The page itself still names its real owner or keeps its own type, and that
// contradiction is what the reader has to notice.
void listInOwnedMap(FileSurgeon& s, const char* table, std::uint32_t page) {
    s.setMapBit(def(s, table).ownedPages, page, true);
}

// The reverse contradiction: the page and its rows stay as they were, but the table no longer
// lists the page among its own.
void unlistInOwnedMap(FileSurgeon& s, const char* table, std::uint32_t page) {
    s.setMapBit(def(s, table).ownedPages, page, false);
}

// The first page the owned map of `table` lists.
std::uint32_t firstDataPage(FileSurgeon& s, const char* table) { return s.rows(table).front().page; }

// The row pointer of the first long-value row of a non-inline field.
jet::RowId lvalPointer(FileSurgeon& s, const testsupport::FieldSpot& f) {
    // The pointer is four little-endian bytes after the four-byte length: the row number is the
    // lowest byte, the page the three above it. For 0x00001D05 the shift gives page 29 and the
    // byte at offset 4 gives row 5. An inline value has no pointer there, so the field must not be
    // one.
    return {s.get32(f.page, f.offset + 4) >> 8, s.at(f.page, f.offset + 4)};
}

// The trailer of the template row: where its variable count and offsets are.
struct Trailer {
    std::uint32_t page;
    std::size_t end;       // end of the row in the page
    std::size_t countAt;   // the variable count
    // Offsets are stored backwards from the count, two bytes apiece: with countAt 100, entry 0 is
    // at 98 and entry 3 at 92. Entry k is where variable value k starts and entry k + 1 is where
    // it ends, so there is one more entry than there are values.
    std::size_t entryAt(std::size_t k) const { return countAt - 2 - 2 * k; }
};
// Works back from the end of the row, where the null mask comes last and the variable count sits
// just before it.
Trailer templateTrailer(FileSurgeon& s) {
    jet::RowId id = templateRow(s);
    auto slot = s.slot(id.page, id.row);
    std::uint16_t columns = s.get16(id.page, slot.start);
    // The mask has one bit per column the row claims, rounded up to whole bytes: 12 columns give
    // (12 + 7) / 8 = 2. If the row then ends at 4096, the count is at 4092. The column count comes
    // from the row itself, which may hold fewer columns than the table.
    std::size_t mask = (columns + 7u) / 8u;
    return {id.page, slot.end, slot.end - mask - 2};
}

// The pointer from findColumn is used unchecked, so the name must be a column of Master. Rules
// that shorten a value add 1 to the result to reach the entry that ends it.
std::size_t varIndexOf(FileSurgeon& s, const char* column) { return def(s, "Master").findColumn(column)->varIndex; }

// The first pointer row (moved data) of Panel in the installed fixture.
testsupport::Slot movedRow(FileSurgeon& s) {
    for (jet::RowId id : s.rows("Panel")) {
        auto slot = s.slot(id.page, id.row);
        // The comparison is exact, so a slot that carries another flag beside 0x4000, such as a
        // deleted one with 0xC000, is passed over.
        if (slot.flags == 0x4000)
            return slot;
    }
    // Without a pointer row the moved-row rules would have nothing to break, so a wrong fixture
    // fails here by name.
    throw std::logic_error("no moved row");
}

// Unsupported stands for files of a kind the reader does not handle: the header rules and the
// unknown column type. The other rules expect Damaged. Where one text serves several rules, such
// as "outside the file", the table and the edit tell them apart.
const DamageRule kRules[] = {
    // The file as a whole.
    {"RaggedLength", kParcelon, "", jet::ErrorKind::Damaged, "is not a whole number of pages",
     [](FileSurgeon& s) { s.bytes().resize(s.bytes().size() - 100); }},
    {"CutShort", kParcelon, "", jet::ErrorKind::Damaged, "outside the file",
     [](FileSurgeon& s) { s.bytes().resize(40 * 4096); }},
    {"Jet3Version", kParcelon, "", jet::ErrorKind::Unsupported, "Unrecognized database format",
     [](FileSurgeon& s) { s.at(0, 0x14) = 0; }},
    {"AceVersion", kParcelon, "", jet::ErrorKind::Unsupported, "Unrecognized database format",
     [](FileSurgeon& s) { s.at(0, 0x14) = 2; }},
    {"EngineName", kParcelon, "", jet::ErrorKind::Unsupported, "Unrecognized database format",
     [](FileSurgeon& s) { s.at(0, 4) = 'X'; }},
    {"HeaderPageType", kParcelon, "", jet::ErrorKind::Unsupported, "Unrecognized database format",
     [](FileSurgeon& s) { s.at(0, 0) = 1; }},

    // The catalog.
    {"CatalogNotATdef", kParcelon, "MSysObjects", jet::ErrorKind::Damaged, "is not a table definition",
     [](FileSurgeon& s) { s.at(2, 0) = 0x01; }},
    {"NoTablesContainer", kParcelon, "MSysObjects", jet::ErrorKind::Damaged, "no 'Tables' container",
     [](FileSurgeon& s) {
         jet::RowId id = s.rowWhere("MSysObjects", "Name", u"Tables");
         auto slot = s.slot(id.page, id.row);
         // "Tables" as two-byte characters, low byte first. The row is searched for it, and the
         // byte 10 places in, the low byte of the final s, becomes z, so the container is now
         // called "Tablez" and its length is unchanged.
         const std::uint8_t pattern[] = {'T', 0, 'a', 0, 'b', 0, 'l', 0, 'e', 0, 's', 0};
         // The bound keeps the whole 12-byte pattern inside the row, so the comparison cannot run
         // on into a neighbouring row.
         for (std::size_t i = slot.start; i + sizeof pattern <= slot.end; ++i)
             if (std::equal(pattern, pattern + sizeof pattern, &s.at(id.page, i)))
                 s.at(id.page, i + 10) = 'z';
     }},
    {"CatalogLostItsTables", kParcelon, "MSysObjects", jet::ErrorKind::Damaged, "does not list MSysObjects",
     [](FileSurgeon& s) {
         jet::RowId id = s.rowWhere("MSysObjects", "Name", u"Tables");
         auto spot = s.field("MSysObjects", id, "Id").value();
         // Flipping one bit changes the Id whatever it was, where storing a constant might happen
         // to leave it the same. The container keeps its name but no longer has the Id that its
         // tables refer to.
         s.at(spot.page, spot.offset) ^= 0x40;
     }},
    {"TwoTablesOneDefinition", kParcelon, "Panel", jet::ErrorKind::Damaged, "belongs to another table of the catalog",
     [](FileSurgeon& s) {
         jet::RowId id = s.rowWhere("MSysObjects", "Name", u"Panel");
         auto spot = s.field("MSysObjects", id, "Id").value();
         // A table's Id in the catalog is the page of its definition. Giving Panel the page of
         // Master makes two names lead to one definition, which is valid in itself, so only a
         // comparison across the catalog can show the damage.
         s.put32(spot.page, spot.offset, def(s, "Master").tdefPage);
     }},
    {"TableIdNotATdef", kParcelon, "Master", jet::ErrorKind::Damaged, "definition page 1 has type 1",
     [](FileSurgeon& s) {
         jet::RowId id = s.rowWhere("MSysObjects", "Name", u"Master");
         auto spot = s.field("MSysObjects", id, "Id").value();
         // Page 1 exists but is a data page, type 1, so the page can be read and it is the type
         // check that has to refuse it.
         s.put32(spot.page, spot.offset, 1);
     }},
    {"TableIdOutsideFile", kParcelon, "Master", jet::ErrorKind::Damaged, "outside the file",
     [](FileSurgeon& s) {
         jet::RowId id = s.rowWhere("MSysObjects", "Name", u"Master");
         auto spot = s.field("MSysObjects", id, "Id").value();
         s.put32(spot.page, spot.offset, 0x00FFFFF0);
     }},

    // Table definitions.
    {"TdefLengthTiny", kParcelon, "Master", jet::ErrorKind::Damaged, "claims a length of 10 bytes",
     [](FileSurgeon& s) { s.tdefPut32(def(s, "Master"), td::kLength, 10); }},
    {"TdefLengthHuge", kParcelon, "Master", jet::ErrorKind::Damaged, "claims a length",
     [](FileSurgeon& s) { s.tdefPut32(def(s, "Master"), td::kLength, 0x7FFFFFFF); }},
    {"TdefLengthLong", kParcelon, "Master", jet::ErrorKind::Damaged, "beyond its end",
     [](FileSurgeon& s) {
         auto& d = def(s, "Master");
         // The length grows by 40 from its stored value, so it stays plausible, unlike the tiny
         // and huge lengths of the two rules before.
         s.tdefPut32(d, td::kLength, s.get32(d.tdefPage, td::kLength) + 40);
     }},
    {"TdefChainStopsEarly", kTwoPageTdef, "Table2", jet::ErrorKind::Damaged, "stops after 1 page(s)",
     [](FileSurgeon& s) { s.put32(def(s, "Table2").tdefPage, td::kNextPage, 0); }},
    {"TdefChainCycle", kTwoPageTdef, "Table2", jet::ErrorKind::Damaged, "form a cycle",
     [](FileSurgeon& s) { s.put32(def(s, "Table2").tdefPage, td::kNextPage, def(s, "Table2").tdefPage); }},
    {"TdefChainOutsideFile", kTwoPageTdef, "Table2", jet::ErrorKind::Damaged, "outside the file",
     [](FileSurgeon& s) { s.put32(def(s, "Table2").tdefPage, td::kNextPage, 0x00FFFFFF); }},
    {"TdefContinuationType", kTwoPageTdef, "Table2", jet::ErrorKind::Damaged, "continuation page",
     [](FileSurgeon& s) { s.at(def(s, "Table2").tdefPages.at(1), jet::layout::page::kType) = jet::layout::page::kDataPage; }},
    {"TdefContinuesBeyondLength", kTwoPageTdef, "Table2", jet::ErrorKind::Damaged, "beyond its length",
     [](FileSurgeon& s) { s.put32(def(s, "Table2").tdefPages.at(1), td::kNextPage, def(s, "Table1").tdefPage); }},
    {"NoColumns", kParcelon, "Master", jet::ErrorKind::Damaged, "counts 0 columns",
     [](FileSurgeon& s) { s.tdefPut16(def(s, "Master"), td::kColumnCount, 0); }},
    {"TooManyColumns", kParcelon, "Master", jet::ErrorKind::Damaged, "counts 300 columns",
     [](FileSurgeon& s) { s.tdefPut16(def(s, "Master"), td::kColumnCount, 300); }},
    {"MaxColumnsBelowNumbers", kParcelon, "Master", jet::ErrorKind::Damaged, "columns of at most 10",
     [](FileSurgeon& s) { s.tdefPut16(def(s, "Master"), td::kMaxColumnCount, 10); }},
    {"VariableCountTooSmall", kParcelon, "Master", jet::ErrorKind::Damaged, "has variable slot",
     [](FileSurgeon& s) { s.tdefPut16(def(s, "Master"), td::kVarColumnCount, 1); }},
    {"TooManyIndexes", kParcelon, "Master", jet::ErrorKind::Damaged, "indexes",
     [](FileSurgeon& s) { s.tdefPut32(def(s, "Master"), td::kRealIndexCount, 40); }},
    {"UnknownColumnType", kParcelon, "Master", jet::ErrorKind::Unsupported, "unknown type 14",
     [](FileSurgeon& s) { s.tdefPut8(def(s, "Master"), columnBlock(s, "Master", "Service") + col::kType, 0x0E); }},
    {"FixedSizeWrong", kParcelon, "Master", jet::ErrorKind::Damaged, "column 'NextConsignmentNo' of type Long claims 3 bytes",
     [](FileSurgeon& s) { s.tdefPut16(def(s, "Master"), columnBlock(s, "Master", "NextConsignmentNo") + col::kDataLength, 3); }},
    {"FixedOffsetOutsideRow", kParcelon, "Master", jet::ErrorKind::Damaged, "lies outside any row",
     [](FileSurgeon& s) { s.tdefPut16(def(s, "Master"), columnBlock(s, "Master", "NextConsignmentNo") + col::kFixedOffset, 4094); }},
    {"FixedOffsetPastFixedArea", kParcelon, "Master", jet::ErrorKind::Damaged, "runs past the fixed area",
     [](FileSurgeon& s) { s.tdefPut16(def(s, "Master"), columnBlock(s, "Master", "NextConsignmentNo") + col::kFixedOffset, 3000); }},
    // A variable text column marked fixed over the key: a write of it would
    // overwrite the key's bytes.
    {"FixedColumnsOverlap", kParcelon, "Panel", jet::ErrorKind::Damaged,
     "columns 'PanelID' and 'SV4' overlap in the row's fixed part",
     [](FileSurgeon& s) {
         const auto& d = def(s, "Panel");
         const std::size_t at = columnBlock(s, "Panel", "SV4");
         // Or-ing in the fixed bit keeps the column's other flags. The next edit is needed too:
         // the bit makes the column fixed, and the copied offset puts it on the same bytes as
         // PanelID.
         s.tdefPut8(d, at + col::kFlags, static_cast<std::uint8_t>(d.findColumn("SV4")->flags | 0x01));
         s.tdefPut16(d, at + col::kFixedOffset, d.findColumn("PanelID")->fixedOffset);
     }},
    // Panel's SV1 given PanelName's variable slot: a write of one would
    // overwrite the other (a key among them).
    {"VariableSlotShared", kParcelon, "Panel", jet::ErrorKind::Damaged,
     "columns 'PanelName' and 'SV1' share variable slot",
     [](FileSurgeon& s) {
         const auto& d = def(s, "Panel");
         s.tdefPut16(d, columnBlock(s, "Panel", "SV1") + col::kVarIndex, d.findColumn("PanelName")->varIndex);
     }},
    {"VariableSlotBeyondCount", kParcelon, "Master", jet::ErrorKind::Damaged, "column 'Carrier' has variable slot 200",
     [](FileSurgeon& s) { s.tdefPut16(def(s, "Master"), columnBlock(s, "Master", "Carrier") + col::kVarIndex, 200); }},
    {"RepeatedColumnNumber", kParcelon, "Master", jet::ErrorKind::Damaged, "repeated",
     [](FileSurgeon& s) {
         auto& d = def(s, "Master");
         // The number is copied from Service, so the two columns collide whatever number the
         // fixture gave it.
         s.tdefPut16(d, columnBlock(s, "Master", "Carrier") + col::kNumber, d.findColumn("Service")->number);
     }},
    {"IndexOnMissingColumn", kParcelon, "Master", jet::ErrorKind::Damaged, "refers to column number 250",
     [](FileSurgeon& s) { s.tdefPut16(def(s, "Master"), s.layout(def(s, "Master")).realAt + real::kColumns, 250); }},
    {"LogicalIndexOnMissingRealIndex", kParcelon, "Master", jet::ErrorKind::Damaged, "uses real index 7",
     [](FileSurgeon& s) { s.tdefPut32(def(s, "Master"), s.layout(def(s, "Master")).logicalAt + logical::kRealIndex, 7); }},
    {"IndexRootOutsideFile", kParcelon, "Master", jet::ErrorKind::Damaged, "an index root",
     [](FileSurgeon& s) { s.tdefPut32(def(s, "Master"), s.layout(def(s, "Master")).realAt + real::kRootPage, 0x00FFFFFF); }},
    {"DuplicateColumnName", kParcelon, "Master", jet::ErrorKind::Damaged, "names two columns 'service'",
     [](FileSurgeon& s) {
         // "Carrier" becomes "service": the same name as "Service" but for case.
         auto& d = def(s, "Master");
         // The names lie one after another, each a length in bytes followed by two-byte
         // characters. There is no table of their places, so finding one means stepping over those
         // before it.
         std::size_t at = s.layout(d).namesAt;
         for (std::size_t i = 0; i < d.columns.size(); ++i) {
             auto [page, off] = s.tdefByte(d, at);
             std::uint16_t length = s.get16(page, off);
             std::u16string name;
             for (std::size_t k = 0; k < length / 2u; ++k) {
                 // Every character is looked up anew through tdefByte, because a definition can go
                 // on in another page and a name need not lie in one piece.
                 auto [p, o] = s.tdefByte(d, at + td::kNameLength + 2 * k);
                 name.push_back(static_cast<char16_t>(s.get16(p, o)));
             }
             if (name == u"Carrier") {
                 const char16_t* other = u"service";
                 // Both names have 7 characters, so the stored length of 14 bytes stays right and
                 // the names that follow do not shift. A replacement of another length would break
                 // the list in a different way.
                 for (std::size_t k = 0; k < 7; ++k)
                     s.tdefPut16(d, at + td::kNameLength + 2 * k, other[k]);
             }
             // Steps over the length field and the name's bytes. It must run for every column, the
             // renamed one included, or the next length would be read from the middle of a name.
             at += td::kNameLength + length;
         }
     }},
    {"IndexMapOutsideFile", kParcelon, "Master", jet::ErrorKind::Damaged, "an index's usage map",
     [](FileSurgeon& s) { s.tdefPut32(def(s, "Master"), s.layout(def(s, "Master")).realAt + real::kUsageMap, 0xFFFFF000); }},
    {"LongValueMapOutsideFile", kParcelon, "Master", jet::ErrorKind::Damaged, "a long-value map",
     [](FileSurgeon& s) { s.tdefPut32(def(s, "Master"), s.layout(def(s, "Master")).longMapsAt + lvmaps::kOwnedPages, 0xFFFFF000); }},
    {"OddNameLength", kParcelon, "Master", jet::ErrorKind::Damaged, "name of odd length",
     [](FileSurgeon& s) {
         auto& d = def(s, "Master");
         std::size_t at = s.layout(d).namesAt;
         auto [page, off] = s.tdefByte(d, at);
         // Characters take two bytes, so a name of 14 bytes that now claims 15 ends in half a
         // character.
         s.tdefPut16(d, at, static_cast<std::uint16_t>(s.get16(page, off) + 1));
     }},
    {"NameRunsPastEnd", kParcelon, "Master", jet::ErrorKind::Damaged, "ends inside",
     [](FileSurgeon& s) { s.tdefPut16(def(s, "Master"), s.layout(def(s, "Master")).namesAt, 0x7FFE); }},

    // Usage maps.
    {"OwnedMapOutsideFile", kParcelon, "Master", jet::ErrorKind::Damaged, "owned-pages map",
     [](FileSurgeon& s) { s.tdefPut32(def(s, "Master"), td::kOwnedPages, 0xFFFFF000); }},
    {"OwnedMapOnPageZero", kParcelon, "Master", jet::ErrorKind::Damaged, "owned-pages map",
     [](FileSurgeon& s) { s.tdefPut32(def(s, "Master"), td::kOwnedPages, 0); }},
    {"UnknownMapType", kParcelon, "Master", jet::ErrorKind::Damaged, "unknown map type 2",
     [](FileSurgeon& s) {
         auto ref = def(s, "Master").ownedPages;
         // A map's row begins with its type byte, and 2 is a type the reader does not know. The
         // rest of the map stays intact.
         s.at(ref.page, s.slot(ref.page, ref.row).start) = 2;
     }},
    {"MapListsAnotherTablesPage", kParcelon, "Master", jet::ErrorKind::Damaged, "belongs to another object",
     [](FileSurgeon& s) { listInOwnedMap(s, "Master", firstDataPage(s, "Panel")); }},
    {"MapListsAnIndexPage", kParcelon, "Master", jet::ErrorKind::Damaged, "is not a data page",
     [](FileSurgeon& s) { listInOwnedMap(s, "Master", def(s, "Master").realIndexes[0].rootPage); }},
    {"InlineMapListsAnotherTablesPage", kTwoPageTdef, "Table1", jet::ErrorKind::Damaged, "belongs to another object",
     [](FileSurgeon& s) { listInOwnedMap(s, "Table1", def(s, "Table2").tdefPage + 1); }},
    {"MapLostAPageAnIndexStillNames", kParcelon, "Master", jet::ErrorKind::Damaged, "is not in the owned-pages map",
     [](FileSurgeon& s) { unlistInOwnedMap(s, "Master", firstDataPage(s, "Master")); }},
    {"InlineMapLostAPage", kTwoPageTdef, "Table1", jet::ErrorKind::Damaged, "is not in the owned-pages map",
     [](FileSurgeon& s) { unlistInOwnedMap(s, "Table1", firstDataPage(s, "Table1")); }},
    {"BitmapPageWrongType", kParcelon, "Master", jet::ErrorKind::Damaged, "has type 1",
     [](FileSurgeon& s) {
         auto ref = def(s, "Master").ownedPages;
         // Master's map refers to bitmap pages: after the type byte come four-byte page numbers.
         // The first one is followed and that page is given type 1, so the map's own row stays
         // valid. A map stored inline has no such page number there.
         s.at(s.get32(ref.page, s.slot(ref.page, ref.row).start + 1), 0) = 0x01;
     }},

    // Data pages.
    {"OffsetTableOverrunsPage", kParcelon, "Master", jet::ErrorKind::Damaged, "overruns the page",
     [](FileSurgeon& s) { s.put16(firstDataPage(s, "Master"), 12, 3000); }},
    {"RowStartsOutOfOrder", kParcelon, "Master", jet::ErrorKind::Damaged, "lies outside its bounds",
     [](FileSurgeon& s) {
         std::uint32_t page = firstDataPage(s, "Master");
         // Rows fill a page from its end downwards, so row 1 must start below row 0. The entries
         // begin at 14, two bytes apiece, so 16 is row 1's, and it now starts 10 bytes above row
         // 0.
         s.put16(page, 16, static_cast<std::uint16_t>(s.slot(page, 0).start + 10));
     }},
    {"RowStartsInOffsetTable", kParcelon, "Master", jet::ErrorKind::Damaged, "lies outside its bounds",
     [](FileSurgeon& s) { s.put16(firstDataPage(s, "Master"), 14, 6); }},
    {"DataPageWrongType", kParcelon, "Master", jet::ErrorKind::Damaged, "is not a data page",
     [](FileSurgeon& s) { s.at(firstDataPage(s, "Master"), 0) = 0x04; }},
    {"DataPageOfAnotherTable", kParcelon, "Master", jet::ErrorKind::Damaged, "belongs to another object",
     [](FileSurgeon& s) { s.put32(firstDataPage(s, "Master"), 4, def(s, "Panel").tdefPage); }},

    // Rows.
    {"RowColumnCountTooHigh", kParcelon, "Master", jet::ErrorKind::Damaged, "claims 500 columns",
     [](FileSurgeon& s) {
         jet::RowId id = templateRow(s);
         // A row begins with the number of columns it holds, and 500 is more than its table has.
         s.put16(id.page, s.slot(id.page, id.row).start, 500);
     }},
    {"RowVariableCountTooHigh", kParcelon, "Master", jet::ErrorKind::Damaged, "variable columns, more than",
     [](FileSurgeon& s) {
         Trailer t = templateTrailer(s);
         s.put16(t.page, t.countAt, 200);
     }},
    {"RowVariableOffsetPastData", kParcelon, "Master", jet::ErrorKind::Damaged, "out of order or past its data",
     [](FileSurgeon& s) {
         Trailer t = templateTrailer(s);
         // Entry 0 is where the first variable value starts, and 4000 lies past the data of the
         // row.
         s.put16(t.page, t.entryAt(0), 4000);
     }},
    {"RowVariableOffsetsOutOfOrder", kParcelon, "Master", jet::ErrorKind::Damaged, "out of order",
     [](FileSurgeon& s) {
         Trailer t = templateTrailer(s);
         // Value 2 runs from entry 2 to entry 3. If entry 2 is 60, entry 3 becomes 59 and the
         // value would end before it starts.
         s.put16(t.page, t.entryAt(3), static_cast<std::uint16_t>(s.get16(t.page, t.entryAt(2)) - 1));
     }},
    {"RowTooShortForMask", kParcelon, "Master", jet::ErrorKind::Damaged, "is 1 bytes long",
     [](FileSurgeon& s) {
         std::uint32_t page = firstDataPage(s, "Master");
         // The page's last row lies lowest and no later row takes its end from this row's start,
         // so shortening it leaves the other rows alone. The count at offset 12 less one is its
         // number.
         std::uint16_t last = static_cast<std::uint16_t>(s.get16(page, 12) - 1);
         auto slot = s.slot(page, last);
         // A slot that ends at 3000 now starts at 2999, which leaves one byte: too few even for
         // the two-byte column count.
         s.put16(page, 14 + 2u * last, static_cast<std::uint16_t>(slot.end - 1));
     }},
    {"DecimalOfWrongSize", kParcelon, "Master", jet::ErrorKind::Damaged, "bytes for a Decimal of 17",
     [](FileSurgeon& s) {
         Trailer t = templateTrailer(s);
         std::size_t k = varIndexOf(s, "VatRate") + 1;
         // Entry k ends VatRate, so lowering it by one leaves 16 of the 17 bytes a Decimal takes.
         // The byte given up falls to the next value.
         s.put16(t.page, t.entryAt(k), static_cast<std::uint16_t>(s.get16(t.page, t.entryAt(k)) - 1));
     }},
    {"TextBreaksOffInsideCharacter", kParcelon, "Master", jet::ErrorKind::Damaged, "inside a character",
     [](FileSurgeon& s) {
         // The long description is stored uncompressed (en dash, euro sign).
         Trailer t = templateTrailer(s);
         std::size_t k = varIndexOf(s, "DescriptionLong") + 1;
         // An uncompressed text has an even number of bytes, so one byte less cuts its last
         // character in half.
         s.put16(t.page, t.entryAt(k), static_cast<std::uint16_t>(s.get16(t.page, t.entryAt(k)) - 1));
     }},

    {"CompressedTextBreaksOff", kParcelon, "Master", jet::ErrorKind::Damaged, "column 'Service' of row 5 on page 29: the text breaks off inside a character",
     [](FileSurgeon& s) {
         // "DHL-INT" compressed: a switch to two-byte characters before its last byte.
         auto f = templateField(s, "Service");
         // The field is 9 bytes, a two-byte mark and seven letters, and offset 7 held the N. The
         // zero there switches to two-byte characters with only the T left to read.
         s.at(f.page, f.offset + f.length - 2) = 0x00;
     }},

    // Long values.
    {"InlineLengthWrong", kParcelon, "Master", jet::ErrorKind::Damaged, "inline long value claims",
     [](FileSurgeon& s) {
         auto f = templateField(s, "Notes");
         // Only the low byte of the length is raised. At 255 it would wrap to 0, which is a wrong
         // length as well.
         s.at(f.page, f.offset) = static_cast<std::uint8_t>(s.at(f.page, f.offset) + 1);
     }},
    {"LongValueTwoForms", kParcelon, "Master", jet::ErrorKind::Damaged, "two storage forms",
     [](FileSurgeon& s) {
         auto f = templateField(s, "LabelLayout");
         // The top byte of the length word holds the flags for how the value is stored. 0xC0 sets
         // two of them, which exclude each other.
         s.at(f.page, f.offset + 3) = 0xC0;
     }},
    {"LongValuePageOutsideFile", kParcelon, "Master", jet::ErrorKind::Damaged, "column 'LabelLayout'",
     [](FileSurgeon& s) {
         auto f = templateField(s, "LabelLayout");
         // The pointer's upper three bytes are the page, so this names row 0 of page 0xFFFFF0, far
         // past the end of the fixture.
         s.put32(f.page, f.offset + 4, 0xFFFFF000);
     }},
    {"LongValueOnDataPage", kParcelon, "Master", jet::ErrorKind::Damaged, "belongs to another object",
     [](FileSurgeon& s) {
         auto f = templateField(s, "LabelLayout");
         // The shift leaves the low byte zero, which means row 0. The page exists and is well
         // formed, so it is its owner that gives the damage away.
         s.put32(f.page, f.offset + 4, firstDataPage(s, "Master") << 8);
     }},
    {"LongValueRowMissing", kParcelon, "Master", jet::ErrorKind::Damaged, "does not exist",
     [](FileSurgeon& s) {
         auto f = templateField(s, "LabelLayout");
         // Only the row byte changes. The page stays the right one, but it has no row 200.
         s.at(f.page, f.offset + 4) = 200;
     }},
    {"LongValueLongerThanRow", kParcelon, "Master", jet::ErrorKind::Damaged, "but its row holds",
     [](FileSurgeon& s) {
         auto f = templateField(s, "LabelLayout");
         // Writing 16 bits leaves the top byte of the length word, and so the storage form, as it
         // was. The value still lies in a single row, which is too short for 4000 bytes.
         s.put16(f.page, f.offset, 4000);
     }},
    {"LongValueRowDeleted", kParcelon, "Master", jet::ErrorKind::Damaged, "deleted row",
     [](FileSurgeon& s) {
         jet::RowId p = lvalPointer(s, templateField(s, "LabelLayout"));
         // The slot's entry is at 14 plus twice the row number, 20 for row 3. Or-ing in the flags
         // marks the row deleted and keeps its start, so its bytes are still there to be read by
         // mistake.
         s.put16(p.page, 14 + 2u * p.row, static_cast<std::uint16_t>(s.get16(p.page, 14 + 2u * p.row) | 0xC000));
     }},
    {"ChainLoops", kParcelon, "Master", jet::ErrorKind::Damaged, "chain returns to row",
     [](FileSurgeon& s) {
         jet::RowId p = lvalPointer(s, templateField(s, "Terms"));
         // A chained row begins with a pointer to the next one. Here it names its own page and
         // row, so following it without a check would never end.
         s.put32(p.page, s.slot(p.page, p.row).start, (p.page << 8) | p.row);
     }},
    {"ChainEndsEarly", kParcelon, "Master", jet::ErrorKind::Damaged, "chain ends after 4072 of 13742 bytes",
     [](FileSurgeon& s) {
         jet::RowId p = lvalPointer(s, templateField(s, "Terms"));
         // A zero pointer ends a chain, so only the first row's 4072 bytes can be gathered
         // although the field still claims 13742.
         s.put32(p.page, s.slot(p.page, p.row).start, 0);
     }},
    {"ChainLengthTooLong", kParcelon, "Master", jet::ErrorKind::Damaged, "chain ends after",
     [](FileSurgeon& s) {
         auto f = templateField(s, "Terms");
         // All four bytes are written: 900000 is 0x000DBBA0, whose top byte is zero, and no flag
         // there is the form of a chained value. The chain itself is whole but runs out long
         // before that length.
         s.put32(f.page, f.offset, 900000);
     }},

    // Moved rows.
    {"MovedRowOutsideFile", kMoved, "Panel", jet::ErrorKind::Damaged, "outside the file",
     [](FileSurgeon& s) {
         auto slot = movedRow(s);
         // A moved row leaves a four-byte pointer at its old place, with the page in the upper
         // three bytes and the row in the lowest.
         s.put32(slot.page, slot.start, 0xFFFFF000);
     }},
    {"MovedRowLoops", kMoved, "Panel", jet::ErrorKind::Damaged, "forwarded in a loop",
     [](FileSurgeon& s) {
         auto slot = movedRow(s);
         // The pointer row points to itself, so a reader that follows pointers without keeping
         // count would not stop.
         s.put32(slot.page, slot.start, (slot.page << 8) | slot.row);
     }},
    {"MovedRowToAnotherTable", kMoved, "Panel", jet::ErrorKind::Damaged, "belongs to another object",
     [](FileSurgeon& s) {
         auto slot = movedRow(s);
         s.put32(slot.page, slot.start, firstDataPage(s, "Master") << 8);
     }},
    {"MovedRowToDeletedRow", kMoved, "Panel", jet::ErrorKind::Damaged, "points to a deleted row",
     [](FileSurgeon& s) {
         auto slot = movedRow(s);
         std::uint32_t target = s.get32(slot.page, slot.start);
         std::uint32_t page = target >> 8;
         // The target splits as in lvalPointer: 0x00002A03 is row 3 of page 42, whose slot entry
         // is at 14 + 6 = 20. The pointer row stays valid and only the row it leads to is marked
         // deleted.
         std::size_t entry = 14 + 2u * (target & 0xFF);
         s.put16(page, entry, static_cast<std::uint16_t>(s.get16(page, entry) | 0xC000));
     }},
    {"MovedRowPointerTooShort", kMoved, "Panel", jet::ErrorKind::Damaged, "has a pointer of",
     [](FileSurgeon& s) {
         // The pointer row's slot keeps 2 bytes: its start moves up to 2 before its end.
         auto slot = movedRow(s);
         // The whole entry is overwritten, so the 0x4000 flag has to be put back, or the slot
         // would no longer count as a pointer.
         s.put16(slot.page, 14 + 2u * slot.row, static_cast<std::uint16_t>((slot.end - 2) | 0x4000));
         // The next row lies below this one and ends where this one starts. It is moved only if it
         // would start above the new start, which would be reported as a row out of bounds instead
         // of a short pointer.
         if (slot.row + 1u < s.get16(slot.page, 12)) {
             std::size_t next = 14 + 2u * (slot.row + 1u);
             std::uint16_t nextEntry = s.get16(slot.page, next);
             // The low 13 bits of an entry are the row's start and the upper three its flags, so
             // the start is compared alone and the flags are carried over.
             if ((nextEntry & 0x1FFF) > slot.end - 2)
                 s.put16(slot.page, next, static_cast<std::uint16_t>((nextEntry & 0xE000) | (slot.end - 2)));
         }
     }},

    // Indexes.
    {"IndexRootNotIndexPage", kParcelon, "Master", jet::ErrorKind::Damaged, "page type 1 is not an index page",
     [](FileSurgeon& s) { s.at(def(s, "Master").realIndexes[0].rootPage, 0) = 0x01; }},
    {"IndexPageOfAnotherTable", kParcelon, "Master", jet::ErrorKind::Damaged, "belongs to another table",
     [](FileSurgeon& s) { s.put32(def(s, "Master").realIndexes[0].rootPage, 4, def(s, "Panel").tdefPage); }},
    {"IndexPrefixTooLong", kParcelon, "Master", jet::ErrorKind::Damaged, "shared prefix is longer",
     [](FileSurgeon& s) { s.put16(def(s, "Master").realIndexes[0].rootPage, 24, 200); }},
    {"IndexEntryRowOutsideFile", kParcelon, "Master", jet::ErrorKind::Damaged, "an entry's row",
     [](FileSurgeon& s) {
         std::uint32_t root = def(s, "Master").realIndexes[0].rootPage;
         std::size_t bit = 0;
         // A set bit in the map at offset 27 marks where an entry ends, counted from 0x1E0, so the
         // first one gives the end of the first entry. The loop has no bound of its own: the root
         // must hold an entry.
         while (!(s.at(root, 27 + bit / 8) & (1u << (bit % 8))))
             ++bit;
         // A leaf entry ends with three bytes of page, high byte first, and one of row. If the
         // first set bit is 20, the entry takes bytes 0 to 19 and the page's high byte is at 16.
         // 0xFF there puts the page beyond any file of this size.
         s.at(root, 0x1E0 + bit - 4) = 0xFF;  // the high byte of the first entry's data page
     }},
    {"IndexLinkOutsideFile", kParcelon, "Master", jet::ErrorKind::Damaged, "a link",
     [](FileSurgeon& s) { s.put32(def(s, "Master").realIndexes[0].rootPage, 16, 0x00FFFFF0); }},
    {"IndexNodeIsItsOwnChild", kTwoLevelIndex, "Table1", jet::ErrorKind::Damaged, "its own descendant",
     [](FileSurgeon& s) {
         std::uint32_t root = def(s, "Table1").realIndexes[0].rootPage;
         s.put32(root, 20, 0);  // the tail goes, the only entry's child becomes the root
         std::size_t end = 0;
         // The entry area is 4096 - 0x1E0 = 3616 bytes, with one bit for each. The loop runs
         // through to keep the last mark, which is the end of the last entry.
         for (std::size_t bit = 0; bit < 3616; ++bit)
             if (s.at(root, 27 + bit / 8) & (1u << (bit % 8)))
                 end = 0x1E0 + bit;
         std::uint32_t self = root;
         // An entry in a node ends with its child's page, high byte first, unlike the links in the
         // page header. For root page 0x1234 the bytes written are 00 00 12 34, so the descent
         // comes back to where it began.
         for (int i = 0; i < 4; ++i)
             s.at(root, end - 4 + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(self >> (24 - 8 * i));
     }},
    {"IndexLeavesLoop", kTwoLevelIndex, "Table1", jet::ErrorKind::Damaged, "link back",
     [](FileSurgeon& s) {
         std::uint32_t tail = s.get32(def(s, "Table1").realIndexes[0].rootPage, 20);
         // Offset 16 of an index page links to the next leaf. The tail is the last leaf, so
         // pointing it to itself makes a walk along the leaves go round for ever unless it is
         // noticed.
         s.put32(tail, 16, tail);
     }},
    {"IndexLeafLinksDisagree", kTwoLevelIndex, "Table1", jet::ErrorKind::Damaged, "links back to",
     [](FileSurgeon& s) {
         std::uint32_t tail = s.get32(def(s, "Table1").realIndexes[0].rootPage, 20);
         // Offset 12 links to the leaf before. Zero claims there is none, while the leaf before
         // still names the tail as its next, so a walk forward alone would not show the damage.
         s.put32(tail, 12, 0);
     }},
};

}  // namespace

// The span refers to the static array and copies nothing, so it stays valid while the program
// runs.
std::span<const DamageRule> DamageRules() { return kRules; }

}  // namespace testsupport
