#include "jet/pager/journal.h"

#include <algorithm>
#include <random>
#include <vector>

#include "jet/base/error.h"
#include "jet/os/drive_path.h"
#include "jet/os/fault.h"
#include "jet/os/long_path.h"

namespace jet {

// Each write of the journal can bypass the system's cache.
static_assert(journal::kBlock % os::kUnbufferedBlock == 0);

namespace {

std::filesystem::path besideDatabase(const std::filesystem::path& database) {
    std::filesystem::path journal = database;
    journal += "-journal";
    return journal;
}

std::string quoted(const std::filesystem::path& path) { return inQuotes(os::utf8Text(path)); }

std::uint32_t freshNonce() {
    std::random_device device;
    return device();
}

}  // namespace

Journal::Journal(os::FileHandle& database) : db_(database), realPath_(besideDatabase(database.finalPath())) {}

std::filesystem::path Journal::path() const { return os::shownForm(realPath_); }

std::vector<std::uint8_t> Journal::storedPage(std::uint32_t pageNo) const {
    std::vector<std::uint8_t> bytes(kPageSize);
    const std::uint64_t at = std::uint64_t{pageNo} * kPageSize;
    const std::uint64_t size = db_.size();
    if (at < size)
        db_.read(at, std::span(bytes).first(static_cast<std::size_t>(std::min<std::uint64_t>(kPageSize, size - at))));
    return bytes;
}

void Journal::start() {
    header_ = journal::Header{};
    header_.originalLength = db_.size();
    growth_ = header_.originalLength;
    appended_ = flushed_ = 0;
    header_.firstPageCheck = journal::check(storedPage(0));
    header_.nonce = freshNonce();
    os::beforeCreate(realPath_);
    file_.emplace(os::SystemFile::openJournal(realPath_, true, true));
    db_.shareAccessWith(*file_);  // whoever may write the database may undo its change
    // Most of what a journal's write costs is its copy into the system's
    // cache, of no use for a file read back only after a crash. Bypassing
    // it pays only with large pages, though: from small ones the disk gets
    // the data in small pieces and takes about twice as long.
    if (os::AlignedBytes::largePages())
        file_->writeUnbuffered();
    named_ = false;
    writeHeader(journal::encodeHeader(header_));
    end_ = journal::kHeaderSize;
}

void Journal::writeHeader(const std::array<std::uint8_t, journal::kHeaderSize>& header) {
    awaitFlush();
    records_.resize(header.size());
    std::copy(header.begin(), header.end(), records_.bytes().begin());
    writeNow(0, records_.bytes());
}

void Journal::appendNow(std::span<const std::uint8_t> bytes) {
    writeNow(end_, bytes);
    end_ += bytes.size();
}

void Journal::writeNow(std::uint64_t at, std::span<const std::uint8_t> bytes) {
    if (os::passThroughFaults(os::FaultOperation::Write, os::FileRole::Journal, "cannot write", path(), at)) {
        const std::span<const std::uint8_t> parts[] = {bytes};
        os::beforeWrite(realPath_, at, parts);
        file_->write(at, bytes, path());
    }
}

void Journal::awaitFlush() {
    if (behind_)
        behind_->settle();
}

void Journal::flushJournal() {
    awaitFlush();
    flushNow();
}

void Journal::flushNow() {
    if (os::passThroughFaults(os::FaultOperation::Flush, os::FileRole::Journal, "cannot flush", path(), 0)) {
        const std::uint64_t mark = os::flushMark();
        file_->flush(path());
        os::afterFlush(realPath_, mark);
        file_->forgetFlushed();  // else its removal at the end waits for that
    }
    if (!named_) {
        // A journal the folder does not list yet would vanish with a power loss.
        if (os::passThroughFaults(os::FaultOperation::Flush, os::FileRole::Journal, "cannot flush its folder", path(), 0)) {
            const std::uint64_t mark = os::flushMark();
            os::SystemFile::flushFolder(realPath_.parent_path(), path());
            os::afterFolderFlush(realPath_.parent_path(), mark);
        }
        named_ = true;
    }
}

std::uint64_t Journal::protect(std::span<const PageWrite> pages) {
    if (reading_)
        ErrorContext{}.withFile(os::utf8Text(db_.path())).fail(ErrorKind::Usage, "it is open for reading only");
    awaitFlush();
    if (!file_)
        start();
    const std::uint64_t originalPages = header_.originalLength / kPageSize;
    // The pages whose bytes of now go to the journal, and those that replace
    // them, whose checks go there too (the pages themselves stay with the
    // caller, unchanged until the journaling is done).
    batch_.copies.clear();
    batch_.written.clear();
    batch_.growth = 0;
    std::uint64_t end = 0;
    for (const PageWrite& page : pages) {
        end = std::max(end, (std::uint64_t{page.pageNo} + 1) * kPageSize);
        const std::uint32_t pageNo = page.pageNo;
        const bool original = pageNo < originalPages && originals_.count(pageNo) == 0;
        const bool copy = savepoint_ && pageNo < savepoint_->pageCount && savepoint_->copies.count(pageNo) == 0;
        if (original || copy)
            batch_.copies.push_back({pageNo, original, page.original});
        if (pageNo < originalPages)
            batch_.written.push_back(page);
    }
    std::sort(batch_.copies.begin(), batch_.copies.end(),
              [](const Copy& a, const Copy& b) { return a.pageNo < b.pageNo; });
    if (end > growth_) {
        // Room for the growth of the batches that follow too, so that few
        // batches need a flush for it.
        constexpr std::uint64_t kLeastRoom = 64 * kPageSize;
        const std::uint64_t room = std::max(kLeastRoom, end / 64 / kPageSize * kPageSize);
        growth_ = batch_.growth = end + room;
    }
    const std::uint64_t ticket = ++appended_;
    // The first batch also makes the folder list the journal: done here.
    if (!named_) {
        journalBatch();
        return ticket;
    }
    if (!behind_)
        behind_ = std::make_unique<os::Writeback>([this] { journalBatch(); }, 0);
    behind_->start();
    return ticket;
}

bool Journal::covers(std::uint64_t ticket) const { return flushed_ >= ticket; }

void Journal::flushThrough(std::uint64_t ticket) {
    awaitFlush();
    if (covers(ticket))
        return;
    flushNow();
    flushed_ = appended_;
}

void Journal::journalBatch() {
    const std::vector<Copy>& copies = batch_.copies;
    const std::size_t pageRecords = copies.size() * journal::kPageRecordSize;
    const std::size_t checks = batch_.written.empty() ? 0 : journal::writtenRecordSize(batch_.written.size());
    const std::size_t growth = batch_.growth == 0 ? 0 : journal::kGrowthRecordSize;
    const std::size_t padding = journal::paddingSize(pageRecords + checks + growth);
    records_.resize(pageRecords + checks + growth + padding);
    auto record = [&](std::size_t i) {
        return records_.bytes().subspan(i * journal::kPageRecordSize, journal::kPageRecordSize);
    };
    // Each page copied into its record from the caller's bytes, or read from
    // the file straight there, in runs of neighbours; sealed while it is
    // still in the processor's cache.
    constexpr std::size_t kMostPagesPerRun = 32;
    std::vector<std::span<std::uint8_t>> parts;
    std::vector<std::pair<std::uint32_t, journal::Original>> newOriginals, newCopies;
    for (std::size_t first = 0; first < copies.size();) {
        std::size_t end = first + 1;
        const std::span<std::uint8_t> page = record(first).subspan(journal::kPageRecordPage, kPageSize);
        if (!copies[first].from.empty()) {
            std::copy(copies[first].from.begin(), copies[first].from.end(), page.begin());
        } else {
            while (end < copies.size() && end - first < kMostPagesPerRun && copies[end].from.empty() &&
                   copies[end].pageNo == copies[end - 1].pageNo + 1)
                ++end;
            parts.assign(1, page);
            for (std::size_t i = first + 1; i < end; ++i)
                parts.push_back(record(i).subspan(journal::kPageRecordPage, kPageSize));
            readNow(copies[first].pageNo, parts);
        }
        for (std::size_t i = first; i < end; ++i) {
            const auto kind = copies[i].original ? journal::RecordKind::Original : journal::RecordKind::Savepoint;
            const std::uint32_t pageCheck = journal::sealPage(record(i), kind, copies[i].pageNo, header_.nonce);
            const journal::Original at{end_ + i * journal::kPageRecordSize + journal::kPageRecordPage, pageCheck};
            if (copies[i].original)
                newOriginals.emplace_back(copies[i].pageNo, at);
            if (savepoint_ && copies[i].pageNo < savepoint_->pageCount)
                newCopies.emplace_back(copies[i].pageNo, at);  // an original is also what the page held at the savepoint
        }
        first = end;
    }
    if (checks != 0) {
        std::vector<journal::PageCheck> pageChecks;
        pageChecks.reserve(batch_.written.size());
        for (const PageWrite& page : batch_.written)
            pageChecks.push_back(journal::checkSectors(page.pageNo, page.stored));
        journal::sealWritten(records_.bytes().subspan(pageRecords, checks), pageChecks, header_.nonce);
    }
    if (growth != 0)
        journal::sealGrowth(records_.bytes().subspan(pageRecords + checks, growth), batch_.growth, header_.nonce);
    journal::sealPadding(records_.bytes().last(padding), header_.nonce);
    appendNow(records_.bytes());
    // Flushed now where the batch brings the header (the file's length and
    // page 0), an original or a growth: no page of the batch reaches the file
    // before. A batch of checks alone is flushed by the next flush instead,
    // and its pages wait for that (covers()).
    if (!named_ || !newOriginals.empty() || growth != 0) {
        flushNow();
        flushed_ = appended_;
    }
    originals_.insert(newOriginals.begin(), newOriginals.end());
    if (savepoint_)
        savepoint_->copies.insert(newCopies.begin(), newCopies.end());
}

void Journal::readNow(std::uint32_t firstPage, std::span<const std::span<std::uint8_t>> pages) const {
    // Pages the file held when the change began, or at the savepoint: never
    // cut since, so read whole.
    db_.readInto(std::uint64_t{firstPage} * kPageSize, pages);
}

void Journal::beginSavepoint(std::uint32_t pageCount) {
    awaitFlush();
    savepoint_ = Savepoint{pageCount, {}};
}

std::uint32_t Journal::rollBackToSavepoint() {
    awaitFlush();
    const Savepoint savepoint = std::move(*savepoint_);
    savepoint_.reset();
    if (!file_)
        return savepoint.pageCount;  // nothing was written since
    restore(savepoint.copies);
    db_.truncate(std::uint64_t{savepoint.pageCount} * kPageSize);
    return savepoint.pageCount;
}

void Journal::restore(const std::unordered_map<std::uint32_t, journal::Original>& pages) {
    awaitFlush();
    std::vector<std::pair<std::uint32_t, journal::Original>> order(pages.begin(), pages.end());
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::uint8_t> bytes(kPageSize);
    for (const auto& [pageNo, original] : order) {
        file_->read(original.offset, bytes, path());
        os::writeThroughFaults(db_, std::uint64_t{pageNo} * kPageSize, bytes);
    }
}

void Journal::rollBack() {
    if (!file_ || reading_)
        return;
    try {
        awaitFlush();
    } catch (const Error&) {
        // Undone all the same: the pages that waited for it were never written.
    }
    restore(originals_);
    db_.truncate(header_.originalLength);
    db_.flush();
    finish();
}

void Journal::commit() {
    if (file_ && !reading_)
        finish();
}

void Journal::finish() {
    writeHeader({});
    try {
        flushJournal();
    } catch (const Error&) {
        // Not known to be durable: the journal is made whole again, so that
        // whatever reached the disk is undone, now or by the next open.
        try {
            writeHeader(journal::encodeHeader(header_));
        } catch (const Error&) {
        }
        throw;
    }
    behind_.reset();
    os::beforeRemove(realPath_);
    // Best effort: a journal without a header is never applied. Its space is
    // freed behind, at its close: the change stands already.
    os::SystemFile::removeOpen(std::move(*file_), realPath_);
    file_.reset();
    originals_.clear();
    savepoint_.reset();
    records_.release();
}

void Journal::readOriginal(std::uint32_t pageNo, std::span<std::uint8_t> out) const {
    file_->read(originals_.at(pageNo).offset, out, path());
}

std::string Journal::refusal(const std::string& why) const {
    return "The journal " + quoted(path()) + " was not applied to " + quoted(db_.path()) + ": " + why + ".";
}

namespace {

// A journal this user cannot open or read: nothing is known of the file.
// A writer must be able to write it too, to undo what it holds.
Error unreadable(const Error& e, const std::filesystem::path& database, bool writer) {
    const std::string may = writer ? "read and write" : "read";
    return Error(ErrorKind::Io, "The database " + quoted(database) + " is not opened: " + e.message() +
                                    ". That journal cannot be " + (writer ? "read and written" : "read") +
                                    " by this user, and until it is read, whether the database holds an "
                                    "interrupted change is not known: a user who may " + may +
                                    " it opens the database (a writer undoes such a change), or gives this user "
                                    "the right to " + may + " it");
}

}  // namespace

std::optional<Journal::Found> Journal::find() const {
    std::optional<os::SystemFile> opened;
    try {
        opened.emplace(os::SystemFile::openJournal(realPath_, false, db_.writable()));
    } catch (const Error& e) {
        if (e.kind() == ErrorKind::NotFound)
            return std::nullopt;
        throw unreadable(e, db_.path(), db_.writable());
    }
    Found found{std::move(*opened), {}, {}, {}};
    JournalSurvey& survey = found.survey;
    survey.found = true;
    survey.path = path();
    journal::HeaderRead header;
    try {
        survey.length = found.file.size(path());
        const journal::ReadAt read = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
            if (offset + out.size() > survey.length)
                return false;
            found.file.read(offset, out, path());
            return true;
        };
        std::vector<std::uint8_t> head(
            static_cast<std::size_t>(std::min<std::uint64_t>(survey.length, journal::kHeaderSize)));
        read(0, head);
        header = journal::decodeHeader(head);
        if (header.state == journal::HeaderState::Valid)
            found.records = journal::readRecords(read, header.header.nonce);
    } catch (const Error& e) {
        throw unreadable(e, db_.path(), db_.writable());
    }
    judge(found, header);
    return found;
}

void Journal::judge(Found& found, const journal::HeaderRead& header) const {
    JournalSurvey& survey = found.survey;
    survey.databaseLength = db_.size();
    switch (header.state) {
    case journal::HeaderState::Empty:
        return;  // never completed: the database was not written
    case journal::HeaderState::UnknownVersion:
        survey.header = true;
        survey.version = header.header.version;
        survey.finding = JournalFinding::Refused;
        survey.why = "its format version " + std::to_string(header.header.version) + " is not one this program knows";
        return;
    case journal::HeaderState::Failed:
        survey.header = true;
        survey.finding = JournalFinding::Refused;
        survey.why = "its header fails its check";
        return;
    case journal::HeaderState::Valid:
        break;
    }
    const journal::Header& h = found.header = header.header;
    survey.header = true;
    survey.valid = true;
    survey.version = h.version;
    survey.originalLength = h.originalLength;
    const bool legacy = h.version == journal::kLegacyVersion;
    // What ties a journal to its database is what the file holds; only the
    // version before also asked for the same volume and index.
    const bool samePageZero = h.firstPageCheck == journal::check(storedPage(0));
    const bool sameFile = samePageZero && (!legacy || (h.volume == db_.identityVolume() && h.index == db_.identityIndex()));
    survey.matches = samePageZero && survey.databaseLength >= h.originalLength;
    std::vector<std::uint8_t> original(kPageSize);
    for (const auto& [pageNo, at] : found.records.originals) {
        const std::vector<std::uint8_t> now = storedPage(pageNo);
        auto holds = JournalSurvey::Holds::Original;
        if (journal::check(now) != at.check) {
            found.file.read(at.offset, original, path());
            holds = journal::heldByChange(h.version, pageNo, original, now, found.records.written)
                        ? JournalSurvey::Holds::Ours
                        : JournalSurvey::Holds::Something;
        }
        survey.pages.emplace_back(pageNo, holds);
    }
    std::sort(survey.pages.begin(), survey.pages.end());
    const auto changed = std::find_if(survey.pages.begin(), survey.pages.end(),
                                      [](const auto& page) { return page.second == JournalSurvey::Holds::Something; });
    const std::uint64_t reach = std::max(h.originalLength, found.records.growth);
    if (!sameFile)
        survey.why = "it belongs to another database";
    else if (survey.databaseLength < h.originalLength)
        survey.why = "the database was changed by another program since (it is shorter)";
    else if (!legacy && survey.databaseLength > reach)
        survey.why = "the database was grown by another program since (to " + std::to_string(survey.databaseLength) +
                     " bytes, past the " + std::to_string(reach) + " this change could have reached)";
    else if (changed != survey.pages.end())
        survey.why = "page " + std::to_string(changed->first) + " was changed by another program since";
    survey.finding = survey.why.empty() ? JournalFinding::Hot : JournalFinding::Refused;
}

JournalSurvey Journal::survey() const {
    std::optional<Found> found = find();
    return found ? std::move(found->survey) : JournalSurvey{};
}

void Journal::takeOver(Found& found) {
    file_ = std::move(found.file);
    header_ = found.header;
    originals_ = std::move(found.records.originals);
    end_ = found.records.end;
    named_ = true;
}

JournalFinding Journal::inspect(std::string& message) {
    message.clear();
    // This process's own change under way is not an interrupted one.
    if (db_.otherWriter())
        return JournalFinding::None;
    std::optional<Found> found = find();
    if (!found)
        return JournalFinding::None;
    switch (found->survey.finding) {
    case JournalFinding::None:
        // Never completed: the database was not written. A writer clears it away.
        if (db_.writable()) {
            found.reset();
            os::beforeRemove(realPath_);
            os::SystemFile::remove(realPath_);
        }
        return JournalFinding::None;
    case JournalFinding::Refused:
        message = refusal(found->survey.why);
        return JournalFinding::Refused;
    case JournalFinding::Hot:
        break;
    }
    takeOver(*found);
    if (!db_.writable()) {
        reading_ = true;
        message = quoted(db_.path()) + " is read as it was before an interrupted change: its journal " +
                  quoted(path()) + " is rolled back when the database is next opened for writing.";
        return JournalFinding::Hot;
    }
    rollBack();
    message = "An interrupted change to " + quoted(db_.path()) + " was undone: its journal " + quoted(path()) +
              " was rolled back.";
    return JournalFinding::Hot;
}

void Journal::takeRefused() {
    std::optional<Found> found = find();
    const ErrorContext where = ErrorContext{}.withFile(os::utf8Text(db_.path()));
    if (!found)
        where.fail(ErrorKind::Usage, "there is no journal beside it");
    if (found->survey.finding != JournalFinding::Refused)
        where.fail(ErrorKind::Usage,
                   "its journal " + quoted(path()) +
                       (found->survey.finding == JournalFinding::Hot
                            ? " is not refused: the next program of ours that opens the database for writing "
                              "rolls it back"
                            : " holds no change: the next program of ours that opens the database for writing "
                              "removes it"));
    if (!found->survey.valid)
        where.fail(ErrorKind::Usage, "what its journal " + quoted(path()) + " holds cannot be read by this program (" +
                                         found->survey.why + ")");
    if (!found->survey.matches)
        where.fail(ErrorKind::Usage, "its journal " + quoted(path()) +
                                         " is another database's: its page 0 or its length is not this database's");
    takeOver(*found);
}

void Journal::setAside(const std::filesystem::path& to) {
    file_.reset();
    os::SystemFile::rename(realPath_, to, path());
    os::SystemFile::flushFolder(realPath_.parent_path(), path());
    originals_.clear();
}

void Journal::apply() { rollBack(); }

}  // namespace jet
