/*
 * Builds the journal backwards from the file as it stands: the file is taken as the outcome of the
 * change, and the earlier length and originals are derived from it. A sealed header comes first,
 * then the originals in batches, and one shared closing step ends a batch with its written checks,
 * a growth record where due, and sealed padding.
 */
#include "tests/hardness/interrupted_journal.h"

#include <algorithm>

#include "jet/pager/journal_format.h"
#include "jet/pager/page.h"

namespace hardness {

std::vector<std::uint8_t> InterruptedJournal(std::span<const std::uint8_t> file, Change change) {
    // Cutting the last page off more than 6 pages leaves more than 5, so page 4, the last one
    // journaled, still lies whole within the original length.
    const bool wrote = change == Change::WroteAndGrew && file.size() > 6 * jet::kPageSize;
    jet::journal::Header header;
    header.originalLength = wrote ? file.size() - jet::kPageSize : file.size();
    header.firstPageCheck = jet::journal::check(file.first(std::min(file.size(), jet::kPageSize)));
    header.nonce = 0x5eed;
    const auto head = jet::journal::encodeHeader(header);
    std::vector<std::uint8_t> journal(head.begin(), head.end());
    std::vector<jet::journal::PageCheck> written;
    bool grown = false;
    auto endBatch = [&] {
        jet::journal::appendWritten(journal, written, header.nonce);
        written.clear();
        if (wrote && !grown) {
            journal.resize(journal.size() + jet::journal::kGrowthRecordSize);
            jet::journal::sealGrowth(std::span(journal).last(jet::journal::kGrowthRecordSize), file.size(),
                                     header.nonce);
            grown = true;
        }
        const std::size_t padding = jet::journal::paddingSize(journal.size());
        journal.resize(journal.size() + padding);
        jet::journal::sealPadding(std::span(journal).last(padding), header.nonce);
    };
    for (std::uint32_t pageNo : kJournaledPages) {
        if ((pageNo + 1) * jet::kPageSize > file.size()) break;
        const auto page = file.subspan(pageNo * jet::kPageSize, jet::kPageSize);
        std::vector<std::uint8_t> original(page.begin(), page.end());
        if (wrote && pageNo >= 3)  // one sector of what was there before the change
            for (std::size_t at = 0; at < jet::journal::kSector; ++at) original[jet::journal::kSector + at] ^= 0x5a;
        // The altered copy goes in as the original, while the written check is taken from the page
        // as it stands, so the file counts as holding what the change wrote.
        jet::journal::appendPage(journal, jet::journal::RecordKind::Original, pageNo, original, header.nonce);
        written.push_back(jet::journal::checkSectors(pageNo, page));
        if (pageNo == kJournaledPages[1])
            endBatch();
    }
    endBatch();
    return journal;
}

}  // namespace hardness
