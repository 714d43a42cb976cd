// What an install wrote, as one short digest that a generated database's
// creation time does not alter:
//   change_digest BEFORE AFTER
// prints HASH/COUNT: FNV-1a over AFTER's length and each (offset, new byte)
// where AFTER differs from BEFORE (bytes past BEFORE's end included), and the
// number of such bytes; the same digest as tests/install/written_bytes_test.cpp
// records for the fixtures. scripts/bench.sh compares it with bench/written-digests.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "bench/file_bytes.h"

namespace {

constexpr std::size_t kPage = 4096;

class Fnv1a {
public:
    void mix(std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) hash_ = (hash_ ^ ((value >> (8 * i)) & 0xFF)) * 1099511628211ull;
    }
    std::uint64_t value() const { return hash_; }

private:
    std::uint64_t hash_ = 1469598103934665603ull;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc != 3) throw std::runtime_error("usage: change_digest BEFORE AFTER");
        const std::string before = fileBytes(argv[1]), after = fileBytes(argv[2]);
        Fnv1a digest;
        digest.mix(after.size(), 8);
        std::size_t changed = 0;
        for (std::size_t page = 0; page < after.size(); page += kPage) {
            const std::size_t size = std::min(kPage, after.size() - page);
            // Most pages are untouched: compare them whole, bytes only where they differ.
            if (page + size <= before.size() && std::memcmp(before.data() + page, after.data() + page, size) == 0) continue;
            for (std::size_t at = page; at < page + size; ++at) {
                if (at < before.size() && before[at] == after[at]) continue;
                digest.mix(at, 8);
                digest.mix(static_cast<unsigned char>(after[at]), 1);
                ++changed;
            }
        }
        std::printf("%016llx/%zu\n", static_cast<unsigned long long>(digest.value()), changed);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "change_digest: %s\n", e.what());
        return 1;
    }
}
