/*
 * Builds the Select statements for the Master and Panel tables as plain text. Codes go through
 * QuotedCode before they are placed between apostrophes, and both Panel queries share one builder
 * that tests seven slot columns.
 */
#include "install/query_texts.h"

namespace install {

namespace {

// "<prefix><open>1<close> = 'C' Or ... <open>7<close> = 'C'": one equality per slot.
std::string AnySlotEquals(const std::string& prefix, const char* open, const char* close, const std::string& code) {
    const std::string quoted = QuotedCode(code);
    std::string sql = prefix;
    for (int slot = 1; slot <= 7; ++slot) {
        if (slot > 1)
            sql += " Or ";
        // The column name is SV plus the slot number: with brackets and the code A1, the first
        // test reads [SV1] = 'A1'.
        sql += std::string(open) + "SV" + std::to_string(slot) + close + " = '" + quoted + "'";
    }
    return sql;
}

}  // namespace

std::string QuotedCode(const std::string& code) {
    std::string out;
    for (char c : code) {
        out += c;
        // The apostrophe just copied gets a twin, so O'Neil becomes O''Neil.
        if (c == '\'')
            out += '\'';
    }
    return out;
}

std::string MasterCheckQuery(const std::string& serviceCode) {
    return "Select [Service] From [Master] Where [Service] = '" + QuotedCode(serviceCode) + "'";
}

std::string MasterTemplateQuery(const std::string& templateCode) {
    return "Select Master.* From [Master] Where Service = '" + QuotedCode(templateCode) + "'";
}

std::string PanelCheckQuery(const std::string& serviceCode) {
    return AnySlotEquals("Select * From [Panel] Where ", "[", "]", serviceCode);
}

std::string PanelTemplateQuery(const std::string& templateCode) {
    return AnySlotEquals("Select * From [Panel] Where ", "", "", templateCode);
}

}  // namespace install
