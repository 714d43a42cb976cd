/*
 * Turns a list of arguments into a ParsedArguments and holds the usage text. One pass sorts the
 * arguments into paths, long options and groups of short ones, looking options up in tables that
 * pair a name with a member pointer, through which the setting is stored. The first problem ends
 * the pass and leaves its message in the error field; combinations of options are checked only
 * after a pass without one.
 */
#include "tools/cli/arguments.h"

#include <utility>

namespace cli {

const char* const kUsage =
    "usage: add-dhl-docs-cli [-y] [-v] [--check | --complete] [--from FILE] [--report FILE] PATH...\n"
    "       add-dhl-docs-cli -h | -V\n"
    "  Adds the service 'DHL International Documents' (DHL-INT-DOC) to each Parcelon\n"
    "  database named, one after another, once its confirmation is answered.\n"
    "  -y, --yes       answer every confirmation with OK (needed without a terminal)\n"
    "  -v, --verbose   write the status texts to standard error, a line each, with the\n"
    "                  panels done; otherwise they share one line, only on a terminal\n"
    "      --check     only tell whether Master and Panel hold the service, and how\n"
    "                  many of the panels that offer DHL-INT hold it; write nothing\n"
    "      --complete  install, filling every panel that offers DHL-INT and lacks the\n"
    "                  service even when other panels hold it (a run left partly done)\n"
    "      --from FILE read more paths from FILE, one a line (UTF-8, or UTF-16 with a\n"
    "                  byte-order mark); '-' reads standard input, and needs --yes\n"
    "      --report FILE  write one JSON object a line per database to FILE\n"
    "  -h, --help      show this text\n"
    "  -V, --version   show the version\n"
    "Each database gets a line on standard output that starts with its path; with\n"
    "several, a summary line ends the run.\n"
    "Exit status:\n"
    "  0   every database installed, or already present\n"
    "  1   some failed, or were partly done (run again with --complete)\n"
    "  2   bad usage, or no terminal to answer on and no --yes\n"
    "  3   some declined at the confirmation, the others installed or present\n"
    "  75  some in use by another program (try again), none failed\n"
    "With --check:\n"
    "  0  present in both tables\n"
    "  1  absent from one or both, or only in some of the panels that offer DHL-INT\n"
    "  4  could not be checked (file missing, unreadable, damaged, in use, or a\n"
    "     journal beside it that is not applied)\n";

namespace {

using Flag = bool CliArguments::*;
using Value = std::string CliArguments::*;

// A new switch needs a bool in CliArguments and a row here, plus one in kShortFlags if it gets a
// letter; the parsing code stays as it is.
const std::pair<const char*, Flag> kFlags[] = {
    {"--yes", &CliArguments::yes},         {"--check", &CliArguments::check},
    {"--complete", &CliArguments::complete}, {"--verbose", &CliArguments::verbose},
    {"--help", &CliArguments::help},       {"--version", &CliArguments::version},
};
const std::pair<char, Flag> kShortFlags[] = {
    {'y', &CliArguments::yes}, {'v', &CliArguments::verbose}, {'h', &CliArguments::help}, {'V', &CliArguments::version}};
const std::pair<const char*, Value> kValues[] = {{"--from", &CliArguments::from}, {"--report", &CliArguments::report}};

// The result points into the table itself, so the loop must bind its entries by reference; null
// means no such name. Pass long names as std::string: two plain char pointers would compare by
// address, not by text.
template <class Key, class Field, std::size_t N>
const Field* Find(const std::pair<Key, Field> (&table)[N], const auto& key) {
    for (const auto& [name, field] : table)
        if (key == name)
            return &field;
    return nullptr;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    ParsedArguments Run() {
        bool optionsEnded = false;
        // The index is a member because LongOption moves it past a value it takes from the next
        // argument.
        for (next_ = 0; next_ < args_.size() && parsed_.error.empty();) {
            const std::string& arg = args_[next_++];
            // A lone "-" and an empty argument count as paths, which also keeps arg[0] from being
            // read on an empty string and gives ShortOptions at least one letter.
            if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-')
                out().paths.push_back(arg);
            else if (arg == "--")
                optionsEnded = true;
            else if (arg.starts_with("--"))
                LongOption(arg);
            else
                ShortOptions(arg);
        }
        if (parsed_.error.empty())
            Validate();
        return parsed_;
    }

private:
    CliArguments& out() { return parsed_.arguments; }

    // Splits at the first '=', so --from=a=b gives the value "a=b". Without one, the next argument
    // is taken whatever it looks like, which is how "--from -" works. A repeated option keeps its
    // last value.
    void LongOption(const std::string& arg) {
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        if (const Value* value = Find(kValues, name)) {
            if (equals != std::string::npos)
                out().*(*value) = arg.substr(equals + 1);
            else if (next_ < args_.size())
                out().*(*value) = args_[next_++];
            else
                parsed_.error = "option '" + name + "' needs a FILE";
        } else if (const Flag* flag = Find(kFlags, name); flag && equals == std::string::npos) {
            out().*(*flag) = true;
        } else {
            // A switch given a value, such as --yes=1, ends here too.
            parsed_.error = "unknown option '" + arg + "'";
        }
    }

    // Starts after the dash and sets one flag a letter: -yv sets yes and verbose. An unknown
    // letter stops the group, though flags before it stay set.
    void ShortOptions(const std::string& arg) {
        for (std::size_t i = 1; i < arg.size(); ++i) {
            const Flag* flag = Find(kShortFlags, arg[i]);
            if (!flag) {
                parsed_.error = "unknown option '-" + std::string(1, arg[i]) + "'";
                return;
            }
            out().*(*flag) = true;
        }
    }

    void Validate() {
        const CliArguments& a = parsed_.arguments;
        // Help and version need no path, so they skip these checks; an unknown option has been
        // reported before this.
        if (a.help || a.version)
            return;
        if (a.check && a.complete)
            parsed_.error = "--check and --complete exclude each other";
        else if (a.paths.empty() && a.from.empty())
            parsed_.error = "no database given: name a PATH, or a file of paths with --from";
        else if (a.from == "-" && !a.yes && !a.check)
            parsed_.error = "--from - reads the paths where the answers would be typed: give --yes";
        else if (!a.report.empty() && a.report == a.from)
            parsed_.error = "--report and --from name the same file";
    }

    // A reference, so the list must outlive the parser; ParseArguments uses the parser within one
    // expression and returns a copy of the result.
    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
    ParsedArguments parsed_;
};

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& args) { return Parser(args).Run(); }

}  // namespace cli
