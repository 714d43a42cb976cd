/*
 * Turns a short byte script into a damaged copy of a fixture. The script is parsed into a seed
 * number and a list of edits, the seed's bytes come from a cache filled on first use, and the
 * edits go onto a copy, so the cached bytes stay as read.
 */
#include "tests/hardness/damage_script.h"

#include <fstream>
#include <map>
#include <stdexcept>

namespace hardness {

const std::vector<std::string>& DamageSeeds() {
    static const std::vector<std::string> seeds = {
        "parcelon/Parcelon.mdb",           "parcelon/Parcelon-installed.mdb",
        "parcelon/Parcelon-2003.mdb",      "access/emptyJet4.mdb",
        "access/adox_jet4.mdb",            "access/compIndexTestV2000.mdb",
        "access/overflowTestV2000.mdb",    "access/bigIndexTestV2000.mdb",
        "access/testUnicodeCompV2003.mdb", "access/fixedNumericTestV2000.mdb",
        "access/delColTestV2000.mdb",      "access/indexCursorTestV2000.mdb",
    };
    return seeds;
}

DamageScript ParseDamageScript(std::span<const std::uint8_t> script) {
    DamageScript s;
    if (script.empty())
        return s;
    // With twelve seeds, a first byte of 13 picks seed 1.
    s.seed = script[0] % DamageSeeds().size();
    for (std::size_t at = 1; at + 4 <= script.size(); at += 4) {
        // Bytes 01 02 03 give offset 0x010203, that is 66051.
        const std::size_t offset = (std::size_t{script[at]} << 16) | (std::size_t{script[at + 1]} << 8) | script[at + 2];
        s.edits.emplace_back(offset, script[at + 3]);
    }
    return s;
}

const std::vector<std::uint8_t>& SeedBytes(const std::filesystem::path& fixtures, std::size_t seed) {
    // Keyed by the seed number alone, so the folder of the first successful load counts for the
    // whole process. Map nodes don't move, which keeps returned references valid as further seeds
    // are loaded.
    static std::map<std::size_t, std::vector<std::uint8_t>> loaded;
    auto found = loaded.find(seed);
    if (found == loaded.end()) {
        const std::filesystem::path file = fixtures / DamageSeeds().at(seed);
        // Opened at its end so that tellg gives the size.
        std::ifstream in(file, std::ios::binary | std::ios::ate);
        std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
        if (!in || !in.seekg(0) || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
            throw std::runtime_error("cannot read the seed " + file.string());
        found = loaded.emplace(seed, std::move(bytes)).first;
    }
    return found->second;
}

std::vector<std::uint8_t> ApplyDamageScript(const std::filesystem::path& fixtures, std::span<const std::uint8_t> script) {
    const DamageScript s = ParseDamageScript(script);
    std::vector<std::uint8_t> bytes = SeedBytes(fixtures, s.seed);
    // Edits run in script order: where two land on the same byte, the later one wins.
    for (const auto& [offset, value] : s.edits)
        bytes[offset % bytes.size()] = value;
    return bytes;
}

}  // namespace hardness
