// What a journal beside a database holds, page by page, and the verdict an
// open would reach on it: what `jet4 journal` tells, and what the open acts on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace jet {

// A journal met when a database opens.
enum class JournalFinding {
    None,     // no journal, or one without a header (removed by a writer)
    Hot,      // an interrupted change of this file, ready to be rolled back
    Refused,  // another database's, an unknown version, failing its checks, or the file changed since
};

struct JournalSurvey {
    // What a page that the journal holds the original of holds now.
    enum class Holds {
        Original,   // the original: the change never reached it, or was undone
        Ours,       // what the interrupted change wrote
        Something,  // something else: another program changed it since
    };
    bool found = false;          // a journal is beside the database
    std::filesystem::path path;  // the journal, as messages name it
    std::uint64_t length = 0;    // its bytes
    bool header = false;         // it has a header (else it never held a change)
    std::uint32_t version = 0;   // of its format, when it has a header
    bool valid = false;          // a header of a known version that passes its check
    std::uint64_t originalLength = 0;  // the database's, when the change began
    std::uint64_t databaseLength = 0;  // the database's now
    // Its page 0 and length are the database's (it is not another
    // database's): what --set-aside and --apply require.
    bool matches = false;
    std::vector<std::pair<std::uint32_t, Holds>> pages;  // by number
    JournalFinding finding = JournalFinding::None;
    std::string why;  // why it is refused, as a clause
};

}  // namespace jet
