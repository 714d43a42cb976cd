// What an install wrote, as bench/written_change.h digests it:
//   change_digest BEFORE AFTER
// prints HASH/COUNT. scripts/bench.sh compares it with bench/written-digests.txt.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "bench/file_bytes.h"
#include "bench/written_change.h"

int main(int argc, char** argv) {
    try {
        if (argc != 3) throw std::runtime_error("usage: change_digest BEFORE AFTER");
        std::printf("%s\n", bench::ChangeDigest(fileBytes(argv[1]), fileBytes(argv[2])).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "change_digest: %s\n", e.what());
        return 1;
    }
}
