#include "jet/pager/pager.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "jet/error.h"
#include "jet/os/drive_path.h"
#include "jet/pager/rc4.h"

namespace jet {

Pager::Pager(std::unique_ptr<os::FileHandle> file, std::size_t cachePages)
    : file_(std::move(file)), limit_(std::max<std::size_t>(cachePages, 8)) {
    std::uint64_t pages = file_->size() / kPageSize;
    pageCount_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(pages, 0xFFFFFFu));
}

PageRef Pager::page(std::uint32_t pageNo) {
    ++fetches_;
    if (observer_)
        observer_(pageNo);
    auto it = cache_.find(pageNo);
    if (it != cache_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->page;
    }
    if (PageRef held = held_.find(pageNo)) {
        remember(pageNo, held);
        return held;
    }
    if (pageNo >= pageCount_)
        throw Error(ErrorKind::Damaged, "The database '" + os::utf8Text(path()) + "' is damaged: page " +
                                            std::to_string(pageNo) + " lies beyond the end of the file (" +
                                            std::to_string(pageCount_) + " pages).");
    auto bytes = emptyBuffer();
    file_->read(static_cast<std::uint64_t>(pageNo) * kPageSize, *bytes);
    ++fileReads_;
    ++fileReadCalls_;
    transcode(pageNo, *bytes);
    PageRef ref = std::move(bytes);
    remember(pageNo, ref);
    return ref;
}

void Pager::readAhead(std::uint32_t first, std::uint32_t count) {
    // A run never fills more than half the cache, so that its first page is
    // still there when asked for.
    const std::uint64_t end =
        std::min<std::uint64_t>({std::uint64_t{first} + count, pageCount_, std::uint64_t{first} + limit_ / 2});
    std::uint32_t n = 0;
    while (first + n < end && !cached(first + n)) ++n;
    if (n < 2) return;  // page() reads a single page as well
    // Straight into the pages' own buffers.
    std::vector<std::shared_ptr<PageBytes>> pages(n);
    std::vector<std::span<std::uint8_t>> parts(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        pages[i] = emptyBuffer();
        parts[i] = *pages[i];
    }
    file_->readInto(static_cast<std::uint64_t>(first) * kPageSize, parts);
    ++fileReadCalls_;
    fileReads_ += n;
    for (std::uint32_t i = 0; i < n; ++i) {
        transcode(first + i, *pages[i]);
        remember(first + i, std::move(pages[i]));
    }
}

void Pager::transcode(std::uint32_t pageNo, PageBytes& bytes) const {
    // Page 0 carries only the header mask; every other page of an encoded
    // database is RC4 with the database key XOR the page number.
    if (key_ == 0 || pageNo == 0)
        return;
    std::array<std::uint8_t, 4> pageKey{};
    for (std::size_t i = 0; i < 4; ++i)
        pageKey[i] = static_cast<std::uint8_t>(((key_ ^ pageNo) >> (8 * i)) & 0xFF);
    rc4Apply(pageKey, bytes);
}

void Pager::replace(std::uint32_t pageNo, PageRef decoded) {
    drop(pageNo);
    ++generation_;
    remember(pageNo, std::move(decoded));
}

void Pager::drop(std::uint32_t pageNo) {
    ++generation_;
    auto it = cache_.find(pageNo);
    if (it == cache_.end())
        return;
    release(std::move(it->second->page));
    lru_.erase(it->second);
    cache_.erase(it);
}

void Pager::remember(std::uint32_t pageNo, PageRef page) {
    lru_.push_front(Cached{pageNo, std::move(page), generation_});
    cache_[pageNo] = lru_.begin();
    while (cache_.size() > limit_) {
        cache_.erase(lru_.back().pageNo);
        release(std::move(lru_.back().page));
        lru_.pop_back();
    }
}

std::shared_ptr<PageBytes> Pager::emptyBuffer() {
    if (spare_.empty())
        return std::make_shared_for_overwrite<PageBytes>();  // the read fills every byte
    std::shared_ptr<PageBytes> buffer = std::move(spare_.back());
    spare_.pop_back();
    return buffer;
}

void Pager::release(PageRef page) {
    // More spares than a run read ahead would only sit there.
    if (page.use_count() == 1 && spare_.size() < kReadAheadPages)
        spare_.push_back(std::const_pointer_cast<PageBytes>(std::move(page)));
}

bool Pager::changedSince(std::span<const std::uint32_t> pages, std::uint64_t since) const {
    for (std::uint32_t pageNo : pages) {
        auto it = cache_.find(pageNo);
        if (it == cache_.end() || it->second->since > since)
            return true;
    }
    return false;
}

}  // namespace jet
