// Every error the platform raises: one table of stable numbers and the
// descriptions users of ADO and Jet know. The numbers follow Jet's own where
// Jet has one, so they can be looked up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jet {
class Error;
}

namespace platform {

enum class ErrorCode : std::int32_t {
    NoCurrentRecord = 3021,
    DuplicateKey = 3022,
    FileNotFound = 3024,
    DiskError = 3043,
    InvalidPath = 3044,
    FileInUse = 3045,
    DamagedFile = 3049,
    UnknownName = 3070,
    TableNotFound = 3078,
    SyntaxError = 3075,
    ValueTooLong = 3163,
    RequiredValue = 3314,
    UnsupportedFormat = 3343,
    ConversionError = 3421,
    TypeMismatch = 3464,
    InvalidArgument = 3001,
    NotUpdatable = 3251,
    ItemNotFound = 3265,
    ObjectClosed = 3704,
    ObjectOpen = 3705,
    ProviderNotFound = 3706,
    InvalidConnectionText = 3170,
    ConnectionUnusable = 3709,
    EngineRefused = 3146,
};

// The description for a code, with its named items (file, table, column,
// position...) filled in, in the order the text names them.
std::string describe(ErrorCode code, const std::vector<std::string>& items = {});

// Records the error in Err() and throws Failure.
[[noreturn]] void raise(ErrorCode code, const std::vector<std::string>& items = {});

// Maps an engine error onto the table (by kind), records it and throws
// Failure. `path` names the file. Opening: a missing thing is the file, an
// unsupported one its format; later operations name what the engine names.
enum class EngineStep { Open, Operation };
[[noreturn]] void raiseFrom(const jet::Error& error, const std::string& path, EngineStep step);

// How many engine errors of damage or of a failed read, write or flush
// raiseFrom has met in this process: changes made meanwhile must not stand.
std::uint64_t engineFailures();

}  // namespace platform
