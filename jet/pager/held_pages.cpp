#include "jet/pager/held_pages.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "jet/os/fault.h"
#include "jet/pager/pager.h"

namespace jet {

namespace {
// Parts of one call of the system, well within what any system takes.
constexpr std::size_t kMostPagesPerWrite = 256;
}  // namespace

PageRef HeldPages::find(std::uint32_t pageNo) const {
    auto it = pages_.find(pageNo);
    return it == pages_.end() ? nullptr : it->second.bytes;
}

bool HeldPages::accepts(std::span<const Change> changes) const {
    return std::none_of(changes.begin(), changes.end(), [&](const Change& c) {
        auto it = pages_.find(c.pageNo);
        return it != pages_.end() && !it->second.newToFile && it->second.phase != c.phase;
    });
}

void HeldPages::add(std::span<const Change> changes, std::uint32_t filePages) {
    if (pages_.empty())
        filePages_ = filePages;
    for (const Change& c : changes) {
        auto [it, fresh] = pages_.try_emplace(c.pageNo, Held{c.bytes, c.phase, c.newToFile});
        if (!fresh)
            it->second.bytes = c.bytes;  // same phase (accepts), or new to the file: Unreferenced still
    }
}

void HeldPages::writeTo(Pager& pager) {
    if (pages_.empty())
        return;
    struct Out {
        WritePhase phase;
        bool existing;
        std::uint32_t pageNo;
        const Held* held;
    };
    std::vector<Out> order;
    order.reserve(pages_.size());
    for (const auto& [pageNo, held] : pages_)
        order.push_back({held.phase, !held.newToFile, pageNo, &held});
    std::sort(order.begin(), order.end(), [](const Out& a, const Out& b) {
        return std::tie(a.phase, a.existing, a.pageNo) < std::tie(b.phase, b.existing, b.pageNo);
    });

    // As stored: encoded where the database is, once, for the journal and the file.
    std::vector<PageBytes> encoded;
    if (pager.encodingKey() != 0) {
        encoded.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            encoded[i] = *order[i].held->bytes;
            pager.transcode(order[i].pageNo, encoded[i]);
        }
    }
    auto stored = [&](std::size_t i) -> std::span<const std::uint8_t> {
        return encoded.empty() ? std::span<const std::uint8_t>(*order[i].held->bytes) : encoded[i];
    };
    std::vector<std::span<const std::uint8_t>> parts;
    std::size_t written = 0;
    try {
        std::vector<Journal::PageWrite> journaled;
        journaled.reserve(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) journaled.push_back({order[i].pageNo, stored(i)});
        pager.protect(journaled);
        while (written < order.size()) {
            std::size_t end = written + 1;
            while (end < order.size() && end - written < kMostPagesPerWrite &&
                   order[end].pageNo == order[end - 1].pageNo + 1)
                ++end;
            parts.clear();
            for (std::size_t i = written; i < end; ++i) parts.push_back(stored(i));
            os::writeThroughFaults(pager.file(), static_cast<std::uint64_t>(order[written].pageNo) * kPageSize, parts);
            for (std::size_t i = written; i < end; ++i)
                if (order[i].held->newToFile)
                    filePages_ = std::max(filePages_, order[i].pageNo + 1);
            written = end;
        }
    } catch (...) {
        // What the cache holds must be what the file holds.
        for (std::size_t i = written; i < order.size(); ++i) pager.drop(order[i].pageNo);
        pager.setPageCount(filePages_);
        pages_.clear();
        throw;
    }
    pages_.clear();
}

}  // namespace jet
