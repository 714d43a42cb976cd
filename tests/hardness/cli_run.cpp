/*
 * Runs the console program through the shell and hands back its outcome. Output, errors and exit
 * status pass through three files in a temporary folder, which RunCli reads back before the folder
 * goes.
 */
#include "tests/hardness/cli_run.h"

#include <fstream>
#include <iterator>

#include "tests/support/fixtures.h"

namespace hardness {

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

CliResult RunCli(const std::string& arguments, const std::string& prefix) {
    testsupport::TempDir dir;
    const auto out = dir.path() / "out", err = dir.path() / "err", status = dir.path() / "status";
    using testsupport::shellQuote;
    // The shell reports the program's own status, or 128 + the signal that ended it.
    const std::string command = "timeout -s KILL 60 " + prefix + " " + shellQuote(CLI_TOOL) + " " + arguments +
                                " </dev/null >" + shellQuote(out.string()) + " 2>" + shellQuote(err.string()) +
                                "; echo $? >" + shellQuote(status.string());
    testsupport::run(command);
    CliResult r;
    // The leading 0 lets stoi accept an empty text; being decimal, "0139" still gives 139.
    r.status = std::stoi("0" + ReadAll(status));
    // For example, 139 (128 + 11, a segmentation fault) counts as a crash, while 137 is reported
    // as 124.
    r.crashed = r.status > 128 && r.status != 137;  // 137: killed by the time bound
    if (r.status == 137) r.status = 124;
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    return r;
}

std::string Bytes(const std::filesystem::path& file) { return ReadAll(file); }

}  // namespace hardness
