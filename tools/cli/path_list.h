// The paths of --from: one a line, in UTF-8 (a byte-order mark allowed) or in
// UTF-16 with its byte-order mark, lines ended by LF or CR LF, as editors and
// scripts on Linux and Windows write them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

struct PathList {
    std::vector<std::string> paths;  // UTF-8, in the order of the lines; empty lines skipped
    std::string error;               // empty when the list could be read
};

// `bytes`: the whole content; `name` names it in an error.
PathList ParsePathList(const std::string& bytes, const std::string& name);

// Reads the file `name` ("-": `standardInput`) and parses it.
PathList ReadPathList(const std::string& name, std::istream& standardInput);

}  // namespace cli
