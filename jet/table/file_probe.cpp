/*
 * Finds the first thing that would keep a program from reading or changing a database file, and
 * words it with advice on what to do. Both entry points hand probeBy a list of looks, which it
 * runs in order on the resolved path until one returns a finding other than Writable. The order
 * matters: the header is read only once an ordinary file is known to be there, and the rights are
 * asked about last. Messages carry the path as the caller wrote it, and no state is kept between
 * calls.
 */
#include "jet/table/file_probe.h"

#include <fstream>
#include <initializer_list>
#include <system_error>

#include "jet/base/error.h"
#include "jet/format/header.h"
#include "jet/os/drive_path.h"
#include "jet/os/write_access.h"

namespace jet {

namespace fs = std::filesystem;

namespace {

Probe found(ProbeFinding finding, std::string reason) { return {finding, std::move(reason)}; }

// The nearest folder on the way to `file` that is not there.
fs::path firstMissingFolder(const fs::path& file) {
    fs::path missing;
    std::error_code ec;
    // Climbs from the file's own folder until one exists, keeping the last one missed: for
    // /a/b/c/x.mdb with only /a there, the result is /a/b. It stays empty when the file's folder
    // exists or the path names none.
    for (fs::path folder = file.parent_path(); !folder.empty() && !fs::exists(folder, ec);
         folder = folder.parent_path()) {
        missing = folder;
        // A root is its own parent, so without this test a root that is not there would keep the
        // loop going for ever.
        if (folder == folder.parent_path())
            break;
    }
    return missing;
}

Probe lookForFile(const fs::path& file, const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // Tested before ec, which a missing file may set as well: the other way round it would be
    // reported as a permission problem. Links are followed, so a link that leads nowhere counts as
    // missing too.
    if (status.type() == fs::file_type::not_found) {
        const fs::path folder = firstMissingFolder(file);
        if (!folder.empty())
            return found(ProbeFinding::Missing, "there is no folder " + inQuotes(os::utf8Text(folder)) +
                                                    " on the way to " + inQuotes(path) + ": check the path");
        return found(ProbeFinding::Missing, "there is no file " + inQuotes(path) + ": check the path");
    }
    if (ec)
        return found(ProbeFinding::Unreadable, "permission denied: this user may not look into the folder of " +
                                                   inQuotes(path) + ": make the folder readable for this user");
    if (status.type() == fs::file_type::directory)
        return found(ProbeFinding::NotAFile, inQuotes(path) + " is a folder, not a database file: give the path of the .mdb file");
    if (status.type() != fs::file_type::regular)
        return found(ProbeFinding::NotAFile, inQuotes(path) + " is not an ordinary file: give the path of the .mdb file");
    return {};
}

Probe lookAtHeader(const fs::path& file, const std::string& path) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
#ifdef _WIN32
        // Unreadable, or open without sharing in another program: the open
        // of the database tells which.
        return {};
#else
        return found(ProbeFinding::Unreadable, "permission denied: this user may not read " + inQuotes(path) +
                                                   ": make the file readable for this user");
#endif
    }
    // Zeroed first, so that a file shorter than a page gives its bytes followed by zeros; the
    // short read itself throws nothing.
    PageBytes page0{};
    in.read(reinterpret_cast<char*>(page0.data()), static_cast<std::streamsize>(page0.size()));
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    try {
        readHeader(page0, ec ? 0 : size, path);
    } catch (const Error& e) {
        // Only damage gets the advice about a backup; an Error of any other kind comes out as
        // NotJet4.
        if (e.kind() == ErrorKind::Damaged) {
            std::string text = e.what();
            // The advice goes on after a colon, so a closing full stop is cut first.
            if (text.ends_with('.'))
                text.pop_back();
            return found(ProbeFinding::Damaged, text + ": restore it from a backup");
        }
        return found(ProbeFinding::NotJet4, e.message());
    }
    return {};
}

Probe lookAtRights(const fs::path& file, const std::string& path) {
    switch (os::writeAccess(file)) {
    case os::WriteAccess::Granted: return {};
    case os::WriteAccess::FileReadOnly:
        return found(ProbeFinding::NotWritable, "permission denied: this user may not write " + inQuotes(path) +
                                                    ": make the file writable for this user");
    case os::WriteAccess::FileSystemReadOnly:
        return found(ProbeFinding::NotWritable, inQuotes(path) +
                                                    " is on a read-only file system: copy it to a writable one, or mount that writable");
    case os::WriteAccess::FolderReadOnly: break;
    }
    fs::path folder = file.parent_path();
    return found(ProbeFinding::NotWritable,
                 "permission denied: this user may not make files in the folder " +
                     inQuotes(folder.empty() ? std::string(".") : os::utf8Text(folder)) + ", where the journal " +
                     inQuotes(path + "-journal") + " of a change goes: make the folder writable for this user");
}

using Look = Probe (*)(const fs::path&, const std::string&);

Probe probeBy(const std::string& path, std::initializer_list<Look> looks) {
    const fs::path file = os::resolveDrivePath(path);
    for (Look look : looks) {
        Probe probe = look(file, path);
        // Writable is also the finding of a Probe made with {}, so a look that returns {} passes
        // the file on to the next one.
        if (probe.finding != ProbeFinding::Writable)
            return probe;
    }
    return {};
}

}  // namespace

Probe probeForWriting(const std::string& path) { return probeBy(path, {lookForFile, lookAtHeader, lookAtRights}); }

Probe probeForReading(const std::string& path) { return probeBy(path, {lookForFile, lookAtHeader}); }

}  // namespace jet
