// The parser of the query subset; anything outside it is a syntax error that
// shows where (Err() set, Failure thrown).
#pragma once

#include <string>

#include "platform/sql/query.h"

namespace platform::sql {

Query parse(const std::string& text);

}  // namespace platform::sql
