// Writes a file through the engine's file layer in runs of parts and reads it
// back cut otherwise, for the Windows build under Wine, where the parts of a
// run move through one buffer in calls of a bounded size:
//   file_runs FILE     makes FILE anew; exit 0 when every read gave back what
//                      the writes left, and a read past the end failed with
//                      an error that names the file and the byte it ended at
// The runs are cut to cross that bound: runs longer than one call moves, a
// part longer than that alone, a run of exactly that size, empty parts.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "jet/base/error.h"
#include "jet/os/file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kPage = 4096;

// Part sizes: `count` parts of `size` bytes each.
void add(std::vector<std::size_t>& sizes, std::size_t count, std::size_t size) { sizes.insert(sizes.end(), count, size); }

// Writes `sizes` parts of bytes made by `seed` at `offset` in one call of the
// file layer, and the same into `model`.
void writeParts(jet::os::FileHandle& file, Bytes& model, std::uint64_t offset, const std::vector<std::size_t>& sizes,
                unsigned seed) {
    std::vector<Bytes> parts;
    std::size_t at = offset;
    for (std::size_t size : sizes) {
        Bytes& part = parts.emplace_back(size);
        for (std::size_t i = 0; i < size; ++i, ++at)
            part[i] = static_cast<std::uint8_t>((at * seed + at / kPage) & 0xFF);
    }
    if (model.size() < at)
        model.resize(at);
    std::vector<std::span<const std::uint8_t>> spans;
    at = offset;
    for (const Bytes& part : parts) {
        spans.emplace_back(part);
        std::copy(part.begin(), part.end(), model.begin() + static_cast<std::ptrdiff_t>(at));
        at += part.size();
    }
    file.writeFrom(offset, spans);
}

// Reads `sizes` parts from `offset` in one call; true when they hold what
// `model` does there.
bool readBack(const jet::os::FileHandle& file, const Bytes& model, std::uint64_t offset,
              const std::vector<std::size_t>& sizes) {
    std::vector<Bytes> parts;
    std::vector<std::span<std::uint8_t>> spans;
    for (std::size_t size : sizes) parts.emplace_back(size, std::uint8_t{0xEE});
    for (Bytes& part : parts) spans.emplace_back(part);
    file.readInto(offset, spans);
    std::size_t at = offset;
    for (const Bytes& part : parts) {
        for (std::size_t i = 0; i < part.size(); ++i, ++at) {
            if (part[i] != model[at]) {
                std::fprintf(stderr, "file_runs: byte %zu read as %u, written as %u\n", at, part[i], model[at]);
                return false;
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: file_runs FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    try {
        auto file = jet::os::FileHandle::open(path, true);
        Bytes model;
        std::vector<std::size_t> first{3};
        add(first, 300, kPage);            // a run longer than one call
        add(first, 1, 0);
        add(first, 1, 1536 * 1024 + 7);    // a part longer than one call, alone
        add(first, 3, kPage);
        add(first, 1, 5000);
        writeParts(*file, model, 0, first, 131);
        std::vector<std::size_t> over;
        add(over, 256, kPage);             // exactly one call's worth
        add(over, 1, 1);
        writeParts(*file, model, kPage - 3, over, 71);

        std::vector<std::size_t> cut{1};
        add(cut, 260, kPage);
        add(cut, 1, 1024 * 1024 + 5);
        cut.push_back(model.size() - 1 - 260 * kPage - (1024 * 1024 + 5));
        std::vector<std::size_t> pages;
        add(pages, 300, kPage);
        if (file->size() != model.size() || !readBack(*file, model, 0, cut) || !readBack(*file, model, 17, pages))
            return 1;
        std::vector<std::size_t> pastTheEnd{kPage, 2 * kPage};
        try {
            readBack(*file, model, model.size() - 2 * kPage, pastTheEnd);
            std::fprintf(stderr, "file_runs: a read past the end succeeded\n");
            return 1;
        } catch (const jet::Error& e) {
            const std::string what = e.what();
            if (e.kind() != jet::ErrorKind::Io ||
                what.find(std::filesystem::path(path).filename().string()) == std::string::npos ||
                what.find("ended at byte " + std::to_string(model.size())) == std::string::npos) {
                std::fprintf(stderr, "file_runs: a read past the end said: %s\n", what.c_str());
                return 1;
            }
        }
        std::printf("file_runs: %zu bytes written in %zu parts, read back in %zu and %zu\n", model.size(),
                    first.size() + over.size(), cut.size(), pages.size());
        return 0;
    } catch (const jet::Error& e) {
        std::fprintf(stderr, "file_runs: %s\n", e.what());
        return 1;
    }
}
