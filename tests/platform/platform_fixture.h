// Opening queries on copies of the shared fixtures, as the query helpers do.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/connection.h"
#include "platform/constants.h"
#include "platform/recordset.h"
#include "tests/support/fixtures.h"

namespace platformtest {

inline std::filesystem::path parcelon(const std::string& name = "Parcelon.mdb") {
    return testsupport::sharedDir() / "fixtures" / "parcelon" / name;
}

inline std::shared_ptr<platform::Connection> connect(const std::filesystem::path& file) {
    auto connection = std::make_shared<platform::Connection>();
    connection->Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file.string(), "", "",
                     platform::adConnectUnspecified);
    return connection;
}

inline std::shared_ptr<platform::Recordset> query(const std::shared_ptr<platform::Connection>& connection,
                                                  const std::string& sql,
                                                  std::int32_t lockType = platform::adLockReadOnly) {
    auto recordset = std::make_shared<platform::Recordset>();
    recordset->SetCursorLocation(platform::adUseClient);
    recordset->Open(sql, connection, platform::adOpenForwardOnly, lockType, platform::adCmdText);
    return recordset;
}

// The text of one field of the current row, "" for null.
inline std::string text(platform::Recordset& rs, const std::string& column) {
    return rs.Fields().Item(column).Value().ToString();
}

// Every value of one column over the remaining rows, in order, joined by ','.
inline std::string column(platform::Recordset& rs, const std::string& name) {
    std::string out;
    for (; !rs.EndOfFile(); rs.MoveNext()) {
        if (!out.empty())
            out += ',';
        out += text(rs, name);
    }
    return out;
}

}  // namespace platformtest
