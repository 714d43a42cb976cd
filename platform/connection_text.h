// Parses a connection text into the properties the platform honours.
#pragma once

#include <string>

namespace platform {

struct ConnectionProperties {
    std::string provider;
    std::string dataSource;  // exactly as written, never trimmed or unquoted
};

// "Key=Value;Key=Value;...": keys are case-insensitive and trimmed. The value
// of "Data Source" runs to the end of the text, so a path may hold ';', '=',
// quotes and blanks and still names exactly that file; it must come last.
// The provider must be Microsoft.Jet.OLEDB.4.0. On a bad text: sets Err()
// and throws Failure.
ConnectionProperties parseConnectionText(const std::string& text);

}  // namespace platform
