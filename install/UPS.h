// The service installation: the built-in service, the confirmation, and the
// two table steps (Master, then Panel), each a check followed where needed by
// an add operation.
#pragma once

#include <string>

namespace install {

struct ServiceDefinition {
    std::string Description;
    std::string ButtonText;
    std::string ServiceCode;
    std::string Carrier;
    std::string TemplateCode;
};

// DHL International Documents, cloned from DHL International.
const ServiceDefinition& BuiltInService();

// Asks for confirmation, then brings Master and Panel up to date. True when
// both tables end up holding the service; false when the user declines, a
// step fails, or a check could not be answered. The whole run holds the
// file's lock, so a second installer meanwhile finds the file in use.
bool InstallService(const ServiceDefinition& service, const std::string& path);

// The checks: true when the code is present. A query that fails to open shows
// one error box and also gives true (present, so nothing is added); `failed`
// then tells the caller that the answer is not to be trusted.
bool IsServiceInMaster(const std::string& ServiceCode, const std::string& path, bool& failed);
bool IsServiceInPanel(const std::string& ServiceCode, const std::string& path, bool& failed);

// Adds the Master row: a copy of the template row under the new code and
// description. True only when the row was saved.
bool AddToMasterTable(const std::string& Description, const std::string& ServiceCode, const std::string& Carrier,
                      const std::string& TemplateCode, const std::string& path);

// Puts the new service into the first free slot (1 to 6) of every panel that
// holds the template and not yet the new code. True when at least one panel
// was saved and nothing failed.
bool AddToPanelTable(const std::string& ButtonText, const std::string& ServiceCode, const std::string& Carrier,
                     const std::string& TemplateCode, const std::string& path);

}  // namespace install
