// The journal that an interrupted change to a file would have left beside it,
// for the fuzz targets and their findings to damage: two batches, as the writer lays them out.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace hardness {

// The pages whose originals the journal holds.
inline constexpr std::uint32_t kJournaledPages[] = {1, 2, 3, 4};

enum class Change {
    // Nothing the file holds differs from before: the originals are its pages
    // as they are, and their checks those of the same bytes. Rolled back, the
    // file reads as it does.
    Unchanged,
    // The change wrote pages 3 and 4 (their originals differ from what the
    // file holds by a sector each) and grew the file by its last page (the
    // journal's growth record): rolled back, those pages are put back and the
    // last page is cut off.
    WroteAndGrew,
};

// `file`: the file's bytes as they are now.
std::vector<std::uint8_t> InterruptedJournal(std::span<const std::uint8_t> file, Change change);

}  // namespace hardness
