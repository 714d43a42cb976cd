/*
 * Collects changed pages in memory, merging repeated changes to one page, and carries them to the
 * file in batches. A change joins the held pages through add(), which relies on accepts() having
 * agreed; sendTo() turns them into a sorted, journaled batch, and writeOutgoing() writes batches
 * from the front of the queue once the journal covers their tickets. Lookups see a page at each
 * stage until its batch is written. A failure while journaling or writing ends in abandon(), which
 * empties everything.
 */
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

// Newest content wins: a held page was changed after any outgoing copy of it, and the batches are
// searched from the last sent, since one page can be in several.
PageRef HeldPages::find(std::uint32_t pageNo) const {
    if (auto it = pages_.find(pageNo); it != pages_.end())
        return it->second.bytes;
    for (auto out = outgoing_.rbegin(); out != outgoing_.rend(); ++out)
        if (auto at = out->positions.find(pageNo); at != out->positions.end())
            return out->pages[at->second].bytes;
    return nullptr;
}

bool HeldPages::accepts(std::span<const Change> changes) const {
    return std::none_of(changes.begin(), changes.end(), [&](const Change& c) {
        auto it = pages_.find(c.pageNo);
        // A page already in the file and held in one phase refuses a change in another; a page new
        // to the file takes either.
        return it != pages_.end() && !it->second.newToFile && it->second.phase != c.phase;
    });
}

void HeldPages::add(std::span<const Change> changes, std::uint32_t filePages) {
    // Taken only when nothing waits; after that writeOutgoing() raises it as new pages land, so it
    // never counts a page that is only in memory.
    if (empty())
        filePages_ = filePages;
    for (const Change& c : changes) {
        // Only the first held change can bring the original: at a later one the held bytes already
        // differ from the file's.
        const bool keep = c.original && originals_ < kHeldOriginalsMost && !pages_.contains(c.pageNo);
        auto [it, fresh] = pages_.try_emplace(c.pageNo, Held{c.bytes, c.phase, c.newToFile, keep ? c.original : nullptr});
        originals_ += keep;
        if (!fresh)
            it->second.bytes = c.bytes;  // same phase (accepts), or new to the file: Unreferenced still
    }
}

void HeldPages::writeTo(Pager& pager) {
    sendTo(pager);
    writeOutgoing(pager, true);
}

void HeldPages::sendTo(Pager& pager) {
    writeOutgoing(pager, false);
    if (pages_.empty())
        return;
    struct Order {
        WritePhase phase;
        bool existing;
        std::uint32_t pageNo;
    };
    std::vector<Order> order;
    order.reserve(pages_.size());
    for (const auto& [pageNo, held] : pages_) order.push_back({held.phase, !held.newToFile, pageNo});
    // False sorts before true, so within a phase new page 12 goes before existing pages 3 and 4.
    std::sort(order.begin(), order.end(), [](const Order& a, const Order& b) {
        return std::tie(a.phase, a.existing, a.pageNo) < std::tie(b.phase, b.existing, b.pageNo);
    });
    // Growing a deque at its end leaves its elements in place, so spans the journal still reads in
    // earlier batches stay valid.
    Outgoing& out = outgoing_.emplace_back();
    out.pages.reserve(order.size());
    for (const Order& o : order) {
        const Held& held = pages_.at(o.pageNo);
        out.positions.emplace(o.pageNo, out.pages.size());
        out.pages.push_back({o.pageNo, held.bytes, held.newToFile, held.original});
    }
    outgoingPages_ += out.pages.size();
    pages_.clear();
    // As stored: encoded where the database is, once, for the journal and the file.
    if (pager.encodingKey() != 0) {
        out.encoded.resize(out.pages.size());
        for (std::size_t i = 0; i < out.pages.size(); ++i) {
            // Encoded in a copy, because find() hands out the decoded bytes.
            out.encoded[i] = *out.pages[i].bytes;
            pager.transcode(out.pages[i].pageNo, out.encoded[i]);
        }
    }
    try {
        std::vector<Journal::PageWrite> journaled;
        journaled.reserve(out.pages.size());
        for (std::size_t i = 0; i < out.pages.size(); ++i)
            journaled.push_back({out.pages[i].pageNo, out.stored(i), out.original(i)});
        out.ticket = pager.protect(journaled);
    } catch (...) {
        // Batches leave the queue only when wholly written, so nothing of the front one counts as
        // written here.
        abandon(pager, 0);
        throw;
    }
    // Batches of checks alone wait for a later flush, but not beyond this.
    if (!pager.journalBusy() || outgoingPages_ > kHeldPagesMost)
        writeOutgoing(pager, outgoingPages_ > kHeldPagesMost);
}

std::span<const std::uint8_t> HeldPages::Outgoing::stored(std::size_t i) const {
    return encoded.empty() ? std::span<const std::uint8_t>(*pages[i].bytes) : encoded[i];
}

std::span<const std::uint8_t> HeldPages::Outgoing::original(std::size_t i) const {
    if (!pages[i].original)
        return {};
    return *pages[i].original;  // never decoded: an encoded database's writer keeps none
}

void HeldPages::writeOutgoing(Pager& pager, bool flush) {
    std::vector<std::span<const std::uint8_t>> parts;
    while (!outgoing_.empty()) {
        const Outgoing& out = outgoing_.front();
        const std::vector<Out>& pages = out.pages;
        std::size_t written = 0;
        try {
            if (!pager.journalCovers(out.ticket)) {
                if (!flush)
                    return;
                // Asks for the newest ticket, so one flush covers every batch waiting.
                pager.flushJournalThrough(outgoing_.back().ticket);
            }
            while (written < pages.size()) {
                std::size_t end = written + 1;
                // Pages 5, 6, 7 and 9 take two calls: 5 to 7, then 9.
                while (end < pages.size() && end - written < kMostPagesPerWrite &&
                       pages[end].pageNo == pages[end - 1].pageNo + 1)
                    ++end;
                parts.clear();
                for (std::size_t i = written; i < end; ++i) parts.push_back(out.stored(i));
                os::writeThroughFaults(pager.file(), static_cast<std::uint64_t>(pages[written].pageNo) * kPageSize, parts);
                for (std::size_t i = written; i < end; ++i)
                    if (pages[i].newToFile)
                        filePages_ = std::max(filePages_, pages[i].pageNo + 1);
                // Moves on only after the whole run is written, so a failed run is dropped from
                // its first page.
                written = end;
            }
        } catch (...) {
            abandon(pager, written);
            throw;
        }
        outgoingPages_ -= pages.size();
        originals_ -= static_cast<std::size_t>(
            std::count_if(pages.begin(), pages.end(), [](const Out& page) { return page.original != nullptr; }));
        outgoing_.pop_front();
    }
}

void HeldPages::abandon(Pager& pager, std::size_t from) {
    // What the cache holds must be what the file holds.
    for (std::size_t batch = 0; batch < outgoing_.size(); ++batch)
        for (std::size_t i = batch == 0 ? from : 0; i < outgoing_[batch].pages.size(); ++i)
            pager.drop(outgoing_[batch].pages[i].pageNo);
    for (const auto& [pageNo, held] : pages_) pager.drop(pageNo);
    pager.setPageCount(filePages_);
    // Last, since the loops above read what it empties.
    clear();
}

}  // namespace jet
