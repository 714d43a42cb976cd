// The look at a database file before the user is asked whether it may be
// changed: nothing is opened as a database (a journal beside it is neither
// rolled back nor read), so the question is put only where a change could be
// made at all.
#pragma once

#include <string>

namespace platform {

// Empty when the file is there, is a Jet 4 database by its first page, and
// this user may write it and make its journal beside it; else why not, in
// plain words that name the file or the folder and say what to do.
std::string WriteObstacle(const std::string& path);
// The same for reading it: there, a Jet 4 database, readable by this user.
std::string ReadObstacle(const std::string& path);

}  // namespace platform
