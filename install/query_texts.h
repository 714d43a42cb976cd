// The query texts of the installation steps, with the codes quoted so that an
// apostrophe in a code stays inside its string literal.
#pragma once

#include <string>

namespace install {

// The code with each apostrophe doubled, for use between apostrophes.
std::string QuotedCode(const std::string& code);

std::string MasterCheckQuery(const std::string& serviceCode);
std::string MasterTemplateQuery(const std::string& templateCode);
std::string PanelCheckQuery(const std::string& serviceCode);
std::string PanelTemplateQuery(const std::string& templateCode);

}  // namespace install
