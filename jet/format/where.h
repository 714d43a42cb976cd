// Where the engine is reading, so that every error names the file and table.
#pragma once

#include <string>

namespace jet {

class Error;

struct Where {
    std::string file;   // the database path
    std::string table;  // empty while no table is concerned

    Where withTable(std::string name) const { return {file, std::move(name)}; }

    // "The database '<file>' is damaged: table '<table>': <what>."
    [[noreturn]] void damaged(const std::string& what) const;
    // "The database '<file>', table '<table>': <what>." with kind Unsupported.
    [[noreturn]] void unsupported(const std::string& what) const;
    // Only inside a catch block, for the error it caught: damage reported by
    // the index layer, which names only a page, is thrown again naming the
    // file and table as damaged() does; any other error goes on unchanged.
    [[noreturn]] void rethrowLocated(const Error& caught) const;
};

}  // namespace jet
