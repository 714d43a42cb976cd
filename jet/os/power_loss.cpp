// The power-loss model of fault.h: what a cut leaves of the changes that no
// flush made durable.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "jet/os/fault.h"
#include "jet/os/system_file.h"

namespace jet::os {

namespace {

namespace fs = std::filesystem;

// One change of a file since its last flush.
struct Change {
    std::uint64_t mark;
    bool truncation;
    std::uint64_t offset;  // a truncation: the size it cut to
    std::uint64_t sizeBefore;
    std::vector<std::uint8_t> before;  // the bytes it replaced or cut
    std::vector<std::uint8_t> after;   // the bytes written
};

// A name made or removed since its folder's flush.
struct NameChange {
    std::uint64_t mark;
    fs::path path;
    bool created;
    // A removed file: what it held then, with its changes not yet durable.
    std::vector<std::uint8_t> content;
    std::vector<Change> pending;
};

struct Model {
    std::mutex mutex;
    bool keeping = false;
    std::uint64_t clock = 0;
    std::map<fs::path, std::vector<Change>> files;
    std::vector<NameChange> names;
};

Model& model() {
    static Model m;
    return m;
}

std::uint64_t sizeOf(const fs::path& path) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

std::vector<std::uint8_t> readRange(const fs::path& path, std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t fileSize = sizeOf(path);
    std::vector<std::uint8_t> bytes;
    if (offset >= fileSize)
        return bytes;
    bytes.resize(static_cast<std::size_t>(std::min(size, fileSize - offset)));
    SystemFile::openExisting(path, path, false).read(offset, bytes, path);
    return bytes;
}

void writeAt(SystemFile& file, const fs::path& path, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (!bytes.empty())
        file.write(offset, bytes, path);
}

// The file as its last flush left it: every change taken back, newest first.
void takeBack(SystemFile& file, const fs::path& path, const std::vector<Change>& changes) {
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        writeAt(file, path, it->offset, it->before);
        if (file.size(path) > it->sizeBefore)
            file.truncate(it->sizeBefore, path);
    }
}

// Each change again, as the disk may have kept it.
void replay(SystemFile& file, const fs::path& path, const std::vector<Change>& changes, std::mt19937_64& random,
            Survival survival) {
    for (const Change& change : changes) {
        // 0 kept, 1 dropped, 2 torn
        const auto fate = survival == Survival::Kept ? 0 : survival == Survival::Lost ? 1 : random() % 3;
        if (change.truncation) {
            if (fate != 1)
                file.truncate(change.offset, path);
            continue;
        }
        if (fate == 0)
            writeAt(file, path, change.offset, change.after);
        if (fate != 2)
            continue;
        // Torn: each sector of the file that the write covers reached the disk or not.
        const std::uint64_t end = change.offset + change.after.size();
        for (std::uint64_t at = change.offset; at < end;) {
            const std::uint64_t next = std::min(end, (at / kSectorSize + 1) * kSectorSize);
            if (random() % 2 == 0)
                writeAt(file, path, at,
                        std::span(change.after).subspan(static_cast<std::size_t>(at - change.offset),
                                                        static_cast<std::size_t>(next - at)));
            at = next;
        }
    }
}

}  // namespace

void keepUnflushed() {
    std::lock_guard guard(model().mutex);
    model().keeping = true;
}

void beforeWrite(const fs::path& path, std::uint64_t offset, std::span<const std::span<const std::uint8_t>> parts) {
    std::lock_guard guard(model().mutex);
    if (!model().keeping)
        return;
    Change change{++model().clock, false, offset, sizeOf(path), {}, {}};
    for (const auto& part : parts) change.after.insert(change.after.end(), part.begin(), part.end());
    change.before = readRange(path, offset, change.after.size());
    model().files[path].push_back(std::move(change));
}

void beforeTruncate(const fs::path& path, std::uint64_t size) {
    std::lock_guard guard(model().mutex);
    if (!model().keeping)
        return;
    const std::uint64_t sizeBefore = sizeOf(path);
    Change change{++model().clock, true, size, sizeBefore, {}, {}};
    if (size < sizeBefore)
        change.before = readRange(path, size, sizeBefore - size);
    model().files[path].push_back(std::move(change));
}

std::uint64_t flushMark() {
    std::lock_guard guard(model().mutex);
    return ++model().clock;
}

void afterFlush(const fs::path& path, std::uint64_t mark) {
    std::lock_guard guard(model().mutex);
    auto it = model().files.find(path);
    if (it != model().files.end())
        std::erase_if(it->second, [&](const Change& c) { return c.mark < mark; });
}

void beforeCreate(const fs::path& path) {
    {
        std::lock_guard guard(model().mutex);
        if (!model().keeping)
            return;
        if (!fs::exists(path)) {
            model().names.push_back({++model().clock, path, true, {}, {}});
            return;
        }
    }
    beforeTruncate(path, 0);  // the name was there: only its bytes go
}

void beforeRemove(const fs::path& path) {
    std::lock_guard guard(model().mutex);
    if (!model().keeping || !fs::exists(path))
        return;
    NameChange removed{++model().clock, path, false, readRange(path, 0, sizeOf(path)), {}};
    if (auto it = model().files.find(path); it != model().files.end()) {
        removed.pending = std::move(it->second);
        model().files.erase(it);
    }
    model().names.push_back(std::move(removed));
}

void afterFolderFlush(const fs::path& folder, std::uint64_t mark) {
    std::lock_guard guard(model().mutex);
    std::erase_if(model().names,
                  [&](const NameChange& n) { return n.mark < mark && n.path.parent_path() == folder; });
}

void losePowerAndExit(int status, std::uint64_t seed, const SurvivalPlan& survival) {
    std::lock_guard guard(model().mutex);
    std::mt19937_64 random(seed);
    auto& names = model().names;
    // Names first, newest first: each change of a name kept or lost.
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (random() % 2 == 0)
            continue;
        if (it->created) {
            SystemFile::remove(it->path);
            model().files.erase(it->path);
        } else {
            SystemFile::createNew(it->path).write(0, it->content, it->path);
            model().files[it->path] = std::move(it->pending);
        }
    }
    for (const auto& [path, changes] : model().files) {
        if (changes.empty() || !fs::exists(path))
            continue;
        SystemFile file = SystemFile::openExisting(path, path, true);
        takeBack(file, path, changes);
        replay(file, path, changes, random, survival ? survival(path) : Survival::Random);
    }
    std::_Exit(status);
}

}  // namespace jet::os
