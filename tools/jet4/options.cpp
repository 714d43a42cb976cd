/*
 * Sorts the arguments in one pass and counts the positionals afterwards, so an unknown option is
 * reported before a wrong count.
 */
#include "tools/jet4/options.h"

namespace jet4 {

Parsed parseArgs(const Args& args, const std::set<std::string>& knownFlags, std::size_t minimum,
                 std::size_t maximum) {
    Parsed p;
    bool onlyPositional = false;
    for (const auto& a : args) {
        // Only the first "--" is dropped; later arguments are positional even when they start with
        // a dash.
        if (!onlyPositional && a == "--") {
            onlyPositional = true;
        } else if (!onlyPositional && a.size() > 1 && a[0] == '-') {
            if (!knownFlags.count(a))
                throw UsageError("unknown option '" + a + "'");
            p.flags.insert(a);
        } else {
            p.positional.push_back(a);
        }
    }
    if (p.positional.size() < minimum)
        throw UsageError("missing arguments");
    if (p.positional.size() > maximum)
        throw UsageError("too many arguments");
    return p;
}

}  // namespace jet4
