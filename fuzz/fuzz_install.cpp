// libFuzzer target: the install, run in this process as the window runs it,
// on damaged fixtures. Each input is a damage script
// (tests/hardness/damage_script.h): a fixture, whether a journal of an
// interrupted change lies beside it, and bytes to overwrite in either. Never
// a crash or a hang; and every outcome keeps the promise that
// tests/hardness/install_on_damage.h states: refused with every byte as it
// was, or a file in which the check finds nothing new.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_places.h"
#include "tests/hardness/damage_script.h"
#include "tests/hardness/install_on_damage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path fixtures = fuzzing::Fixtures();
    static const std::filesystem::path database = fuzzing::ProcessFolder() / "installed.mdb";
    const std::string broken = hardness::InstallBreaks(database, hardness::ApplyDamageScript(fixtures, {data, size}));
    if (!broken.empty()) {
        std::fprintf(stderr, "fuzz_install: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
