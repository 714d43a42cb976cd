/*
 * Builds small byte strings that look like other database versions or like no database at all,
 * each paired with the finding expected in the refusal. A test takes an entry from otherFormats,
 * puts it on disk with writeOtherFormat and compares the error with formatRefusal.
 */
#include "tests/support/other_formats.h"

#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// Page 0's first bytes: page type 0, the engine name at 4, the version at
// 0x14; then zeros, or cut short, up to `total` bytes.
std::string header(const std::string& engine, char version, std::size_t total) {
    // 0x15 bytes reach just past the version at 0x14. The 15-character engine names used here fill
    // bytes 4 to 18, and replacing as many bytes as are put in keeps the version in its place. A
    // total of 0x14 then cuts off exactly the version byte.
    std::string bytes(0x15, '\0');
    bytes.replace(4, engine.size(), engine);
    bytes[0x14] = version;
    bytes.resize(total, '\0');
    return bytes;
}

std::string randomBytes(std::size_t n) {
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 gen(20261218);
    std::string out(n, '\0');
    for (auto& c : out)
        c = static_cast<char>(gen() & 0xFF);
    return out;
}

const std::string kAce = "it is an Access 2007 or later database (.accdb)";
const std::string kJet3 = "it is an Access 97 (Jet 3) database";
const std::string kNotAccess = "it is not an Access database";

}  // namespace

const std::vector<OtherFormat>& otherFormats() {
    // Made at the first call and kept for the rest of the run. Some entries differ from a Jet 4
    // header in one point only: LaterVersionUnderJetName has the Jet name with version 3, and
    // OtherEngineName has version 1 under a foreign name. The byte counts in the findings must
    // match the contents, such as 20 + 34 = 54 for the two lines of ShortText.
    static const std::vector<OtherFormat> formats = {
        {"Jet3", header("Standard Jet DB", 0x00, 2 * 2048), kJet3},
        {"Jet3HeaderOnly", header("Standard Jet DB", 0x00, 0x15), kJet3},
        {"Ace2007", header("Standard ACE DB", 0x02, 3 * 4096), kAce},
        {"Ace2016", header("Standard ACE DB", 0x05, 3 * 4096), kAce},
        {"LaterVersionUnderJetName", header("Standard Jet DB", 0x03, 3 * 4096), kAce},
        {"Empty", "", "the file is empty"},
        {"CutBeforeTheVersion", header("Standard Jet DB", 0x01, 0x14), "it is too short to be a database (20 bytes)"},
        {"ShortText", "Service,Description\nDHL-INT,DHL International Parcels\n",
         "it is too short to be a database (54 bytes)"},
        {"ShortRandom", randomBytes(100), "it is too short to be a database (100 bytes)"},
        {"Text", std::string(8192, 'x'), kNotAccess},
        {"Zeros", std::string(4 * 4096, '\0'), kNotAccess},
        {"RandomBytes", randomBytes(3 * 4096), kNotAccess},
        {"OtherEngineName", header("MSISAM Database", 0x01, 3 * 4096), kNotAccess},
    };
    return formats;
}

fs::path writeOtherFormat(const OtherFormat& format, const fs::path& dir) {
    const fs::path file = dir / (format.name + ".mdb");
    // The temporary stream is closed at the end of this statement, so the content is written out
    // before the path is returned.
    std::ofstream(file, std::ios::binary) << format.bytes;
    return file;
}

std::string formatRefusal(const fs::path& file, const std::string& finding) {
    return "Unrecognized database format '" + file.string() + "': " + finding +
           ". This utility reads databases in the Access 2000–2003 format (.mdb).";
}

}  // namespace testsupport
