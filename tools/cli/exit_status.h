// The exit statuses of add-dhl-docs-cli, as its usage text lists them.
#pragma once

namespace cli {

enum ExitStatus : int {
    kDone = 0,       // installed or already present; with --check: present in both tables
    kNotDone = 1,    // failed or partly done; with --check: absent from one or both, or partly done
    kBadUsage = 2,   // also: no terminal to answer on and no --yes
    kDeclined = 3,   // the confirmation was answered Cancel
    kUnchecked = 4,  // --check could not read the tables
    kInUse = 75,     // another program holds the file: a temporary failure (EX_TEMPFAIL)
};

}  // namespace cli
