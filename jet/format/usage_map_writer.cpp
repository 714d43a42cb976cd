#include "jet/format/usage_map_writer.h"

#include <algorithm>
#include <cstring>

#include "jet/error.h"
#include "jet/format/data_page_writer.h"
#include "jet/format/write_bytes.h"
#include "jet/pager/pager.h"
#include "jet/pager/write_batch.h"

namespace jet {

namespace {

constexpr std::uint32_t kPagesPerBitmapPage = (4096 - 4) * 8;  // 32736
constexpr std::uint8_t kBitmapPageType = 0x05;

// Appends the pages whose bits are set, skipping empty bytes quickly.
void collect(std::span<const std::uint8_t> bits, std::uint32_t base, std::vector<std::uint32_t>& out) {
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == 0)
            continue;
        for (unsigned b = 0; b < 8; ++b)
            if ((bits[i] >> b) & 1u)
                out.push_back(base + static_cast<std::uint32_t>(i * 8 + b));
    }
}

bool allZero(std::span<const std::uint8_t> bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data(), sizeof word);
    return word == 0;
}

// Visits the pages whose bits are set, highest first; false once `visit` stopped.
bool collectDescending(std::span<const std::uint8_t> bits, std::uint32_t base,
                       const std::function<bool(std::uint32_t)>& visit) {
    for (std::size_t i = bits.size(); i-- > 0;) {
        // Maps are mostly empty far from the pages in use: skip zeros a word at a time.
        while (i >= 8 && allZero(bits.subspan(i - 7, 8)))
            i -= 8;
        if (bits[i] == 0)
            continue;
        for (unsigned b = 8; b-- > 0;)
            if (((bits[i] >> b) & 1u) && !visit(base + static_cast<std::uint32_t>(i * 8 + b)))
                return false;
    }
    return true;
}

bool getBit(std::span<const std::uint8_t> bits, std::size_t k) { return (bits[k / 8] >> (k % 8)) & 1u; }

void putBit(std::span<std::uint8_t> bits, std::size_t k, bool on) {
    auto mask = static_cast<std::uint8_t>(1u << (k % 8));
    bits[k / 8] = static_cast<std::uint8_t>(on ? (bits[k / 8] | mask) : (bits[k / 8] & ~mask));
}

}  // namespace

struct UsageMapWriter::Row {
    std::size_t start = 0;  // of the row in its page
    std::size_t length = 0;
    std::uint8_t type = 0;
};

UsageMapWriter::UsageMapWriter(WriteBatch& batch, RowId where, std::string what)
    : batch_(batch), where_(where), what_(std::move(what)) {}

UsageMapWriter::Row UsageMapWriter::load() {
    auto fail = [&](const std::string& why) -> Row {
        throw Error(ErrorKind::Damaged, "The database '" + batch_.pager().path().string() + "' is damaged: " + what_ +
                                            ": " + why + ".");
    };
    if (where_.page == 0 || where_.page >= batch_.pageCount())
        return fail("the map row points outside the file");
    auto page = batch_.read(where_.page);
    if (page[0] != 0x01)
        return fail("the map row is not on a data page");
    RowExtent e = rowExtent(page, where_.row);
    Row r{e.start, e.end - e.start, 0};
    if (r.length < 5)
        return fail("the map row is too short");
    r.type = page[e.start];
    if (r.type > 1)
        return fail("the map has an unknown type " + std::to_string(r.type));
    return r;
}

std::vector<std::uint32_t> UsageMapWriter::pages() {
    Row r = load();
    auto page = batch_.read(where_.page);
    auto row = page.subspan(r.start, r.length);
    std::vector<std::uint32_t> out;
    if (r.type == 0) {
        std::uint32_t first = wr::get32(row, 1);
        collect(row.subspan(5), first, out);
        return out;
    }
    for (std::size_t i = 0; i < (r.length - 1) / 4; ++i) {
        std::uint32_t mapPage = wr::get32(row, 1 + 4 * i);
        if (mapPage == 0)
            continue;
        collect(bitmapPage(mapPage).subspan(4), static_cast<std::uint32_t>(i * kPagesPerBitmapPage), out);
    }
    return out;
}

void UsageMapWriter::visitDescending(const std::function<bool(std::uint32_t)>& visit) {
    Row r = load();
    auto row = batch_.read(where_.page).subspan(r.start, r.length);
    if (r.type == 0) {
        collectDescending(row.subspan(5), wr::get32(row, 1), visit);
        return;
    }
    for (std::size_t i = (r.length - 1) / 4; i-- > 0;) {
        std::uint32_t mapPage = wr::get32(row, 1 + 4 * i);
        if (mapPage == 0)
            continue;
        if (!collectDescending(bitmapPage(mapPage).subspan(4), static_cast<std::uint32_t>(i * kPagesPerBitmapPage), visit))
            return;
    }
}

bool UsageMapWriter::contains(std::uint32_t page) {
    Row r = load();
    auto row = batch_.read(where_.page).subspan(r.start, r.length);
    if (r.type == 0) {
        std::uint32_t first = wr::get32(row, 1);
        return page >= first && page - first < (r.length - 5) * 8 && getBit(row.subspan(5), page - first);
    }
    std::size_t slot = page / kPagesPerBitmapPage;
    if (slot >= (r.length - 1) / 4)
        return false;
    std::uint32_t mapPage = wr::get32(row, 1 + 4 * slot);
    return mapPage != 0 && getBit(bitmapPage(mapPage).subspan(4), page % kPagesPerBitmapPage);
}

std::span<const std::uint8_t> UsageMapWriter::bitmapPage(std::uint32_t mapPage) {
    if (mapPage >= batch_.pageCount() || batch_.read(mapPage)[0] != kBitmapPageType)
        throw Error(ErrorKind::Damaged, "The database '" + batch_.pager().path().string() +
                                            "' is damaged: " + what_ + ": a bitmap page is missing.");
    return batch_.read(mapPage);
}

void UsageMapWriter::add(std::uint32_t page, const NewPage& newPage) { setBit(page, true, &newPage); }

void UsageMapWriter::remove(std::uint32_t page) { setBit(page, false, nullptr); }

void UsageMapWriter::setBit(std::uint32_t pageNo, bool on, const NewPage* newPage) {
    Row r = load();
    if (r.type == 0) {
        auto row = batch_.read(where_.page).subspan(r.start, r.length);
        std::uint32_t first = wr::get32(row, 1);
        std::size_t window = (r.length - 5) * 8;
        if (pageNo >= first && pageNo - first < window) {
            auto edit = batch_.edit(where_.page, WritePhase::Maps).subspan(r.start, r.length);
            putBit(edit.subspan(5), pageNo - first, on);
            return;
        }
        if (!on)
            return;
        std::vector<std::uint32_t> all = pages();
        all.push_back(pageNo);
        std::sort(all.begin(), all.end());
        std::uint32_t start = all.front() / 8 * 8;
        if (all.back() - start < window)
            rewriteInline(all);
        else
            convertToReference(all, *newPage);
        return;
    }
    std::size_t slot = pageNo / kPagesPerBitmapPage;
    if (slot >= (r.length - 1) / 4)
        throw Error(ErrorKind::Unsupported, "The database '" + batch_.pager().path().string() + "': " + what_ +
                                                " cannot list page " + std::to_string(pageNo) + ".");
    std::uint32_t mapPage = wr::get32(batch_.read(where_.page).subspan(r.start, r.length), 1 + 4 * slot);
    if (mapPage == 0) {
        if (!on)
            return;
        mapPage = (*newPage)();
        auto fresh = batch_.edit(mapPage, WritePhase::Unreferenced);
        fresh[0] = kBitmapPageType;
        fresh[1] = 0x01;
        auto row = batch_.edit(where_.page, WritePhase::Maps).subspan(r.start, r.length);
        wr::put32(row, 1 + 4 * slot, mapPage);
    } else if (mapPage >= batch_.pageCount() || batch_.read(mapPage)[0] != kBitmapPageType) {
        throw Error(ErrorKind::Damaged, "The database '" + batch_.pager().path().string() + "' is damaged: " +
                                            what_ + ": a bitmap page is missing.");
    }
    putBit(batch_.edit(mapPage, WritePhase::Maps).subspan(4), pageNo % kPagesPerBitmapPage, on);
}

void UsageMapWriter::rewriteInline(const std::vector<std::uint32_t>& all) {
    Row r = load();
    auto row = batch_.edit(where_.page, WritePhase::Maps).subspan(r.start, r.length);
    std::uint32_t start = all.front() / 8 * 8;
    std::fill(row.begin() + 1, row.end(), std::uint8_t{0});
    wr::put32(row, 1, start);
    for (std::uint32_t p : all)
        putBit(row.subspan(5), p - start, true);
}

void UsageMapWriter::convertToReference(const std::vector<std::uint32_t>& all, const NewPage& newPage) {
    Row r = load();
    std::size_t slots = (r.length - 1) / 4;
    if (all.back() / kPagesPerBitmapPage >= slots)
        throw Error(ErrorKind::Unsupported, "The database '" + batch_.pager().path().string() + "': " + what_ +
                                                " cannot list page " + std::to_string(all.back()) + ".");
    std::vector<std::uint32_t> bitmapPages(slots, 0);
    for (std::uint32_t p : all) {
        std::uint32_t& mp = bitmapPages[p / kPagesPerBitmapPage];
        if (mp == 0) {
            mp = newPage();
            auto fresh = batch_.edit(mp, WritePhase::Unreferenced);
            fresh[0] = kBitmapPageType;
            fresh[1] = 0x01;
        }
        putBit(batch_.edit(mp, WritePhase::Unreferenced).subspan(4), p % kPagesPerBitmapPage, true);
    }
    auto row = batch_.edit(where_.page, WritePhase::Maps).subspan(r.start, r.length);
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    row[0] = 0x01;
    for (std::size_t i = 0; i < slots; ++i)
        wr::put32(row, 1 + 4 * i, bitmapPages[i]);
}

}  // namespace jet
