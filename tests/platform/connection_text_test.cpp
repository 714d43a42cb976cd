/*
 * Feeds connection strings to parseConnectionText and checks either the parts it returns or the
 * error it raises. Good texts are checked through the returned data source and provider; bad ones
 * go through expectFailure, which compares the error's number and description.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/connection_text.h"
#include "tests/platform/expect_failure.h"

using platform::ErrorCode;
using platform::parseConnectionText;

// Once "Data Source=" is reached, the rest is the path, byte for byte. Semicolons, quotes, outer
// blanks and even a second "Provider=" belong to it and must not change the provider already read.
TEST(ConnectionText, TheDataSourceRunsToTheEndAndSetsNothingElse) {
    const char* paths[] = {
        "/tmp/Parcelon.mdb",
        "C:\\Parcelon\\Parcelon.mdb",
        "/tmp/with blanks/a b.mdb",
        "/tmp/x;Provider=Other;Data Source=/etc/passwd",
        "/tmp/a=b;c.mdb",
        "/tmp/'quoted'/\"also\".mdb",
        " /tmp/leading and trailing blank ",
        "/tmp/ends in semicolon;",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const auto p = parseConnectionText(std::string("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path);
        EXPECT_EQ(p.dataSource, path);
        EXPECT_EQ(p.provider, "Microsoft.Jet.OLEDB.4.0");
    }
}

TEST(ConnectionText, KeysAndProviderInAnyCaseWithBlanks) {
    // Blanks around keys, values and '=' are ignored here, and so is the empty part between the
    // two semicolons.
    const auto p = parseConnectionText(" provider = microsoft.jet.oledb.4.0 ; ;DATA SOURCE=/x.mdb");
    EXPECT_EQ(p.dataSource, "/x.mdb");
    // A provider name in double quotes is accepted as well.
    EXPECT_EQ(parseConnectionText("Provider=\"Microsoft.Jet.OLEDB.4.0\";Data Source=/y").dataSource, "/y");
}

TEST(ConnectionText, BadTextsAreErrors) {
    struct Case {
        const char* text;
        ErrorCode code;
        const char* description;
    };
    // A text that lacks both parts, such as the empty one, is reported for its missing provider,
    // not its path. A missing data source and an empty one give the same error. An unknown key is
    // named in lower case, so "Mode" appears as 'mode'.
    const Case cases[] = {
        {"Provider=SQLOLEDB;Data Source=/x.mdb", ErrorCode::ProviderNotFound,
         "Provider cannot be found. It may not be properly installed. ('SQLOLEDB')"},
        {"Data Source=/x.mdb", ErrorCode::ProviderNotFound,
         "Provider cannot be found. It may not be properly installed. (no provider named)"},
        {"Provider=Microsoft.Jet.OLEDB.4.0", ErrorCode::InvalidPath,
         "'' is not a valid path. Make sure that the path name is spelled correctly."},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=", ErrorCode::InvalidPath,
         "'' is not a valid path. Make sure that the path name is spelled correctly."},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Mode=Share Deny None;Data Source=/x", ErrorCode::InvalidConnectionText,
         "Could not find installable ISAM. (unknown property 'mode')"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x",
         ErrorCode::InvalidConnectionText, "Could not find installable ISAM. (the provider is named twice)"},
        {"Provider=Microsoft.Jet.OLEDB.4.0;/x.mdb", ErrorCode::InvalidConnectionText,
         "Could not find installable ISAM. (no value for '/x.mdb')"},
        {"", ErrorCode::ProviderNotFound, "Provider cannot be found. It may not be properly installed. (no provider named)"},
    };
    // expectFailure clears the error state first, so one case's error can't pass for the next
    // one's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        platformtest::expectFailure([&] { parseConnectionText(c.text); }, c.code, c.description);
    }
}
