/*
 * Turns a short byte script into a damaged database and, if asked, a journal beside it.
 * ApplyDamageScript parses the script, copies the chosen seed out of a cache that lasts for the
 * process, and overwrites single bytes in memory. Nothing reaches the disk until LayDamagedFiles
 * writes the result, so one DamagedFiles can be laid under several names and compared with what a
 * run left there.
 */
#include "tests/hardness/damage_script.h"

#include <fstream>
#include <map>
#include <stdexcept>
#include <system_error>

#include "tests/hardness/interrupted_journal.h"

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
    // With the twelve seeds above, a first byte of 0x8D gives 13 % 12, seed 1, with a journal.
    s.seed = (script[0] & 0x7f) % DamageSeeds().size();
    s.journal = (script[0] & 0x80) != 0;
    for (std::size_t at = 1; at + 4 <= script.size(); at += 4) {
        // The bytes 00 10 05 FF put 0xFF at offset 4101.
        const std::size_t offset = (std::size_t{script[at]} << 16) | (std::size_t{script[at + 1]} << 8) | script[at + 2];
        s.edits.emplace_back(offset, script[at + 3]);
    }
    return s;
}

const std::vector<std::uint8_t>& SeedBytes(const std::filesystem::path& fixtures, std::size_t seed) {
    // Keyed by seed number alone: the first directory that supplies a seed serves later calls too.
    // Map nodes don't move, so returned references survive later insertions.
    static std::map<std::size_t, std::vector<std::uint8_t>> loaded;
    auto found = loaded.find(seed);
    if (found == loaded.end()) {
        const std::filesystem::path file = fixtures / DamageSeeds().at(seed);
        std::vector<std::uint8_t> bytes = ReadBytes(file);
        // Refusing an empty seed also keeps the modulo in ApplyDamageScript from dividing by zero.
        if (bytes.empty()) throw std::runtime_error("cannot read the seed " + file.string());
        found = loaded.emplace(seed, std::move(bytes)).first;
    }
    return found->second;
}

DamagedFiles ApplyDamageScript(const std::filesystem::path& fixtures, std::span<const std::uint8_t> script) {
    const DamageScript s = ParseDamageScript(script);
    DamagedFiles files{SeedBytes(fixtures, s.seed), s.journal, {}};
    // Built before the edits, so the journal derives from the undamaged seed.
    if (files.journalBeside)
        files.journal = InterruptedJournal(files.database, Change::Unchanged);
    const std::size_t size = files.database.size(), reach = size + files.journal.size();
    for (const auto& [offset, value] : s.edits) {
        // With 1000 database and 200 journal bytes, offset 1100 hits journal byte 100, and 1250
        // wraps to database byte 50. Where edits collide, the last wins.
        const std::size_t at = offset % reach;
        (at < size ? files.database[at] : files.journal[at - size]) = value;
    }
    return files;
}

std::filesystem::path JournalBeside(const std::filesystem::path& database) { return database.string() + "-journal"; }

void LayDamagedFiles(const std::filesystem::path& database, const DamagedFiles& files) {
    WriteBytes(database, files.database);
    std::error_code ignored;
    // A journal left from an earlier round would otherwise be paired with this database.
    std::filesystem::remove(JournalBeside(database), ignored);
    if (files.journalBeside) WriteBytes(JournalBeside(database), files.journal);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void WriteBytes(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out errors on buffered bytes, which the destructor would swallow.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace hardness
