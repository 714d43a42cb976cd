// The journal's check of bytes (journal_format.h). Its values are part of the
// format: every way of computing it here gives the same ones.
#include <cstring>

#include "jet/pager/journal_format.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#include <immintrin.h>
#define JET_JOURNAL_WIDE_SECTORS 1
#endif

namespace jet::journal {

namespace {

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
constexpr std::size_t kLanes = 4;
// What the lanes take at a time: a word each.
constexpr std::size_t kLaneBlock = 8 * kLanes;
static_assert(kSector % kLaneBlock == 0);

using Lanes = std::uint64_t[kLanes];

std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * kMultiplier;
    return h ^ (h >> 31);
}

std::uint64_t word(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

// The lanes of a check of `length` bytes, before any of them.
void startLanes(Lanes& lanes, std::size_t length, std::uint32_t seed) {
    for (std::size_t k = 0; k < kLanes; ++k) lanes[k] = (seed + length + k) * kMultiplier;
}

// The lanes folded into one, then the words and the bytes after the last
// whole block (`rest`).
std::uint32_t finish(const Lanes& lanes, std::span<const std::uint8_t> rest) {
    std::uint64_t h = lanes[0];
    for (std::size_t k = 1; k < kLanes; ++k) h = mix(h, lanes[k]);
    std::size_t i = 0;
    for (; i + 8 <= rest.size(); i += 8) h = mix(h, word(rest.data() + i));
    for (; i < rest.size(); ++i) h = (h ^ rest[i]) * kMultiplier;
    h ^= h >> 29;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

#ifdef JET_JOURNAL_WIDE_SECTORS
// The lanes of all the sectors of a page at once, each sector's four in one
// register: eight independent chains keep the processor busy where one
// check alone waits for each multiplication. A 64-bit product from 32-bit
// ones (AVX2 has no other): lo*lo + ((hi*lo + lo*hi) << 32).
__attribute__((target("avx2"))) void mixSectorsWide(const std::uint8_t* page, Lanes (&lanes)[kSectors]) {
    const __m256i low = _mm256_set1_epi64x(static_cast<long long>(kMultiplier & 0xFFFFFFFFu));
    const __m256i high = _mm256_set1_epi64x(static_cast<long long>(kMultiplier >> 32));
    __m256i h[kSectors];
    for (std::size_t s = 0; s < kSectors; ++s) h[s] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lanes[s]));
    for (std::size_t i = 0; i < kSector; i += kLaneBlock) {
        for (std::size_t s = 0; s < kSectors; ++s) {
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(page + s * kSector + i));
            const __m256i x = _mm256_xor_si256(h[s], w);
            const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(x, 32), low),
                                                   _mm256_mul_epu32(x, high));
            const __m256i product = _mm256_add_epi64(_mm256_mul_epu32(x, low), _mm256_slli_epi64(cross, 32));
            h[s] = _mm256_xor_si256(product, _mm256_srli_epi64(product, 31));
        }
    }
    for (std::size_t s = 0; s < kSectors; ++s) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes[s]), h[s]);
}

// The same with AVX-512: two sectors to a register, and a multiplication
// of 64-bit words of its own, so that a third of the instructions do it.
__attribute__((target("avx512f,avx512dq"))) void mixSectorsWidest(const std::uint8_t* page,
                                                                   Lanes (&lanes)[kSectors]) {
    static_assert(kSectors % 2 == 0);
    constexpr std::size_t kPairs = kSectors / 2;
    const __m512i multiplier = _mm512_set1_epi64(static_cast<long long>(kMultiplier));
    __m512i h[kPairs];
    for (std::size_t p = 0; p < kPairs; ++p) h[p] = _mm512_loadu_si512(lanes[2 * p]);
    for (std::size_t i = 0; i < kSector; i += kLaneBlock) {
        for (std::size_t p = 0; p < kPairs; ++p) {
            const std::uint8_t* first = page + 2 * p * kSector + i;
            // The zero-masked forms, all lanes kept: the plain ones start from an
            // undefined register, which GCC 12 takes for an uninitialized read.
            const __m512i w = _mm512_maskz_inserti64x4(
                0xFF, _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first))),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + kSector)), 1);
            const __m512i product = _mm512_mullo_epi64(_mm512_xor_si512(h[p], w), multiplier);
            h[p] = _mm512_xor_si512(product, _mm512_maskz_srli_epi64(0xFF, product, 31));
        }
    }
    for (std::size_t p = 0; p < kPairs; ++p) _mm512_storeu_si512(lanes[2 * p], h[p]);
}

enum class Wide { None, Avx2, Avx512 };

Wide wideSectors() {
    static const Wide given = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") ? Wide::Avx512
                              : __builtin_cpu_supports("avx2")                                       ? Wide::Avx2
                                                                                                      : Wide::None;
    return given;
}
#endif

}  // namespace

std::uint32_t check(std::span<const std::uint8_t> bytes, std::uint32_t seed) {
    Lanes lanes;
    startLanes(lanes, bytes.size(), seed);
    const std::size_t blocks = bytes.size() / kLaneBlock;
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t k = 0; k < kLanes; ++k) lanes[k] = mix(lanes[k], word(bytes.data() + b * kLaneBlock + 8 * k));
    return finish(lanes, bytes.subspan(blocks * kLaneBlock));
}

PageCheck checkSectors(std::uint32_t pageNo, std::span<const std::uint8_t> stored) {
    PageCheck checks{pageNo, {}};
#ifdef JET_JOURNAL_WIDE_SECTORS
    if (const Wide wide = wideSectors(); wide != Wide::None && stored.size() == kPageSize) {
        Lanes lanes[kSectors];
        for (Lanes& sector : lanes) startLanes(sector, kSector, 0);
        if (wide == Wide::Avx512)
            mixSectorsWidest(stored.data(), lanes);
        else
            mixSectorsWide(stored.data(), lanes);
        for (std::size_t s = 0; s < kSectors; ++s) checks.sectors[s] = finish(lanes[s], {});
        return checks;
    }
#endif
    for (std::size_t s = 0; s < kSectors; ++s) checks.sectors[s] = check(stored.subspan(s * kSector, kSector));
    return checks;
}

}  // namespace jet::journal
