// Where the engine is reading, so that every error names the file and table.
#pragma once

#include <string>

namespace jet {

struct Where {
    std::string file;   // the database path
    std::string table;  // empty while no table is concerned

    Where withTable(std::string name) const { return {file, std::move(name)}; }

    // "The database '<file>' is damaged: table '<table>': <what>."
    [[noreturn]] void damaged(const std::string& what) const;
    // "The database '<file>', table '<table>': <what>." with kind Unsupported.
    [[noreturn]] void unsupported(const std::string& what) const;
};

}  // namespace jet
