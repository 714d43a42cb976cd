// How one database of a run ended, its line on standard output, and the exit
// status of a run from the outcomes of its databases.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/cli/exit_status.h"

namespace cli {

enum class Ending {
    Added,           // one step or both wrote
    AlreadyPresent,  // nothing to do: nothing changed
    PartlyDone,      // some template panels lack the service; not filled without --complete
    Cancelled,       // declined at the confirmation
    InUse,           // another program holds the file
    Failed,          // refused before any write, or a step failed
};

struct Outcome {
    std::string path;
    Ending ending = Ending::Failed;
    std::string reason;                // Failed: what was found, and what to do
    bool surveyed = false;             // the tables were read before the run: the counts below are known
    bool masterWasPresent = false;     // the service's Master row before the run
    bool masterAdded = false;          // ... and added by it
    std::size_t panelsOffering = 0;    // panels that offer the template
    std::size_t panelsFilled = 0;      // given the service by this run
    std::size_t panelsLacking = 0;     // offering panels with a free slot that still lack it
    bool changesKnown = true;          // false: the file could not be read again after a failure
    bool journalRolledBack = false;    // an interrupted change found beside the file was undone
    std::vector<std::string> messages; // the boxes' descriptions and the notices, in order
    std::size_t milliseconds = 0;      // from the first look at the file to the end

    ExitStatus Status() const;
    // Whether the file holds a change of this run.
    bool Changed() const { return masterAdded || panelsFilled > 0; }
};

// "PATH: added (Master: added, panels filled: 7)" and the others.
std::string LineOf(const Outcome& outcome);
// The word of the report for the ending: "added", "already present"...
const char* EndingWord(Ending ending);

// "3 added, 1 already present, 1 partly done, 2 failed", with the cancelled
// and those in use named only when there are some.
std::string SummaryOf(const std::vector<Outcome>& outcomes);
// 0 when every database was installed or complete; else 1 when any failed
// or was partly done; else 75 when any was in use; else 3.
ExitStatus RunStatus(const std::vector<Outcome>& outcomes);

}  // namespace cli
